// Finding bytes in a buffer 16 bytes at a time (the compiler's vector extension,
// which every target lowers to its own instructions).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/byte_counts.h"

namespace qv {

namespace byte_count_detail {
using Vector = std::uint8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLanes = sizeof(Vector);

inline Vector Equal(const char* at, char c) {
  Vector v;
  std::memcpy(&v, at, kLanes);
  return reinterpret_cast<Vector>(v == static_cast<std::uint8_t>(c));
}

// How many lanes of an Equal() result are set: the low bits of the lanes summed by one
// multiplication each half (a population count may be a library call on this target).
inline std::size_t SetLanes(Vector equal) {
  std::uint64_t halves[2];
  std::memcpy(halves, &equal, kLanes);
  constexpr std::uint64_t kLow = 0x0101010101010101;
  return static_cast<std::size_t>((((halves[0] & kLow) * kLow) >> 56) +
                                  (((halves[1] & kLow) * kLow) >> 56));
}
}  // namespace byte_count_detail

// The index just after the k-th occurrence of c in bytes[0, n), or n when there are fewer.
// Requires: k >= 1.
inline std::size_t FindAfterNth(const char* bytes, std::size_t n, char c, std::size_t k) {
  using namespace byte_count_detail;
  std::size_t i = 0;
  for (; n - i >= kLanes; i += kLanes) {
    const std::size_t found = SetLanes(Equal(bytes + i, c));
    if (found >= k) break;
    k -= found;
  }
  for (; i < n; ++i) {
    if (bytes[i] == c && --k == 0) return i + 1;
  }
  return n;
}

// The first index at or after from where needle occurs in text, or npos; the same as
// text.find(needle, from). Candidates are the positions where both the first and the last byte
// of needle fit, 16 positions tested at once, so that frequent first bytes cost little.
// Requires: needle not empty.
inline std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from) {
  using namespace byte_count_detail;
  const std::size_t span = needle.size() - 1;
  if (text.size() < needle.size() || from > text.size() - needle.size()) return text.npos;
  const char* bytes = text.data();
  std::size_t i = from;
  for (; i + span + kLanes <= text.size(); i += kLanes) {
    const Vector both = Equal(bytes + i, needle.front()) & Equal(bytes + i + span, needle.back());
    std::uint64_t halves[2];
    std::memcpy(halves, &both, kLanes);
    for (int h = 0; h < 2; ++h) {
      for (std::uint64_t lanes = halves[h] & 0x0101010101010101; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = i + 8 * static_cast<std::size_t>(h) +
                               static_cast<std::size_t>(__builtin_ctzll(lanes)) / 8;
        // First and last byte fit; the bytes between are few, a call would cost more.
        std::size_t k = 1;
        while (k < span && bytes[at + k] == needle[k]) ++k;
        if (k >= span) return at;
      }
    }
  }
  return text.find(needle, i);
}

}  // namespace qv
