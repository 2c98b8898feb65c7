#include "search_replace/trie_start_table.h"

#include <algorithm>
#include <cstring>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {
namespace {

constexpr std::uint32_t kRoot = 0;

}  // namespace

std::optional<TrieStartTable> TrieStartTable::Make(const SearchTrie& trie,
                                                   const std::vector<std::string_view>& texts,
                                                   const std::array<std::uint8_t, 256>& map) {
  if (trie.BestAt(kRoot) != kNone || trie.NodeCount() >= kDeep) return std::nullopt;
  if (texts.size() > kEntryMask) return std::nullopt;
  for (std::string_view text : texts) {
    if (text.size() > kMostKnownLength) return std::nullopt;
  }
  // A known state holds its entry's length too, so that the walk over a line learns where a
  // hit ends without looking up the entry.
  auto known = [&texts](std::uint32_t entry) {
    if (entry == kNone) return kNone;
    return kKnown | static_cast<std::uint32_t>(texts[entry].size()) << kLengthShift | entry;
  };
  TrieStartTable table;
  // The compared bytes some text holds, each a class with the raw bytes compared as it.
  std::array<std::uint16_t, 256> classOf{};
  std::vector<std::uint8_t> compared{0};  // of each class; class 0 stands for no text byte
  for (std::string_view text : texts) {
    for (char c : text) {
      const auto b = static_cast<std::uint8_t>(c);
      if (classOf[b] != 0) continue;
      classOf[b] = static_cast<std::uint16_t>(compared.size());
      compared.push_back(b);
    }
  }
  for (int b = 0; b < 256; ++b) table.classes_[b] = classOf[map[b]];
  const auto count = static_cast<std::uint32_t>(compared.size());
  table.classCount_ = count;
  const std::size_t rowSize = count + 1;
  const std::size_t mostRows = kMostBytes / (rowSize * sizeof(std::uint32_t));

  // Appends the row of a node: after a class the node has a child for, the state next(child),
  // after any other and where the range ends, end. The row of kNone holds end alone.
  std::map<std::uint32_t, std::uint32_t> fourthRows;
  table.fourths_.assign(rowSize, kNone);
  auto fillRow = [&](std::vector<std::uint32_t>& rows, std::uint32_t node, std::uint32_t end,
                     auto&& next) {
    const auto at = static_cast<std::uint32_t>(rows.size());
    rows.resize(rows.size() + rowSize, end);
    for (std::uint32_t c = 1; c < count; ++c) {
      const std::uint32_t child = node == kNone ? kNone : trie.Step(node, compared[c]);
      if (child != kNone) rows[at + c] = next(child);
    }
    return at;
  };
  // The state after the third byte at a node that a longer text may still beat.
  auto afterThird = [&](std::uint32_t node) {
    if (trie.Settled(node)) return known(trie.BestAt(node));
    const auto found = fourthRows.find(node);
    if (found != fourthRows.end()) return found->second;
    if (table.fourths_.size() / rowSize >= mostRows) return kDeep + node;
    const std::uint32_t at =
        fillRow(table.fourths_, node, known(trie.BestAt(node)), [&](std::uint32_t child) {
          return trie.Settled(child) ? known(trie.BestAt(child)) : child;
        });
    fourthRows.emplace(node, at);
    return at;
  };
  // Rows of the pairs: one per node two levels down that a longer text may beat, one per known
  // state for the others.
  std::map<std::uint32_t, std::uint32_t> settledRows;
  std::map<std::uint32_t, std::uint32_t> nodeRows;
  auto settledRow = [&](std::uint32_t state) {
    const auto found = settledRows.find(state);
    if (found != settledRows.end()) return found->second;
    const std::uint32_t at = fillRow(table.thirds_, kNone, state, afterThird);
    settledRows.emplace(state, at);
    return at;
  };
  auto pairRow = [&](std::uint32_t node) {
    if (trie.Settled(node)) return settledRow(known(trie.BestAt(node)));
    const auto found = nodeRows.find(node);
    if (found != nodeRows.end()) return found->second;
    const std::uint32_t at = fillRow(table.thirds_, node, known(trie.BestAt(node)), afterThird);
    nodeRows.emplace(node, at);
    return at;
  };
  // The rows of the class pairs, then spread over the raw pairs.
  std::vector<std::uint32_t> classPairs(std::size_t{count} * count, settledRow(kNone));
  for (std::uint32_t c0 = 1; c0 < count; ++c0) {
    const std::uint32_t first = trie.Step(kRoot, compared[c0]);
    if (first == kNone) continue;
    for (std::uint32_t c1 = 0; c1 < count; ++c1) {
      const std::uint32_t second = c1 == 0 ? kNone : trie.Step(first, compared[c1]);
      classPairs[c0 * count + c1] =
          second == kNone ? settledRow(known(trie.BestAt(first))) : pairRow(second);
      if (table.thirds_.size() / rowSize > mostRows) return std::nullopt;
    }
  }
  table.pairRows_.resize(std::size_t{1} << 16);
  for (std::uint32_t b1 = 0; b1 < 256; ++b1) {
    for (std::uint32_t b0 = 0; b0 < 256; ++b0) {
      table.pairRows_[b0 | b1 << 8] = classPairs[table.classes_[b0] * count + table.classes_[b1]];
    }
  }
  table.firstEnds_.fill(kNone);
  for (int b = 0; b < 256; ++b) {
    const std::uint32_t first =
        table.classes_[b] == 0 ? kNone : trie.Step(kRoot, compared[table.classes_[b]]);
    if (first != kNone) table.firstEnds_[b] = known(trie.BestAt(first));
  }
  return table;
}

