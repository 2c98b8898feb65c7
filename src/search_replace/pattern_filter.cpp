/*
 * Finds the positions in a byte range where one of a set of texts could begin, by the first and
 * last byte of a few texts or by the leading bytes of many. Both builders invert the byte map into
 * lists of raw bytes per compared value, so the scans test raw input without mapping it.
 * PatternFilter::Make reduces its texts to probes and picks the cheapest scan they permit;
 * Cursor::Next runs it and keeps the latest hit mask, since one block can hold several candidates.
 * StartFilter's constructor fills bitmaps that Mask then reads. Both scans may read beyond the
 * range, into the slack their callers provide.
 */
#include "search_replace/pattern_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {
namespace {

using Lane = std::array<std::uint8_t, 16>;

#if defined(__SSE2__)
// The load is the unaligned kind because a Lane is a plain byte array, with no promise of 16-byte
// alignment.
inline __m128i LoadLane(const Lane& lane) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane.data()));
}

// Lanes of x equal to any of lanes[from, to).
inline __m128i AnyEqual(__m128i x, const Lane* lanes, std::size_t from, std::size_t to) {
  // The first lane is loaded unconditionally, so the range must not be empty. Make guarantees this
  // by dropping probes whose first or last byte has no raw value.
  __m128i hit = _mm_cmpeq_epi8(x, LoadLane(lanes[from]));
  for (std::size_t k = from + 1; k < to; ++k) {
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, LoadLane(lanes[k])));
  }
  return hit;
}
#endif

}  // namespace

std::optional<PatternFilter> PatternFilter::Make(const std::vector<std::string_view>& texts,
                                                 const std::array<std::uint8_t, 256>& map) {
  std::array<std::vector<std::uint8_t>, 256> raw;  // raw bytes per compared value
  for (int b = 0; b < 256; ++b) raw[map[b]].push_back(static_cast<std::uint8_t>(b));
  PatternFilter filter;
  std::set<std::tuple<std::uint8_t, std::uint8_t, std::size_t>> seen;
  int compares = 0;
  for (std::string_view text : texts) {
    // The size limit keeps the vector reads inside the slack: a scan at p = n - 1 loads 16 bytes
    // from p + offset. For the longest text accepted, 496 bytes, that ends at n + 510.
    if (text.empty() || text.size() + 16 > kSlack) return std::nullopt;
    const auto first = static_cast<std::uint8_t>(text.front());
    const auto last = static_cast<std::uint8_t>(text.back());
    const std::size_t offset = text.size() - 1;
    // Texts with equal end bytes and equal length need one probe: "cat" and "cut" both become (c,
    // t, 2). A one-byte text stores 0 for its last byte, as that byte is not compared separately.
    if (!seen.insert({first, offset == 0 ? 0 : last, offset}).second) continue;
    Probe probe;
    probe.lastOffset = offset;
    probe.firstLanes = filter.lanes_.size();
    for (std::uint8_t b : raw[first]) {
      filter.lanes_.emplace_back().fill(b);
      probe.isFirst[b] = true;
    }
    probe.lastLanes = filter.lanes_.size();
    if (offset > 0) {
      for (std::uint8_t b : raw[last]) {
        filter.lanes_.emplace_back().fill(b);
        probe.isLast[b] = true;
      }
    }
    probe.end = filter.lanes_.size();
    // With a map that folds case, a text with a letter at both ends costs 2 + 2 comparisons, so
    // ten different such probes reach the limit of 40 and an eleventh makes Make give up.
    compares += static_cast<int>(probe.end - probe.firstLanes);
    if (compares > kMostCompares) return std::nullopt;
    filter.singleLanes_ = filter.singleLanes_ && probe.lastLanes - probe.firstLanes == 1 &&
                          probe.end - probe.lastLanes <= 1;
    for (std::uint8_t b : raw[first]) filter.anyFirst_[b] = true;
    // No raw byte maps to an end byte of this text, for instance an upper-case letter under a map
    // that lowers everything. Its lanes stay in lanes_, but no probe refers to them.
    if (raw[first].empty() || (offset > 0 && raw[last].empty())) continue;  // never matches
    filter.longestOffset_ = std::max(filter.longestOffset_, offset);
    filter.probes_.push_back(probe);
  }
  filter.single_ = filter.singleLanes_ && filter.probes_.size() == 1;
  if (filter.probes_.size() == 1) {
    const Probe& probe = filter.probes_.front();
    filter.pairs_ = !filter.single_ && probe.lastLanes - probe.firstLanes <= 2 &&
                    probe.end - probe.lastLanes <= 2;
  }
  return filter;
}

bool PatternFilter::CandidateAt(const std::uint8_t* bytes, std::size_t p, std::size_t n) const {
  if (!anyFirst_[bytes[p]]) return false;
  for (const Probe& probe : probes_) {
    if (p + probe.lastOffset < n && probe.isFirst[bytes[p]] &&
        (probe.lastOffset == 0 || probe.isLast[bytes[p + probe.lastOffset]])) {
      return true;
    }
  }
  return false;
}

