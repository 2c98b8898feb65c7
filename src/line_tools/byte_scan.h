// Fast scans over byte buffers for the engines of the file output: counting a byte and finding
// the first byte outside a range, 16 bytes at a time (the compiler's vector extension, which
// every target lowers to its own instructions).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

static_assert(std::endian::native == std::endian::little, "the vector scans read lanes in order");

// The buffer size for the engines' files: reads and writes of this size stay in the caches,
// which makes them several times faster than reads of megabytes.
inline constexpr std::size_t kStreamBufferSize = 1 << 16;

// How often c occurs in bytes[0, n).
inline std::size_t CountByte(const char* bytes, std::size_t n, char c) {
  std::size_t total = 0;
  // Byte-wide counters over blocks short enough that none of them overflows.
  constexpr std::size_t kLanes = 32;
  constexpr std::size_t kBlock = 255 * kLanes;
  while (n >= kLanes) {
    const std::size_t m = n < kBlock ? n - n % kLanes : kBlock;
    std::uint8_t lanes[kLanes] = {};
    for (std::size_t i = 0; i < m; i += kLanes) {
      for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += bytes[i + j] == c;
    }
    for (const std::uint8_t lane : lanes) total += lane;
    bytes += m;
    n -= m;
  }
  for (std::size_t i = 0; i < n; ++i) total += bytes[i] == c;
  return total;
}

// The index of the first byte of bytes[0, n) that lies outside [low, high] and is neither of
// the bytes also1 and also2, or n. Whole vectors are read up to bytes[readable - 1], also past
// n, so that a short scan needs no byte-by-byte tail. Requires: readable >= n.
inline std::size_t FindOutside(const char* bytes, std::size_t n, std::size_t readable,
                               std::uint8_t low, std::uint8_t high, std::uint8_t also1,
                               std::uint8_t also2) {
  using Vector = std::uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i < n && i + 16 <= readable; i += 16) {
    Vector v;
    std::memcpy(&v, bytes + i, 16);
    const Vector outside = ((v < low) | (v > high)) & (v != also1) & (v != also2);
    std::uint64_t halves[2];
    std::memcpy(halves, &outside, 16);
    if ((halves[0] | halves[1]) == 0) continue;
    const std::size_t lane =
        halves[0] != 0 ? __builtin_ctzll(halves[0]) / 8 : 8 + __builtin_ctzll(halves[1]) / 8;
    return std::min(n, i + lane);
  }
  for (; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if ((b < low || b > high) && b != also1 && b != also2) return i;
  }
  return n;
}

// The index of the first code below 32 in bytes[0, n), or n. Whole vectors are read: bytes
// must stay readable 15 bytes beyond n.
inline std::size_t FindControl(const char* bytes, std::size_t n) {
  using Vector = std::uint8_t __attribute__((vector_size(16)));
  for (std::size_t i = 0; i < n; i += 16) {
    Vector v;
    std::memcpy(&v, bytes + i, 16);
    const Vector control = (v & 0xE0) == 0;
    std::uint64_t halves[2];
    std::memcpy(halves, &control, 16);
    if ((halves[0] | halves[1]) == 0) continue;
    const std::size_t lane =
        halves[0] != 0 ? __builtin_ctzll(halves[0]) / 8 : 8 + __builtin_ctzll(halves[1]) / 8;
    return std::min(n, i + lane);
  }
  return n;
}

// Copies bytes[0, n) to out up to the first code below 32 and returns the count copied (n
// when there is none). Whole vectors are read and written: bytes and out must stay readable
// and writable 15 bytes beyond n; out holds garbage after the count.
inline std::size_t CopyPrintable(const char* bytes, std::size_t n, char* out) {
  using Vector = std::uint8_t __attribute__((vector_size(16)));
  for (std::size_t i = 0; i < n; i += 16) {
    Vector v;
    std::memcpy(&v, bytes + i, 16);
    std::memcpy(out + i, &v, 16);
    const Vector control = (v & 0xE0) == 0;
    std::uint64_t halves[2];
    std::memcpy(halves, &control, 16);
    if ((halves[0] | halves[1]) == 0) continue;
    const std::size_t lane =
        halves[0] != 0 ? __builtin_ctzll(halves[0]) / 8 : 8 + __builtin_ctzll(halves[1]) / 8;
    return std::min(n, i + lane);
  }
  return n;
}

inline std::size_t FindOutside(const char* bytes, std::size_t n, std::size_t readable,
                               std::uint8_t low, std::uint8_t high) {
  return FindOutside(bytes, n, readable, low, high, low, low);
}

}  // namespace qv
