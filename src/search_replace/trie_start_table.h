// The states of a search trie after the first three bytes of every position, and after the
// fourth where a longer text may still win. Bytes are looked up by their class (the bytes that
// no text holds share one, as do the raw bytes compared alike), so that the rows stay short and
// in the nearest cache: a byte pair gives a row, the row gives the state after the third byte,
// and where a longer text may still win, a row of the fourth. A pass over 64 positions fills
// their states and the mask of those where a text may begin without a branch per position; a
// candidate then enters the trie four levels down, or not at all where its first match is
// already known.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "search_replace/search_trie.h"

namespace qv {

class TrieStartTable {
 public:
  // Bytes past the end of a range that the pass reads (and ignores).
  static constexpr std::size_t kSlack = 64 + 4;
  static constexpr std::uint32_t kNone = SearchTrie::kNone;
  // Bytes of the rows of each byte beyond which the table would no longer stay in the caches:
  // past them no table is made, or for the fourth byte the trie takes over after the third.
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;

  // From a trie over the compared forms of texts; a raw byte b is compared as map[b]. None when
  // a text is empty (it matches everywhere) or the first levels need more than kMostBytes.
  static std::optional<TrieStartTable> Make(const SearchTrie& trie,
                                            const std::vector<std::string_view>& texts,
                                            const std::array<std::uint8_t, 256>& map);

  // Bit i: position from + i of data[0, n) may begin a text fitting before n; states[i] is
  // its state. Requires: from < n, data[n, n + kSlack) readable.
  std::uint64_t Fill(const std::uint8_t* data, std::size_t from, std::size_t n,
                     std::uint32_t* states) const;

  // The first entry of the trie the table was made from matching text[0, n), the range from a
  // position of the given state on.
  template <bool kMapped>
  std::uint32_t First(const SearchTrie& trie, std::uint32_t state, const std::uint8_t* text,
                      std::size_t n, const std::uint8_t* map) const {
    if (state >= kKnown) return Entry(state);
    // Only a position with four bytes left has a state that goes on in the trie.
    if (state >= kDeep) return trie.FirstFrom<kMapped>(state - kDeep, text + 3, n - 3, map);
    return trie.FirstFrom<kMapped>(state, text + 4, n - 4, map);
  }

  // Whether a state names its first entry (not kNone), which Entry() and Length() then give.
  static bool Settles(std::uint32_t state) { return state >= kKnown && state != kNone; }
  // The first entry of a state at or above kKnown, or kNone.
  static std::uint32_t Entry(std::uint32_t known) {
    return known == kNone ? kNone : known & kEntryMask;
  }
  // The length of the entry's text. Requires: Settles(state).
  static std::uint32_t Length(std::uint32_t state) {
    return state >> kLengthShift & kMostKnownLength;
  }

  // The positions of one range with their states, 64 at a time.
  class Cursor {
   public:
    Cursor(const TrieStartTable& table, const char* data, std::size_t n)
        : table_(table), data_(reinterpret_cast<const std::uint8_t*>(data)), n_(n) {}

    // The first candidate at or after from, or n.
    std::size_t Next(std::size_t from) {
      if (from - block_ < 64) {
        const std::uint64_t rest = mask_ & (~std::uint64_t{0} << (from - block_));
        if (rest != 0) return block_ + static_cast<std::size_t>(__builtin_ctzll(rest));
        from = block_ + 64;
      }
      for (; from < n_; from += 64) {
        block_ = from;
        mask_ = table_.Fill(data_, from, n_, states_.data());
        if (mask_ != 0) return from + static_cast<std::size_t>(__builtin_ctzll(mask_));
      }
      return n_;
    }
    // Whether p lies in the 64 positions whose states are at hand.
    bool Holds(std::size_t p) const { return p - block_ < 64; }
    // Requires: Holds(p).
    std::uint32_t State(std::size_t p) const { return states_[p - block_]; }

   private:
    const TrieStartTable& table_;
    const std::uint8_t* data_;
    std::size_t n_;
    std::size_t block_ = static_cast<std::size_t>(-1) / 2;  // no block yet
    std::uint64_t mask_ = 0;
    std::array<std::uint32_t, 64> states_;  // filled before use, for the positions in range
  };

 private:
  // A state at or above kKnown holds the first entry itself (with its text's length above
  // kLengthShift, plus kKnown), kNone holding none;
  // from kDeep, the trie node after the third byte (plus kDeep), from which the walk goes on;
  // below, the node after the fourth byte. In the rows of the third byte a state below kDeep
  // is instead the row of the fourth byte in fourths_, whose states are known entries or nodes.
  static constexpr std::uint32_t kKnown = 0x80000000u;
  static constexpr std::uint32_t kDeep = 0x40000000u;
  static constexpr int kLengthShift = 24;
  static constexpr std::uint32_t kEntryMask = (std::uint32_t{1} << kLengthShift) - 1;
  static constexpr std::uint32_t kMostKnownLength = (kDeep >> kLengthShift) - 1;
  // Bit i: states[i] is not kNone, for i below count. Reads 64 states.
  static std::uint64_t KnownStates(const std::uint32_t* states, std::size_t count);

  std::array<std::uint16_t, 256> classes_{};  // of each raw byte; 0: in no text
  std::uint32_t classCount_ = 1;
  std::array<std::uint32_t, 256> firstEnds_{};  // state when the range ends after raw b0
  // Row of the raw bytes b0 b1 (at b0 + 256 * b1): where it starts in thirds_. Indexed by the
  // raw pair, as a pass then looks up one class per position instead of three.
  std::vector<std::uint32_t> pairRows_;
  // Rows of classCount_ + 1 states: after the class of the third byte, and last the state when
  // the range ends after the pair.
  std::vector<std::uint32_t> thirds_;
  // Likewise after the fourth byte; the first row, never a third byte's state, stands for none.
  std::vector<std::uint32_t> fourths_;
};

}  // namespace qv
