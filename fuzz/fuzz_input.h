// Takes the options of a fuzz case from the front of its bytes; the rest is the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, 0 when none is left.
  int Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A string of up to most bytes, its length taken from one byte.
  std::string Bytes(std::size_t most) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(Byte()) % (most + 1), rest_.size());
    std::string taken(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return taken;
  }
  // A buffer size: tiny ones often, so that buffer boundaries fall everywhere.
  std::size_t BufferSize() {
    static constexpr std::size_t kSizes[] = {1, 2, 3, 7, 64, 4096};
    return kSizes[static_cast<std::size_t>(Byte()) % std::size(kSizes)];
  }
  std::string Rest() const { return std::string(rest_); }

 private:
  std::string_view rest_;
};

}  // namespace qv::fuzz