// In the last blocks of a range a probe counts only where its last byte lies before n.
template <bool kSingleLanes>
unsigned PatternFilter::BlockMaskOf(const char* data, std::size_t p, std::size_t n) const {
#if defined(__SSE2__)
  const Lane* lanes = lanes_.data();
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
  // When even the longest text fits at all 16 positions, no hit needs trimming, so the probes'
  // hits are merged as vectors and turned into bits once at the end.
  const bool whole = p + 16 + longestOffset_ <= n;
  __m128i any = _mm_setzero_si128();
  unsigned mask = 0;
  for (const Probe& probe : probes_) {
    __m128i hit = kSingleLanes ? _mm_cmpeq_epi8(x, LoadLane(lanes[probe.firstLanes]))
                               : AnyEqual(x, lanes, probe.firstLanes, probe.lastLanes);
    if (probe.lastOffset > 0) {
      const __m128i y =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + probe.lastOffset));
      hit = _mm_and_si128(hit, kSingleLanes ? _mm_cmpeq_epi8(y, LoadLane(lanes[probe.lastLanes]))
                                            : AnyEqual(y, lanes, probe.lastLanes, probe.end));
    }
    if (whole) {
      any = _mm_or_si128(any, hit);
      continue;
    }
    if (p + probe.lastOffset >= n) continue;
    const std::size_t fits = n - p - probe.lastOffset;  // positions where the text fits
    // With n = 20, p = 16 and a last offset of 2, fits is 2 and used is binary 11: a three-byte
    // text can start at 16 or 17 only. Full blocks are handled apart, as shifting by 32 or more
    // would be undefined.
    const unsigned used = fits >= 16 ? 0xFFFFu : (1u << fits) - 1u;
    mask |= static_cast<unsigned>(_mm_movemask_epi8(hit)) & used;
  }
  return mask | static_cast<unsigned>(_mm_movemask_epi8(any));
#else
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  unsigned mask = 0;
  for (std::size_t i = 0; i < 16 && p + i < n; ++i) {
    if (CandidateAt(bytes, p + i, n)) mask |= 1u << i;
  }
  return mask;
#endif
}

unsigned PatternFilter::BlockMask(const char* data, std::size_t p, std::size_t n) const {
  return singleLanes_ ? BlockMaskOf<true>(data, p, n) : BlockMaskOf<false>(data, p, n);
}

// One text with one value for each end byte, the common case, or two (the cases of a letter):
// the compare values stay in registers across the whole scan.
template <bool kPairs>
std::size_t PatternFilter::ScanSingle(const char* data, std::size_t from, std::size_t n,
                                      std::size_t& block, unsigned& mask) const {
#if defined(__SSE2__)
  const Probe& probe = probes_.front();
  const __m128i first = LoadLane(lanes_[probe.firstLanes]);
  // For a one-byte text the offset is 0, so y equals x and comparing with first twice gives the
  // same result; the loop needs no special case.
  const __m128i last = probe.lastOffset > 0 ? LoadLane(lanes_[probe.lastLanes]) : first;
  // The second value of an end byte that has only one is the first again.
  const __m128i first2 = LoadLane(lanes_[probe.lastLanes - 1]);
  const __m128i last2 = probe.lastOffset > 0 ? LoadLane(lanes_[probe.end - 1]) : first2;
  const std::size_t offset = probe.lastOffset;
  for (std::size_t p = from; p < n; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + offset));
    __m128i atFirst = _mm_cmpeq_epi8(x, first);
    __m128i atLast = _mm_cmpeq_epi8(y, last);
    if constexpr (kPairs) {
      atFirst = _mm_or_si128(atFirst, _mm_cmpeq_epi8(x, first2));
      atLast = _mm_or_si128(atLast, _mm_cmpeq_epi8(y, last2));
    }
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
    if (p + 16 + offset > n) {
      if (p + offset >= n) m = 0;
      // The same trimming as in BlockMaskOf, for the one probe. Positions whose last byte would
      // lie at or after n are cleared, since slack bytes may match by chance.
      const std::size_t fits = p + offset >= n ? 0 : n - p - offset;
      if (fits < 16) m &= (1u << fits) - 1u;
    }
    if (m != 0) {
      block = p;
      mask = m;
      return p + static_cast<std::size_t>(__builtin_ctz(m));
    }
  }
  return n;
#else
  block = from;
  mask = BlockMask(data, from, n);
  if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
  return from + 16 < n ? ScanSingle<kPairs>(data, from + 16, n, block, mask) : n;
#endif
}

