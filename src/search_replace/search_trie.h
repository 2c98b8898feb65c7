// A trie over the compared form of search texts that finds, at a text position, the first entry
// in list order whose text begins there, in at most as many steps as the longest text has bytes
// and independent of the number of entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

class SearchTrie {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  struct Key {
    std::string_view text;
    std::uint32_t entry;  // list order: the smaller entry wins
  };

  // Requires: keys in ascending entry order. The texts need not outlive the trie.
  explicit SearchTrie(const std::vector<Key>& keys);
  SearchTrie() : SearchTrie(std::vector<Key>{}) {}

  // The smallest entry whose text is a prefix of text[0, n), or kNone. With kMapped every text
  // byte is compared through map first.
  template <bool kMapped>
  std::uint32_t First(const std::uint8_t* text, std::size_t n, const std::uint8_t* map) const {
    if (pairs_.empty() || n < 2) return WalkFrom<kMapped>(0, text, n, map);
    // The first two levels in one step.
    const std::uint8_t c0 = kMapped ? map[text[0]] : text[0];
    const std::uint8_t c1 = kMapped ? map[text[1]] : text[1];
    const std::uint32_t node = pairs_[c0 << 8 | c1];
    if (node == kNone) return bestOfFirst_[c0];
    return WalkFrom<kMapped>(node, text + 2, n - 2, map);
  }

  // The nodes one by one, for tables built over the first levels; the root is node 0.
  // The node reached from node by the compared byte c, or kNone.
  std::uint32_t Step(std::uint32_t node, std::uint8_t c) const { return Child(nodes_[node], c); }
  // The smallest entry whose text ends at the node or on the way to it, or kNone.
  std::uint32_t BestAt(std::uint32_t node) const { return nodes_[node].best; }
  // Whether no text ending below the node can beat BestAt(node).
  bool Settled(std::uint32_t node) const { return nodes_[node].bestBelow >= nodes_[node].best; }
  std::size_t NodeCount() const { return nodes_.size(); }
  // The smallest entry on the way from node along text[0, n), counting the texts ending at or
  // above the node.
  template <bool kMapped>
  std::uint32_t FirstFrom(std::uint32_t node, const std::uint8_t* text, std::size_t n,
                          const std::uint8_t* map) const {
    return WalkFrom<kMapped>(node, text, n, map);
  }

 private:
  static constexpr int kSmall = 16;            // up to this many children are found by comparison
  static constexpr std::uint8_t kDense = 255;  // count of a node whose children use a table

  struct Node {
    std::uint8_t labels[kSmall];   // sorted; a dense node keeps its table number in the first four
    std::uint32_t firstChild = 0;  // children are stored together, in label order
    std::uint32_t best = kNone;    // first entry among the texts ending here or above
    std::uint32_t bestBelow = kNone;  // first entry among the texts ending below
    std::uint8_t count = 0;           // children, or kDense
  };

  std::uint32_t Child(const Node& node, std::uint8_t c) const {
    if (node.count == kDense) return DenseChild(node, c);
#if defined(__SSE2__)
    const __m128i labels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(node.labels));
    const __m128i hit = _mm_cmpeq_epi8(labels, _mm_set1_epi8(static_cast<char>(c)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) & ((1u << node.count) - 1u);
    return mask == 0 ? kNone : node.firstChild + static_cast<std::uint32_t>(__builtin_ctz(mask));
#else
    for (std::uint32_t k = 0; k < node.count; ++k) {
      if (node.labels[k] == c) return node.firstChild + k;
    }
    return kNone;
#endif
  }
  // The smallest entry on the way from node along text[0, n).
  template <bool kMapped>
  std::uint32_t WalkFrom(std::uint32_t start, const std::uint8_t* text, std::size_t n,
                         const std::uint8_t* map) const {
    const Node* node = &nodes_[start];
    std::uint32_t best = node->best;
    for (std::size_t i = 0; i < n && node->bestBelow < best; ++i) {
      const std::uint8_t c = kMapped ? map[text[i]] : text[i];
      const std::uint32_t child = Child(*node, c);
      if (child == kNone) break;
      node = &nodes_[child];
      best = node->best;
    }
    return best;
  }

  std::uint32_t DenseChild(const Node& node, std::uint8_t c) const {
    std::uint32_t table;
    std::memcpy(&table, node.labels, sizeof table);
    const std::uint16_t slot = dense_[table * 256u + c];
    return slot == 0 ? kNone : node.firstChild + slot - 1u;
  }
  void Build(const std::vector<Key>& keys);
  // The table of the first two levels, for tries large enough to gain from it.
  void BuildPairs();
  template <class Visit>
  void ForEachChild(const Node& node, Visit&& visit) const;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> pairs_;              // node of each two-byte start, or kNone
  std::array<std::uint32_t, 256> bestOfFirst_{};  // the smallest entry of at most one byte
  std::vector<std::uint16_t> dense_;              // 256 per dense node: child offset + 1, or 0
};

}  // namespace qv
