// The text lines of a reader handed out as views into one read buffer, by the rules of
// ByteReader::ReadLine (a line ends at CR, an LF right after the CR belongs to the line end, the
// physical end or the first code 26 ends the text, and a line cut by either counts only when it
// holds something), without a copy per line. The codes below 32 of each read are marked in a
// bitmap first, so that finding a line's end is a bit scan. Read failures pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/control_marks.h"
#include "platform/streams.h"

namespace qv {

// Reads up to n bytes of text to at, for readers that cut the text into blocks by the same
// rules: the first code 26 or the physical end sets ended (nothing after a code 26 is kept),
// and an LF first in the read is dropped when dropLf says the block before ended with its CR.
// Returns how many bytes at holds.
template <class Source>
std::size_t ReadTextBytes(Source& source, char* at, std::size_t n, bool& ended, bool& dropLf) {
  std::size_t got = source.Read(at, n);
  if (got == 0) ended = true;
  if (const void* eof = std::memchr(at, 26, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(eof) - at);
    ended = true;
  }
  if (dropLf && got > 0) {
    dropLf = false;
    if (at[0] == '\n') {
      --got;
      std::memmove(at, at + 1, got);
    }
  }
  return got;
}

// Source: a ByteReader, or anything with its Read(char*, std::size_t).
template <class Source = ByteReader>
class LineViews {
 public:
  // Bytes after the end of every line handed out that may be read (their values are arbitrary).
  static constexpr std::size_t kSlack = 64;

  explicit LineViews(Source& source, std::size_t chunkSize = 1 << 16)
      : source_(source), capacity_(chunkSize < 1 ? 1 : chunkSize) {
    Allocate();
  }

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call. Always inlined, so that the view stays in registers: a copy of it
  // loaded right after a call stored it would wait for the stores to land.
  [[gnu::always_inline]] bool Next(std::string_view& line) {
    for (;;) {
      if (pendingLf_) {
        if (pos_ == end_ && !Fill()) return false;
        pendingLf_ = false;
        if (buffer_[pos_] == '\n') ++pos_;
      }
      std::size_t i = NextControl(bits_.data(), pos_);
      while (i < end_ && buffer_[i] != '\r') i = NextControl(bits_.data(), i + 1);
      if (i < end_) {
        line = std::string_view(buffer_.data() + pos_, i - pos_);
        pos_ = i + 1;
        if (pos_ < end_) {
          if (buffer_[pos_] == '\n') ++pos_;
        } else {
          pendingLf_ = true;  // the LF, if any, comes with the next read
        }
        return true;
      }
      if (ended_) {
        if (pos_ == end_) return false;
        line = std::string_view(buffer_.data() + pos_, end_ - pos_);
        pos_ = end_;
        return true;
      }
      Fill();
    }
  }

 private:
  // MarkControls too reads whole vectors of 64 bytes beyond the text.
  void Allocate() {
    buffer_.resize(capacity_ + kSlack);
    bits_.assign(capacity_ / 64 + 2, 0);
    bits_[0] = 1;  // the end of the empty buffer
  }

  // Moves the unread rest to the front, doubles the buffer when the rest fills it (a line
  // longer than the buffer), reads more, cuts the text at a code 26 and marks it. False when
  // nothing more came.
  [[gnu::noinline]] bool Fill() {
    if (ended_) return false;
    const std::size_t rest = end_ - pos_;
    if (pos_ > 0 && rest > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
    pos_ = 0;
    end_ = rest;
    if (end_ == capacity_) {
      capacity_ *= 2;
      Allocate();
    }
    std::size_t got = source_.Read(buffer_.data() + end_, capacity_ - end_);
    if (const void* eof = std::memchr(buffer_.data() + end_, 26, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(eof) - (buffer_.data() + end_));
      ended_ = true;
    }
    if (got == 0) ended_ = true;
    end_ += got;
    MarkControls(buffer_.data(), end_, bits_.data());
    return got > 0;
  }

  Source& source_;
  std::size_t capacity_;  // the buffer's bytes for text; kSlack more follow
  std::vector<char> buffer_;
  std::vector<std::uint64_t> bits_;  // bit i: buffer_[i] is below 32, or i is end_
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;      // the source is used up or a code 26 came
  bool pendingLf_ = false;  // the last line's CR was the last byte read
};

}  // namespace qv