std::size_t PatternFilter::Cursor::Next(std::size_t from) {
  if (haveBlock_ && from >= block_ && from < block_ + 16) {
    // Clears the hits before from. With block_ = 32, from = 34 and hits at bits 1 and 4, only bit
    // 4 remains and the result is 36.
    const unsigned rest = mask_ & ~((1u << (from - block_)) - 1u);
    if (rest != 0) return block_ + static_cast<std::size_t>(__builtin_ctz(rest));
    // The rest of this block is known to hold no candidate, so the scan resumes behind it. That
    // may lie at or past n, in which case the result is n.
    from = block_ + 16;
  }
  if (filter_.single_) {
    haveBlock_ = true;
    return filter_.ScanSingle<false>(data_, from, n_, block_, mask_);
  }
  if (filter_.pairs_) {
    haveBlock_ = true;
    return filter_.ScanSingle<true>(data_, from, n_, block_, mask_);
  }
  for (std::size_t p = from; p < n_; p += 16) {
    block_ = p;
    mask_ = filter_.BlockMask(data_, p, n_);
    haveBlock_ = true;
    if (mask_ != 0) return p + static_cast<std::size_t>(__builtin_ctz(mask_));
  }
  return n_;
}

StartFilter::StartFilter(const std::vector<std::string_view>& texts,
                         const std::array<std::uint8_t, 256>& map) {
  std::array<std::vector<std::uint8_t>, 256> raw;  // raw bytes per compared value
  for (int b = 0; b < 256; ++b) raw[map[b]].push_back(static_cast<std::uint8_t>(b));
  // The distinct compared starts: the length (at most 3) and the first bytes.
  std::vector<std::uint32_t> starts;
  starts.reserve(texts.size());
  for (std::string_view text : texts) {
    const std::size_t length = std::min<std::size_t>(text.size(), 3);
    // The length sits in the top byte so that a short text differs from a longer one with zero
    // bytes. "ab" becomes 0x02006261, its first byte lowest.
    std::uint32_t start = static_cast<std::uint32_t>(length) << 24;
    for (std::size_t i = 0; i < length; ++i) {
      start |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i])) << (8 * i);
    }
    starts.push_back(start);
  }
  std::sort(starts.begin(), starts.end());
  // Texts with the same first three bytes set the same bits, so duplicates are removed before they
  // can inflate the count that sizes the table.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // About 16 bits per raw triple keeps false candidates rare.
  std::size_t triples = 0;
  for (std::uint32_t start : starts) {
    if (start >> 24 == 3) {
      triples +=
          raw[start & 255].size() * raw[start >> 8 & 255].size() * raw[start >> 16 & 255].size();
    }
  }
  // The table gets the first power of two above 16 times the count: 1000 triples give 16000, a bit
  // width of 14 and 16384 bits. The clamp keeps it between 512 bytes and 2 MiB.
  const int bits = std::clamp(static_cast<int>(std::bit_width(triples * 16)), 12, 24);
  tripleShift_ = 32 - bits;
  triples_.assign((std::size_t{1} << bits) / 64, 0);
  auto set = [](std::vector<std::uint64_t>& v, std::uint32_t i) {
    v[i >> 6] |= std::uint64_t{1} << (i & 63);
  };
  for (std::uint32_t start : starts) {
    const std::uint32_t length = start >> 24;
    if (length == 0) {
      // An empty text sets no bit in the bitmaps, so Mask does not show it; callers have to ask
      // Everywhere().
      everywhere_ = true;
      continue;
    }
    for (std::uint8_t r0 : raw[start & 255]) {
      if (length == 1) {
        single_[r0] = true;
        // Entering every possible second byte lets the pair lookup in Mask find one-byte texts
        // too. Only the last position of a range, which has no second byte, needs single_.
        for (std::uint32_t b1 = 0; b1 < 256; ++b1) set(pairs_, r0 | b1 << 8);
        continue;
      }
      for (std::uint8_t r1 : raw[start >> 8 & 255]) {
        if (length == 2) {
          set(pairs_, r0 | r1 << 8);
          continue;
        }
        for (std::uint8_t r2 : raw[start >> 16 & 255]) {
          set(triples_, TripleSlot(r0 | r1 << 8 | static_cast<std::uint32_t>(r2) << 16));
        }
      }
    }
  }
}

std::uint64_t StartFilter::Mask(const std::uint8_t* data, std::size_t from, std::size_t n) const {
  // Positions up to n - 3 by pairs and triples; the last two see only the texts that fit.
  const std::size_t full = n >= 3 ? n - 2 : 0;
  const std::size_t count = from < full ? std::min<std::size_t>(64, full - from) : 0;
  std::uint64_t mask = 0;
  const std::uint8_t* d = data + from;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    // Four bytes are loaded for three, so at position n - 3 the load touches one slack byte; the
    // mask below discards it. The lowest byte must be the first in memory, as in the triples the
    // constructor stored.
    std::memcpy(&word, d + i, sizeof word);
    const std::uint32_t slot = TripleSlot(word & 0xFFFFFF);
    const std::uint64_t hit =
        ((pairs_[(word & 0xFFFF) >> 6] >> (word & 63)) | (triples_[slot >> 6] >> (slot & 63))) & 1;
    mask |= hit << i;
  }
  for (std::size_t p = std::max(from, full); p < n && p < from + 64; ++p) {
    const bool hit = p + 1 < n ? Bit(pairs_, data[p] | data[p + 1] << 8) : single_[data[p]];
    mask |= std::uint64_t{hit} << (p - from);
  }
  return mask;
}

}  // namespace qv
