/*
 * Builds the half-byte tables for a set of search texts and uses them to mark, 64 positions at a
 * time, where a text may begin. Make picks the number of fingerprint bytes and sets and fills the
 * tables; Mask hands them to the AVX2 templates, which combine the group bits of all fingerprint
 * bytes and turn them into one bit per position. The AVX2 code is reached only through a filter
 * object, and Make gives none where the processor lacks it.
 */
#include "search_replace/fingerprint_filter.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/processors.h"

namespace qv {
namespace {

#if defined(__x86_64__)
// tables: per fingerprint byte 64 bytes (low-half table, high-half table), kBytes of them.
template <int kBytes>
__attribute__((target("avx2"))) __m256i PassingGroups(const std::uint8_t* tables,
                                                      const std::uint8_t* at) {
  const __m256i halfByte = _mm256_set1_epi8(0x0F);
  __m256i groups = _mm256_set1_epi8(-1);
  for (int k = 0; k < kBytes; ++k) {
    // Byte k is loaded from k places further on, so lane i tests the text that begins at at[i].
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables + 64 * k));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables + 64 * k + 32));
    const __m256i byLow = _mm256_shuffle_epi8(low, _mm256_and_si256(x, halfByte));
    // There is no shift by single bytes. The 16-bit shift brings in bits of the neighbouring byte,
    // which the half-byte mask removes.
    const __m256i byHigh =
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), halfByte));
    // A group's bit survives only if both half-bytes fit at every fingerprint byte so far.
    groups = _mm256_and_si256(groups, _mm256_and_si256(byLow, byHigh));
  }
  return groups;
}

// Bit i: some group of the sets passes at at[i]; setBytes apart in tables.
template <int kBytes, int kSets>
__attribute__((target("avx2"))) std::uint32_t PassMask(const std::uint8_t* tables,
                                                       std::size_t setBytes,
                                                       const std::uint8_t* at) {
  __m256i groups = PassingGroups<kBytes>(tables, at);
  if constexpr (kSets == 2) {
    groups = _mm256_or_si256(groups, PassingGroups<kBytes>(tables + setBytes, at));
  }
  const __m256i none = _mm256_cmpeq_epi8(groups, _mm256_setzero_si256());
  // The comparison marks positions where no group is left, so the inverted mask marks those that
  // pass.
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// Passes plain integers only, so no vector type crosses into code built without AVX2.
template <int kBytes, int kSets>
std::uint64_t PassMask64(const std::uint8_t* tables, std::size_t setBytes, const std::uint8_t* at) {
  return PassMask<kBytes, kSets>(tables, setBytes, at) |
         static_cast<std::uint64_t>(PassMask<kBytes, kSets>(tables, setBytes, at + 32)) << 32;
}

// Turns the byte count known at run time into a template argument, so the inner loop has a fixed
// length.
template <int kSets>
std::uint64_t PassMask64(int bytes, const std::uint8_t* tables, std::size_t setBytes,
                         const std::uint8_t* at) {
  if (bytes == 1) return PassMask64<1, kSets>(tables, setBytes, at);
  if (bytes == 2) return PassMask64<2, kSets>(tables, setBytes, at);
  return PassMask64<3, kSets>(tables, setBytes, at);
}
#endif

}  // namespace

std::optional<FingerprintFilter> FingerprintFilter::Make(const std::vector<std::string_view>& texts,
                                                         const std::array<std::uint8_t, 256>& map) {
#if defined(__x86_64__)
  if (texts.empty() || !HasWideVectors()) return std::nullopt;
  FingerprintFilter filter;
  filter.bytes_ = kMostBytes;
  for (const std::string_view text : texts) {
    if (text.empty()) return std::nullopt;
    // The shortest text sets the count for all: one text of a single byte reduces every
    // fingerprint to one byte. This also keeps texts[j][k] in range below.
    filter.bytes_ = std::min(filter.bytes_, static_cast<int>(text.size()));
  }
  const std::size_t groups = static_cast<std::size_t>(kGroupsPerSet * kMostSets);
  filter.sets_ = texts.size() > static_cast<std::size_t>(kGroupsPerSet) ? kMostSets : 1;
  for (std::size_t j = 0; j < texts.size(); ++j) {
    // Text 9 gets slot 9: set 1, bit 1. From the 17th text on groups are shared, so text 16 joins
    // text 0; that can only let more positions pass, never lose a match.
    const std::size_t slot = j % groups;
    const auto group = static_cast<std::uint8_t>(1u << (slot % kGroupsPerSet));
    auto& set = filter.tables_[slot / kGroupsPerSet];
    for (int k = 0; k < filter.bytes_; ++k) {
      Tables& t = set[static_cast<std::size_t>(k)];
      for (int b = 0; b < 256; ++b) {
        // Enters each source byte that compares equal to the text byte. If map folds to capitals,
        // 'A' is reached from 0x41 and 0x61, which sets low[1], high[4] and high[6].
        if (map[static_cast<std::size_t>(b)] != static_cast<std::uint8_t>(texts[j][k])) continue;
        for (int half = 0; half < 32; half += 16) {
          t.low[static_cast<std::size_t>(half + (b & 15))] |= group;
          t.high[static_cast<std::size_t>(half + (b >> 4))] |= group;
        }
      }
    }
  }
  return filter;
#else
  (void)texts;
  (void)map;
  return std::nullopt;
#endif
}

std::uint64_t FingerprintFilter::Mask(const std::uint8_t* data, std::size_t from,
                                      std::size_t n) const {
  std::uint64_t mask = 0;
#if defined(__x86_64__)
  // The templates step through the tables in strides of 64 bytes, with the high half at 32, so
  // padding would break them.
  static_assert(sizeof(Tables) == 64);
  const auto* tables = reinterpret_cast<const std::uint8_t*>(tables_.data());
  const std::size_t setBytes = sizeof(tables_[0]);
  // Reads up to data[from + 65], the two extra bytes being for the second and third fingerprint
  // byte; the slack after n covers this.
  mask = sets_ == 1 ? PassMask64<1>(bytes_, tables, setBytes, data + from)
                    : PassMask64<2>(bytes_, tables, setBytes, data + from);
#endif
  // Drops positions at n and beyond: with 10 bytes left only bits 0 to 9 remain. With 64 or more
  // left nothing is cut, and a shift by 64 would be undefined.
  if (n - from < 64) mask &= (std::uint64_t{1} << (n - from)) - 1;
  return mask;
}

}  // namespace qv
