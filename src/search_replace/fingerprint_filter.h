// A vector filter for a dozen search texts or so: finds the positions where one of them may
// begin, judged by its first three bytes (fewer when a text is shorter). Each text falls into
// one of eight groups, or of sixteen in two sets; for every fingerprint byte two 16-entry tables
// per set give the groups whose text has that low and that high half-byte there, looked up 32
// positions at a time with byte shuffles. A position passes when some group passes at every
// fingerprint byte. Needs AVX2, chosen when the program runs. Candidates still need the full
// comparison; positions it passes over cannot match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "search_replace/block_cursor.h"

namespace qv {

class FingerprintFilter {
 public:
  // Bytes past the end of a range that the scan reads (and ignores).
  static constexpr std::size_t kSlack = 128;
  static constexpr int kMostBytes = 3;
  static constexpr int kGroupsPerSet = 8;
  static constexpr int kMostSets = 2;

  // From the compared forms of the texts; a text byte b is compared as map[b]. None when a
  // text is empty or the processor lacks AVX2.
  static std::optional<FingerprintFilter> Make(const std::vector<std::string_view>& texts,
                                               const std::array<std::uint8_t, 256>& map);

  // Bit i: position from + i of data[0, n) passes the filter (none at n or after).
  // Requires: from < n and data[n, n + kSlack) readable.
  std::uint64_t Mask(const std::uint8_t* data, std::size_t from, std::size_t n) const;

  // Made of texts that are not empty: never every position.
  bool Everywhere() const { return false; }
  using Cursor = BlockCursor<FingerprintFilter>;

 private:
  FingerprintFilter() = default;

  // Per fingerprint byte: the groups by low half-byte, then by high half-byte, each repeated
  // for both 16-byte halves of a 32-byte shuffle.
  struct Tables {
    alignas(32) std::array<std::uint8_t, 32> low{};
    alignas(32) std::array<std::uint8_t, 32> high{};
  };
  std::array<std::array<Tables, kMostBytes>, kMostSets> tables_{};
  int bytes_ = 0;  // fingerprint bytes used, 1 to kMostBytes
  int sets_ = 1;   // group sets used: a text a group while they last
};

}  // namespace qv
