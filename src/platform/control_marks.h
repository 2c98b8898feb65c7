// The codes below 32 of a buffer as a bitmap, one bit a byte, marked a vector at a time (32 bytes
// where the processor has AVX2), with the end marked too: finding the next control code (a line
// end, usually) is then a bit scan that takes no branch on where it lies.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/processors.h"

namespace qv {
namespace control_marks_detail {

#if defined(__x86_64__)
// The codes below 32 among 64 bytes, one bit a byte.
inline std::uint64_t ControlMask(const char* at) {
  const __m128i highBits = _mm_set1_epi8(static_cast<char>(0xE0));
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const __m128i control = _mm_cmpeq_epi8(_mm_and_si128(v, highBits), _mm_setzero_si128());
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(control))} << (16 * k);
  }
  return mask;
}

__attribute__((target("avx2"))) inline std::uint64_t ControlMask32(const char* at) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i control = _mm256_cmpeq_epi8(
      _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))), _mm256_setzero_si256());
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(control))};
}

__attribute__((target("avx2"))) inline std::uint64_t ControlMaskWide(const char* at) {
  return ControlMask32(at) | ControlMask32(at + 32) << 32;
}
#else
inline std::uint64_t ControlMask(const char* at) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) {
    mask |= std::uint64_t{(static_cast<std::uint8_t>(at[k]) & 0xE0) == 0} << k;
  }
  return mask;
}
#endif

template <std::uint64_t (*kMask)(const char*)>
inline void MarkControlsBy(const char* bytes, std::size_t n, std::uint64_t* bits) {
  for (std::size_t k = 0; k <= n / 64; ++k) bits[k] = kMask(bytes + 64 * k);
  // Marks beyond the end, from whatever follows the bytes, are never reached.
  bits[n / 64] |= std::uint64_t{1} << (n % 64);
}

#if defined(__x86_64__)
// Flattened: the masks can be inlined only into a caller that has AVX2 too.
__attribute__((target("avx2"), flatten)) inline void MarkControlsWide(const char* bytes,
                                                                      std::size_t n,
                                                                      std::uint64_t* bits) {
  MarkControlsBy<ControlMaskWide>(bytes, n, bits);
}
#endif

}  // namespace control_marks_detail

// Marks the codes below 32 of bytes[0, n) in bits, one bit a byte, and marks n as the end too;
// bits must hold n / 64 + 2 words (NextControl reads the last one too). Reads 64 bytes at a
// time: bytes must stay readable 63 bytes beyond n. wideVectors: vectors of 32 bytes where the
// processor has them (false: of 16, for tests).
inline void MarkControls(const char* bytes, std::size_t n, std::uint64_t* bits,
                         bool wideVectors = true) {
#if defined(__x86_64__)
  if (wideVectors && HasWideVectors())
    return control_marks_detail::MarkControlsWide(bytes, n, bits);
#endif
  control_marks_detail::MarkControlsBy<control_marks_detail::ControlMask>(bytes, n, bits);
}

// The first position marked by MarkControls at pos or after it (the end at the latest). Two
// words hold the end of most text lines, so that finding it takes no branch that depends on
// where it is, and the next line's start depends on the marks alone, not on its bytes.
inline std::size_t NextControl(const std::uint64_t* bits, std::size_t pos) {
  const std::size_t k = pos / 64;
  const std::uint64_t first = bits[k] >> (pos % 64);
  const std::uint64_t second = bits[k + 1];
  if ((first | second) != 0) {
    // Picked rather than branched on: which word holds it is not foreseeable.
    const std::uint64_t inSecond = std::uint64_t{0} - std::uint64_t{first == 0};
    const std::uint64_t word = (first & ~inSecond) | (second & inSecond);
    const std::size_t from = (pos & ~inSecond) | ((64 * (k + 1)) & inSecond);
    return from + static_cast<std::size_t>(__builtin_ctzll(word));
  }
  std::size_t j = k + 2;
  while (bits[j] == 0) ++j;
  return 64 * j + static_cast<std::size_t>(__builtin_ctzll(bits[j]));
}

}  // namespace qv
