// A vector filter for a few search texts: finds the positions where one of them may begin,
// judged by its first and its last byte only, 16 positions at a time. Candidates still need
// the full comparison; positions it passes over cannot match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "search_replace/block_cursor.h"

namespace qv {

class PatternFilter {
 public:
  // Vector comparisons per 16 positions beyond which scanning costs more than it saves.
  static constexpr int kMostCompares = 40;
  // Bytes past the end of a range that the vector scan reads (and ignores).
  static constexpr std::size_t kSlack = 512;

  // From the compared forms of the texts; a text byte b is compared as map[b]. None when a
  // text is empty or longer than kSlack allows, or the texts need too many comparisons.
  static std::optional<PatternFilter> Make(const std::vector<std::string_view>& texts,
                                           const std::array<std::uint8_t, 256>& map);

  // The candidates of one range data[0, n), in increasing order: positions where some text's
  // first byte matches and its last byte too, the text fitting before n.
  // Requires: data[n, n + kSlack) readable.
  class Cursor {
   public:
    Cursor(const PatternFilter& filter, const char* data, std::size_t n)
        : filter_(filter), data_(data), n_(n) {}
    // The first candidate at or after from, or n.
    std::size_t Next(std::size_t from);

   private:
    const PatternFilter& filter_;
    const char* data_;
    std::size_t n_;
    std::size_t block_ = 0;  // start of the 16 positions that mask_ describes
    unsigned mask_ = 0;
    bool haveBlock_ = false;
  };

 private:
  struct Probe {
    std::size_t lastOffset = 0;  // of the last byte; 0 for one-byte texts
    std::size_t firstLanes = 0;  // lanes_[firstLanes, lastLanes) hold the first byte's values,
    std::size_t lastLanes = 0;   // lanes_[lastLanes, end) the last byte's
    std::size_t end = 0;
    std::array<bool, 256> isFirst{};  // raw bytes that compare as the first byte
    std::array<bool, 256> isLast{};
  };

  bool CandidateAt(const std::uint8_t* bytes, std::size_t p, std::size_t n) const;
  // Bit i: position p + i is a candidate within n.
  unsigned BlockMask(const char* data, std::size_t p, std::size_t n) const;
  template <bool kSingleLanes>
  unsigned BlockMaskOf(const char* data, std::size_t p, std::size_t n) const;
  // The scan for a single probe of single values (or of at most two values per end byte with
  // kPairs); sets the block holding the candidate.
  template <bool kPairs>
  std::size_t ScanSingle(const char* data, std::size_t from, std::size_t n, std::size_t& block,
                         unsigned& mask) const;

  std::vector<Probe> probes_;
  std::vector<std::array<std::uint8_t, 16>> lanes_;  // one raw byte value repeated
  std::array<bool, 256> anyFirst_{};
  std::size_t longestOffset_ = 0;
  bool singleLanes_ = true;  // every probe compares one first and at most one last value
  bool single_ = false;      // one probe of that kind
  bool pairs_ = false;       // else one probe of at most two values per end byte
};

// A filter for many search texts: the positions where one of them may begin, judged by its
// first three bytes (a bitmap of hashed byte triples; shorter texts exactly by a bitmap of byte
// pairs). Candidates come 64 positions at a time without a branch per position, so runs of
// rejected positions cost no mispredicted jumps. Candidates still need the full comparison.
class StartFilter {
 public:
  // Bytes past the end of a range that the scan reads (and ignores).
  static constexpr std::size_t kSlack = 64 + 4;

  StartFilter() = default;
  // From the compared forms of the texts; a text byte b is compared as map[b].
  StartFilter(const std::vector<std::string_view>& texts, const std::array<std::uint8_t, 256>& map);

  // Every position is a candidate: a text is empty.
  bool Everywhere() const { return everywhere_; }

  // Bit i: position from + i of data[0, n) may begin a text fitting before n.
  // Requires: data[n, n + kSlack) readable.
  std::uint64_t Mask(const std::uint8_t* data, std::size_t from, std::size_t n) const;

  using Cursor = BlockCursor<StartFilter>;

 private:
  static bool Bit(const std::vector<std::uint64_t>& bits, std::uint32_t i) {
    return (bits[i >> 6] >> (i & 63)) & 1;
  }
  std::uint32_t TripleSlot(std::uint32_t triple) const {
    return (triple * 0x9E3779B1u) >> tripleShift_;
  }

  // Bit b0 + 256 * b1: a text of one or two bytes matches the raw bytes b0 b1.
  std::vector<std::uint64_t> pairs_ = std::vector<std::uint64_t>((1 << 16) / 64);
  // Bit TripleSlot(b0 + 256 * b1 + 65536 * b2): a longer text may begin with b0 b1 b2.
  std::vector<std::uint64_t> triples_ = std::vector<std::uint64_t>(1);
  std::array<bool, 256> single_{};  // a text of one byte matches this raw byte
  int tripleShift_ = 32;
  bool everywhere_ = false;
};

}  // namespace qv
