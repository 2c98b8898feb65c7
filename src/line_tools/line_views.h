// The text lines of a reader handed out as views into one read buffer, by the rules of
// ByteReader::ReadLine (a line ends at CR, an LF right after the CR belongs to the line end, the
// physical end or the first code 26 ends the text, and a line cut by either counts only when it
// holds something), without a copy per line. Read failures pass through.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace qv {

class LineViews {
 public:
  explicit LineViews(ByteReader& source, std::size_t chunkSize = 1 << 16)
      : source_(source), buffer_(chunkSize < 1 ? 1 : chunkSize) {}

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call.
  bool Next(std::string_view& line) {
    for (;;) {
      if (pendingLf_) {
        if (pos_ == end_ && !Fill()) return false;
        pendingLf_ = false;
        if (buffer_[pos_] == '\n') ++pos_;
      }
      const char* start = buffer_.data() + pos_;
      if (const void* cr = std::memchr(start, '\r', end_ - pos_)) {
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        line = std::string_view(start, n);
        pos_ += n + 1;
        if (pos_ < end_) {
          if (buffer_[pos_] == '\n') ++pos_;
        } else {
          pendingLf_ = true;  // the LF, if any, comes with the next read
        }
        return true;
      }
      if (ended_) {
        if (pos_ == end_) return false;
        line = std::string_view(start, end_ - pos_);
        pos_ = end_;
        return true;
      }
      Fill();
    }
  }

 private:
  // Moves the unread rest to the front, doubles the buffer when the rest fills it (a line
  // longer than the buffer), reads more and cuts the text at a code 26. False when nothing more
  // came.
  bool Fill() {
    if (ended_) return false;
    const std::size_t rest = end_ - pos_;
    if (pos_ > 0 && rest > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
    pos_ = 0;
    end_ = rest;
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    if (const void* eof = std::memchr(buffer_.data() + end_, 26, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(eof) - (buffer_.data() + end_));
      ended_ = true;
    }
    end_ += got;
    return got > 0;
  }

  ByteReader& source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;      // the source is used up or a code 26 came
  bool pendingLf_ = false;  // the last line's CR was the last byte read
};

}  // namespace qv
