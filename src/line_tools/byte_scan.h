// Fast scans over byte buffers for the engines of the file output: counting a byte, finding the
// first byte outside a range, finding the last break character, copying runs (the marking of the
// codes below 32 is shared: platform/control_marks.h). Most work 16 bytes at a time (the
// compiler's vector extension, which every target lowers to its own instructions).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/byte_counts.h"
#include "platform/control_marks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv {

static_assert(std::endian::native == std::endian::little, "the vector scans read lanes in order");

// The buffer size for the engines' files: reads and writes of this size stay in the caches,
// which makes them several times faster than reads of megabytes.
inline constexpr std::size_t kStreamBufferSize = 1 << 16;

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

// The index of the first c in bytes[0, n), or n. Whole blocks of 64 bytes are read up to
// bytes[readable - 1], also past n, so that a short line costs no call and no byte-by-byte
// tail. Requires: readable >= n.
inline std::size_t FindByte(const char* bytes, std::size_t n, std::size_t readable, char c) {
  std::size_t i = 0;
#if defined(__x86_64__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (; i < n && i + 64 <= readable; i += 64) {
    std::uint64_t found = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16 * k));
      found |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))}
          << (16 * k);
    }
    if (found != 0) return std::min(n, i + static_cast<std::size_t>(__builtin_ctzll(found)));
  }
#else
  (void)readable;
#endif
  for (; i < n; ++i) {
    if (bytes[i] == c) return i;
  }
  return n;
}

namespace byte_scan_detail {

using Vector = std::uint8_t __attribute__((vector_size(16)));

inline Vector Load(const char* bytes) {
  Vector v;
  std::memcpy(&v, bytes, 16);
  return v;
}

// The lanes of a comparison result as two words of 8 bytes each.
struct Halves {
  std::uint64_t low;
  std::uint64_t high;
  explicit Halves(Vector lanes) { std::memcpy(this, &lanes, 16); }
  bool Any() const { return (low | high) != 0; }
  std::size_t First() const {
    return low != 0 ? __builtin_ctzll(low) / 8 : 8 + __builtin_ctzll(high) / 8;
  }
  // Requires Any().
  std::size_t Last() const {
    return high != 0 ? 15 - __builtin_clzll(high) / 8 : 7 - __builtin_clzll(low) / 8;
  }
};

}  // namespace byte_scan_detail

// Copies n bytes in pieces of 64, the first one whatever n is, which suits text lines: from
// must stay readable and out writable 64 bytes beyond n.
inline void CopyWhole(char* out, const char* from, std::size_t n) {
  std::size_t i = 0;
  do {
    std::memcpy(out + i, from + i, 64);
    i += 64;
  } while (i < n);
}

// The index after the last of the bytes ").,-:;_ }" in text[from, to), or 0 when there is none.
// Reads 16 bytes at a time backwards from text[to - 1], none before text[0].
inline std::size_t FindLastBreak(const char* text, std::size_t from, std::size_t to) {
  using namespace byte_scan_detail;
  for (; to > from && to >= 16; to -= 16) {
    const std::size_t base = to - 16;
    const Vector v = Load(text + base);
    const Vector comma = v - 0x2C;  // ",-." in a row
    const Vector colon = v - 0x3A;  // ":;" in a row
    Halves lanes((v == ' ') | (v == ')') | (v == '_') | (v == '}') | (comma < 3) | (colon < 2));
    // Lanes before from are no candidates.
    const std::size_t skip = from > base ? from - base : 0;
    if (skip >= 8) {
      lanes.low = 0;
      lanes.high &= ~0ull << (8 * (skip - 8));
    } else {
      lanes.low &= ~0ull << (8 * skip);
    }
    if (lanes.Any()) return base + lanes.Last() + 1;
  }
  for (; to > from; --to) {
    const char c = text[to - 1];
    if (c == ' ' || c == ')' || c == '_' || c == '}' || (c >= ',' && c <= '.') || c == ':' ||
        c == ';') {
      return to;
    }
  }
  return 0;
}

// Copies bytes[0, n) to out up to the first code below 32 and returns the count copied (n
// when there is none). Whole vectors are read and written: bytes and out must stay readable
// and writable 15 bytes beyond n; out holds garbage after the count.
inline std::size_t CopyPrintable(const char* bytes, std::size_t n, char* out) {
  using namespace byte_scan_detail;
  for (std::size_t i = 0; i < n; i += 16) {
    const Vector v = Load(bytes + i);
    std::memcpy(out + i, &v, 16);
    if (const Halves control((v & 0xE0) == 0); control.Any()) {
      return std::min(n, i + control.First());
    }
  }
  return n;
}

// The bytes among at[0, 64) that equal a or b, one bit a byte (a == b: just the one byte).
inline std::uint64_t EitherMask(const char* at, char a, char b) {
#if defined(__x86_64__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hit))} << (16 * k);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{at[k] == a || at[k] == b} << k;
  return mask;
#endif
}

inline std::size_t FindOutside(const char* bytes, std::size_t n, std::size_t readable,
                               std::uint8_t low, std::uint8_t high) {
  return FindOutside(bytes, n, readable, low, high, low, low);
}

}  // namespace qv
