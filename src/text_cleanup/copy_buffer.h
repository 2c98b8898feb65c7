// The output of a clean-up engine gathered in a buffer of its own and handed to the writer in
// whole pieces, so that the many short appends of a byte-by-byte copy cost no call each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/streams.h"

namespace qv {

class CopyBuffer {
 public:
  // Bytes that may be Put after a MakeRoom.
  static constexpr std::size_t kSlack = 128;

  CopyBuffer(ByteWriter& copy, std::size_t size)
      : copy_(copy), size_(std::max<std::size_t>(size, 1)), buffer_(new char[size_ + kSlack]) {}

  void MakeRoom() {
    while (used_ >= size_) HandOnFull();
  }
  // Requires: MakeRoom called after the last Append and at most kSlack Puts ago.
  void Put(char c) { buffer_[used_++] = c; }
  void Append(const char* bytes, std::size_t n) {
    if (used_ < size_ && n <= size_ + kSlack - used_) {
      std::memcpy(buffer_.get() + used_, bytes, n);
      used_ += n;
      return;
    }
    while (n > 0) {
      MakeRoom();
      const std::size_t take = std::min(n, size_ + kSlack - used_);
      std::memcpy(buffer_.get() + used_, bytes, take);
      used_ += take;
      bytes += take;
      n -= take;
    }
  }
  void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
  // Hands everything gathered to the writer; call it before the writer is closed.
  void Flush() {
    copy_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  // Hands on exactly size_ bytes and keeps the rest: writes of a whole number of pages cost the
  // file system far less than writes that end inside a page.
  void HandOnFull() {
    copy_.Write(std::string_view(buffer_.get(), size_));
    used_ -= size_;
    std::memmove(buffer_.get(), buffer_.get() + size_, used_);
  }

  ByteWriter& copy_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace qv
