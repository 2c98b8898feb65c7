// The text lines of a reader as views into a large buffer, without a copy per line: a line ends
// at CR, an LF right after the CR belongs to the line end, and the physical end or the first
// code 26 ends the text (a line cut there counts only when it holds something). Read failures
// pass through. Source: a ByteReader, or anything with its Read(char*, std::size_t), such as a
// ReadAhead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/control_marks.h"
#include "platform/streams.h"

namespace qv {

// The size of the reads and writes of the text clean-up engines: each line passes the caches
// once on its way from the read buffer to the copy, so larger pieces only save system calls
// (measured: 1 MiB beat 64 KiB by a tenth on a 200 MiB text).
inline constexpr std::size_t kCleanupChunk = 1 << 20;

template <class Source = ByteReader>
class TextLines {
 public:
  // Bytes after the text that may be read: by the marking of control codes, and by vector code
  // that reads whole vectors of a line.
  static constexpr std::size_t kSlack = 64;

  explicit TextLines(Source& source, std::size_t chunkSize = kCleanupChunk)
      : source_(source), chunk_(std::max<std::size_t>(chunkSize, 1)), buffer_(chunk_ + kSlack) {}

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call, and kSlack bytes after it may be read (their values are arbitrary).
  // Inline for the usual line, which ends in CR LF within the buffer.
  bool Next(std::string_view& line) {
    if (!pendingLf_ && end_ > 0) {
      const std::size_t cr = NextControl(controls_.data(), pos_);
      if (cr + 1 < end_ && buffer_[cr] == '\r') {
        line = std::string_view(buffer_.data() + pos_, cr - pos_);
        pos_ = cr + 1 + (buffer_[cr + 1] == '\n' ? 1 : 0);
        return true;
      }
    }
    return NextFromAnyState(line);
  }

 private:
  // Next for every other case: reads more, ends the text, lines with other control codes.
  [[gnu::noinline]] bool NextFromAnyState(std::string_view& line) {
    if (pendingLf_) {
      if (pos_ == end_) Fill();
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
      pendingLf_ = false;
    }
    std::size_t scanned = 0;  // bytes after pos_ known to hold no CR
    for (;;) {
      // The codes below 32 are marked: finding the CR is a bit scan past any TAB or LF.
      std::size_t cr = end_ == 0 ? 0 : NextControl(controls_.data(), pos_ + scanned);
      while (cr < end_ && buffer_[cr] != '\r') cr = NextControl(controls_.data(), cr + 1);
      if (cr < end_) {
        line = std::string_view(buffer_.data() + pos_, cr - pos_);
        pos_ = cr + 1;
        if (pos_ < end_) {
          if (buffer_[pos_] == '\n') ++pos_;
        } else {
          pendingLf_ = true;
        }
        return true;
      }
      scanned = end_ - pos_;
      if (Fill()) continue;
      line = std::string_view(buffer_.data() + pos_, end_ - pos_);
      pos_ = end_;
      return !line.empty();
    }
  }

  // Moves the unread rest to the front, grows the buffer when the rest fills it, reads more and
  // ends the text at a code 26. False when nothing more came.
  [[gnu::noinline]] bool Fill() {
    if (ended_) return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (buffer_.size() - kSlack - end_ < chunk_) buffer_.resize(end_ + chunk_ + kSlack);
    const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - kSlack - end_);
    if (got == 0) {
      ended_ = true;
    } else if (const void* eof = std::memchr(buffer_.data() + end_, 26, got)) {
      end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
      ended_ = true;
    } else {
      end_ += got;
    }
    controls_.resize(buffer_.size() / 64 + 2);
    MarkControls(buffer_.data(), end_, controls_.data());
    return got != 0;
  }

  Source& source_;
  std::size_t chunk_;
  std::vector<char> buffer_;
  std::vector<std::uint64_t> controls_;  // bit i: buffer_[i] is below 32, or i is end_
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;      // the source or a code 26 has ended the text
  bool pendingLf_ = false;  // the last line ended with the buffer's last byte, a CR
};

}  // namespace qv