std::uint64_t TrieStartTable::Fill(const std::uint8_t* data, std::size_t from, std::size_t n,
                                   std::uint32_t* states) const {
  // Positions up to n - 4 by their four bytes; the last three by what is left of the range.
  const std::size_t full = n >= 4 ? n - 3 : 0;
  const std::size_t count = from < full ? std::min<std::size_t>(64, full - from) : 0;
  const std::uint8_t* d = data + from;
  std::uint64_t goesOn = 0;  // bit i: states[i] is a row of the fourth byte
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, d + i, sizeof word);
    const std::uint32_t third = thirds_[pairRows_[word & 0xFFFF] + classes_[word >> 16 & 0xFF]];
    states[i] = third;
    goesOn |= std::uint64_t{third < kDeep} << i;
  }
  // Few positions need the fourth byte (about one in eight in text): they are found by their
  // bits rather than looked up with the others, and no branch waits for a third state.
  for (; goesOn != 0; goesOn &= goesOn - 1) {
    const auto i = static_cast<std::size_t>(__builtin_ctzll(goesOn));
    states[i] = fourths_[states[i] + classes_[d[i + 3]]];
  }
  const std::size_t end = std::min(n, from + 64);
  for (std::size_t p = std::max(from, full); p < end; ++p) {
    std::uint32_t state = firstEnds_[data[p]];
    if (p + 1 < n) {
      const std::uint32_t row = pairRows_[data[p] | data[p + 1] << 8];
      state = thirds_[row + (p + 2 < n ? classes_[data[p + 2]] : classCount_)];
      if (state < kDeep) state = fourths_[state + classCount_];
    }
    states[p - from] = state;
  }
  return KnownStates(states, end - from);
}

std::uint64_t TrieStartTable::KnownStates(const std::uint32_t* states, std::size_t count) {
  std::uint64_t none = 0;  // bit i: states[i] is kNone
#if defined(__SSE2__)
  const __m128i noneState = _mm_set1_epi32(-1);
  const auto* lanes = reinterpret_cast<const __m128i*>(states);
  for (std::size_t i = 0; i < 16; i += 4) {
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(lanes + i), noneState),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(lanes + i + 1), noneState));
    const __m128i high =
        _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(lanes + i + 2), noneState),
                        _mm_cmpeq_epi32(_mm_loadu_si128(lanes + i + 3), noneState));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    none |= std::uint64_t{bits} << (4 * i);
  }
#else
  for (std::size_t i = 0; i < 64; ++i) none |= std::uint64_t{states[i] == kNone} << i;
#endif
  const std::uint64_t inRange = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return ~none & inRange;
}

}  // namespace qv
