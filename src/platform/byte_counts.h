// Counting a byte in a buffer 16 bytes at a time (the compiler's vector extension, which every
// target lowers to its own instructions): the line counts of the streams, the viewer and the
// splits all come from here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// How often c occurs in bytes[0, n).
inline std::size_t CountByte(const char* bytes, std::size_t n, char c) {
  using Vector = std::uint8_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Vector);
  std::size_t total = 0;
  std::size_t i = 0;
  while (n - i >= kLanes) {
    // Byte-wide counters over at most 255 vectors, so that none of them overflows.
    const std::size_t vectors = std::min<std::size_t>((n - i) / kLanes, 255);
    Vector counts{};
    for (std::size_t v = 0; v < vectors; ++v, i += kLanes) {
      Vector bytesAt;
      std::memcpy(&bytesAt, bytes + i, kLanes);
      counts -= reinterpret_cast<Vector>(bytesAt == static_cast<std::uint8_t>(c));
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) total += counts[lane];
  }
  for (; i < n; ++i) total += bytes[i] == c;
  return total;
}

}  // namespace qv
