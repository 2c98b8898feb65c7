// One source line under the search list: the condition it must hold, its simulated blanks, the
// buffer its copy goes to, and the walk over it that applies the first-match rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams.h"
#include "search_replace/list_chunk.h"
#include "search_replace/list_replace.h"
#include "search_replace/text_scan.h"

namespace qv {

// The condition a line must contain to be processed.
class LineCondition {
 public:
  explicit LineCondition(const ListReplaceOptions& options);
  bool Holds(std::string_view line) const;

 private:
  std::string text_;  // in upper case unless compared exactly
  bool exact_;
  ByteSet firsts_;
};

// The line with its simulated blanks, in buffer when they are added; like a scanned line, it is
// followed by LineScanner::kSlack readable bytes.
std::string_view PrepareLine(std::string_view line, bool simulate, std::vector<char>& buffer);

// The copy's lines gathered in a buffer that always holds whole lines, handed to the writer
// between lines. Pieces are copied 16 bytes at a time, the first 32 bytes always, so a short
// piece costs no library call and no loop: the buffer keeps room past what is used, and every
// piece must be followed by kOverrun readable bytes (text lines have the scanner's slack, stored
// texts are padded).
class ListOutput {
 public:
  static constexpr std::size_t kOverrun = 32;

  explicit ListOutput(ByteWriter& sink, std::size_t flushAt = kDefaultBufferSize)
      : sink_(&sink), flushAt_(flushAt), buffer_(flushAt + kOverrun + 64) {}
  // Gathers every line in buffer, grown where needed, and hands nothing to a writer: Release()
  // gives the buffer back. A buffer used again keeps its size, so it is not cleared again.
  explicit ListOutput(std::vector<char>&& buffer)
      : sink_(nullptr), flushAt_(SIZE_MAX), buffer_(std::move(buffer)) {
    if (buffer_.size() < kOverrun + 64) buffer_.resize(kOverrun + 64);
  }

  void BeginLine() { lineStart_ = used_; }
  // Inline, as it runs twice for every hit; growing is the rare case.
  [[gnu::always_inline]] void Append(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (buffer_.size() - used_ < n + kOverrun + 2) Grow(n);
    char* to = buffer_.data() + used_;
    std::memcpy(to, bytes.data(), 16);
    std::memcpy(to + 16, bytes.data() + 16, 16);
    for (std::size_t i = 32; i < n; i += 16) std::memcpy(to + i, bytes.data() + i, 16);
    used_ += n;
  }
  // Ends the line with CR LF; stripped, one blank at its end and one at its start are dropped
  // where there is one.
  void EndLine(bool stripEnd, bool stripStart) {
    if (stripEnd && used_ > lineStart_ && buffer_[used_ - 1] == ' ') --used_;
    if (stripStart && used_ > lineStart_ && buffer_[lineStart_] == ' ') {
      std::memmove(&buffer_[lineStart_], &buffer_[lineStart_ + 1], used_ - lineStart_ - 1);
      --used_;
    }
    if (buffer_.size() - used_ < 2) Grow(2);
    buffer_[used_] = '\r';
    buffer_[used_ + 1] = '\n';
    used_ += 2;
    if (used_ >= flushAt_) Flush();
  }
  // Requires: a writer.
  void Flush() {
    sink_->Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }
  // The buffer with the lines gathered at its start; returns their length.
  std::size_t Release(std::vector<char>& buffer) {
    buffer = std::move(buffer_);
    return used_;
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) {
    buffer_.resize(std::max(2 * buffer_.size(), used_ + n + 2 * kOverrun));
  }

  ByteWriter* sink_;  // none when gathering
  std::size_t flushAt_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t lineStart_ = 0;
};

// One line: at each position not inside an earlier hit the matcher's first match is replaced.
// The matcher offers NextStart(work, p) (the first index from p where a direct match may begin)
// and Find(work, p, atSharedBlank, hit). With simulated blanks (strip) work begins with the
// added blank, which is dropped from the copy unless a hit at the start replaces it.
template <class Matcher>
void ResolveLine(Matcher& matcher, std::string_view work, bool strip, ListOutput& out) {
  const std::size_t n = work.size();
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::size_t shared = kNowhere;  // the position right after a hit that ended with a blank
  std::size_t copied = 0;
  std::size_t p = 0;
  bool startDropped = false;
  out.BeginLine();
  while (p < n) {
    if (p != shared) {
      p = matcher.NextStart(work, p);
      if (p >= n) break;
    }
    ListHit hit;
    if (!matcher.Find(work, p, p == shared, hit)) {
      ++p;
      continue;
    }
    if (strip && copied == 0 && p > 0) {
      copied = 1;
      startDropped = true;
    }
    out.Append(work.substr(copied, p - copied));
    out.Append(hit.replacement);
    // An empty search text replaces the byte at p and lets the next position be searched.
    const std::size_t next = p + (hit.length == 0 ? 1 : hit.length);
    shared = hit.keepsBlank ? p + hit.length : kNowhere;
    p = copied = next;
  }
  if (strip && copied == 0 && n > 0) {
    copied = 1;
    startDropped = true;
  }
  out.Append(work.substr(copied));
  out.EndLine(strip, strip && !startDropped);
}

}  // namespace qv
