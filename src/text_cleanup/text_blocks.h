// The text of a reader in blocks of whole lines, for work on several threads, by the rules of
// TextLines: a line ends at CR, an LF right after the CR belongs to the line end, and the
// physical end or the first code 26 ends the text (a line cut there counts only when it holds
// something). A block ends after a line end, unless one line is longer than a block; the last
// one ends where the text ends. Read failures pass through. Source: a ByteReader, or anything
// with its Read(char*, std::size_t), such as a ReadAhead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/line_views.h"
#include "text_cleanup/text_lines.h"

namespace qv {

// A block's bytes, kSlack more that may be read (their values are arbitrary), and room for
// more: bytes.size() only grows, so that a block used again is not cleared again.
struct TextBlock {
  static constexpr std::size_t kSlack = TextLines<>::kSlack;
  std::string bytes;
  std::size_t length = 0;

  std::string_view Text() const { return std::string_view(bytes).substr(0, length); }

  // Calls visit(line) for each line of the text, without its line end; a piece after the last
  // line end counts only when it holds something. Returns the number of lines.
  template <class Visit>
  std::int64_t VisitLines(Visit&& visit) const {
    const std::string_view text = Text();
    std::int64_t lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      const void* cr = std::memchr(text.data() + start, '\r', text.size() - start);
      const std::size_t end =
          cr == nullptr ? text.size()
                        : static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
      visit(text.substr(start, end - start));
      ++lines;
      start = end + 1;
      if (start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
  }
};

template <class Source = ByteReader>
class TextBlocks {
 public:
  // Blocks of about blockSize bytes, or more where a line is longer.
  explicit TextBlocks(Source& source, std::size_t blockSize = kCleanupChunk)
      : source_(source), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

  // The next block into block, its old text replaced; false when the text has ended.
  bool Next(TextBlock& block) {
    block.length = 0;
    Append(block, rest_);
    rest_.clear();
    while (!ended_) {
      const std::size_t from = block.length;
      ReadMore(block);
      const auto* cr =
          static_cast<const char*>(memrchr(block.bytes.data() + from, '\r', block.length - from));
      if (cr != nullptr) {
        CutAfterLineEnd(block, static_cast<std::size_t>(cr - block.bytes.data()) + 1);
        break;
      }
    }
    return block.length > 0;
  }

 private:
  void Append(TextBlock& block, std::string_view bytes) const {
    Reserve(block, bytes.size());
    std::memcpy(block.bytes.data() + block.length, bytes.data(), bytes.size());
    block.length += bytes.size();
  }

  // A fresh block takes room for a line carried over from the block before as well, so that
  // it grows (doubling) only for a line longer than that: a block's memory does not depend on
  // how many blocks the text has.
  void Reserve(TextBlock& block, std::size_t n) const {
    const std::size_t needed = block.length + n + TextBlock::kSlack;
    if (block.bytes.size() >= needed) return;
    const std::size_t fresh = blockSize_ + blockSize_ / 8 + TextBlock::kSlack;
    block.bytes.resize(std::max({needed, fresh, 2 * block.bytes.size()}));
  }

  // Up to blockSize_ more bytes onto the block, the text ended at a code 26 or the end.
  void ReadMore(TextBlock& block) {
    Reserve(block, blockSize_);
    block.length +=
        ReadTextBytes(source_, block.bytes.data() + block.length, blockSize_, ended_, dropLf_);
  }

  // Ends the block at end, after a CR, or after the LF that follows it; the rest waits for the
  // next block.
  void CutAfterLineEnd(TextBlock& block, std::size_t end) {
    if (end == block.length) {
      dropLf_ = !ended_;
    } else if (block.bytes[end] == '\n') {
      ++end;
    }
    rest_.assign(block.bytes.data() + end, block.length - end);
    block.length = end;
  }

  Source& source_;
  std::size_t blockSize_;
  std::string rest_;     // read after the last block's end
  bool ended_ = false;   // the source or a code 26 has ended the text
  bool dropLf_ = false;  // the last block ended with a CR whose LF may come first
};

}  // namespace qv
