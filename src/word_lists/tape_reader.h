// The lines of a tape, or of one run on it, read in large blocks and handed out where they lie
// in the block. A tape holds only lines this sort wrote, each ended by CR LF (a line holds no
// CR).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qv {

class TapeReader {
 public:
  // The bytes from offset on, length of them at most.
  TapeReader(std::string_view name, std::size_t bufferSize, std::uint64_t offset = 0,
             std::uint64_t length = std::numeric_limits<std::uint64_t>::max())
      : in_(OpenInput(name, 4096)), block_(std::max<std::size_t>(bufferSize, 4096)), left_(length) {
    if (offset != 0) in_->Seek(offset);
  }

  // The next line, valid until the next call; false at the end.
  bool Next(std::string_view& line) {
    for (;;) {
      const char* start = block_.data() + pos_;
      const void* cr = std::memchr(start, '\r', end_ - pos_);
      if (cr != nullptr) {
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        // The LF after the CR must be in the block too.
        if (pos_ + n + 1 < end_ || ended_) {
          line = std::string_view(start, n);
          pos_ += n + 1;
          if (pos_ < end_ && block_[pos_] == '\n') ++pos_;
          return true;
        }
      } else if (ended_) {
        if (pos_ == end_) return false;
        line = std::string_view(start, end_ - pos_);
        pos_ = end_;
        return true;
      }
      Refill();
    }
  }

 private:
  // Keeps the bytes not handed out, at the block's start, and reads after them; a line longer
  // than the block makes it grow.
  void Refill() {
    std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (end_ == block_.size()) block_.resize(2 * block_.size());
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_.size() - end_, left_));
    const std::size_t got = want == 0 ? 0 : in_->Read(block_.data() + end_, want);
    end_ += got;
    left_ -= got;
    if (got == 0) ended_ = true;
  }

  std::unique_ptr<ByteReader> in_;
  std::vector<char> block_;
  std::uint64_t left_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace qv
