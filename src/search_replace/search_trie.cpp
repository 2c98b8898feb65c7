#include "search_replace/search_trie.h"

#include <algorithm>
#include <string>

namespace qv {
namespace {

// The keys of one node: the sorted keys [lo, hi) share their first depth bytes.
struct Span {
  std::uint32_t lo;
  std::uint32_t hi;
  std::uint32_t depth;
};

// Drops from the sorted keys every key that a smaller entry whose text is a prefix of its text
// (or the same text) always beats: such a key can never be the first match. A long list whose
// texts begin with earlier short ones shrinks to a small trie. The kept keys on the path of
// prefixes of the current one have falling entries, so the last of them is the smallest.
void DropDominated(std::vector<SearchTrie::Key>& sorted) {
  std::vector<std::string_view> path;  // kept texts that are prefixes of the current one
  std::vector<std::uint32_t> entries;
  std::size_t kept = 0;
  for (const SearchTrie::Key& key : sorted) {
    while (!path.empty() && !key.text.starts_with(path.back())) {
      path.pop_back();
      entries.pop_back();
    }
    if (!entries.empty() && entries.back() < key.entry) continue;
    path.push_back(key.text);
    entries.push_back(key.entry);
    sorted[kept++] = key;
  }
  sorted.resize(kept);
}

// The first eight bytes of a text as a number in the same order (shorter texts padded with 0).
std::uint64_t Prefix(std::string_view text) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = prefix << 8 | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
  }
  return prefix;
}

// The keys in text order, equal texts by entry. The prefixes decide most comparisons without
// a call to compare the texts.
std::vector<SearchTrie::Key> SortKeys(const std::vector<SearchTrie::Key>& keys) {
  struct Sortable {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Sortable> order;
  order.reserve(keys.size());
  for (std::uint32_t k = 0; k < keys.size(); ++k) order.push_back({Prefix(keys[k].text), k});
  std::sort(order.begin(), order.end(), [&keys](const Sortable& a, const Sortable& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int byText = keys[a.index].text.compare(keys[b.index].text);
    return byText != 0 ? byText < 0 : keys[a.index].entry < keys[b.index].entry;
  });
  std::vector<SearchTrie::Key> sorted;
  sorted.reserve(keys.size());
  for (const Sortable& s : order) sorted.push_back(keys[s.index]);
  return sorted;
}

}  // namespace

SearchTrie::SearchTrie(const std::vector<Key>& keys) { Build(keys); }

void SearchTrie::Build(const std::vector<Key>& keys) {
  // Sorted texts put every node's keys side by side, the text ending at the node first and
  // equal texts in entry order. Copied in that order, they are read front to back below.
  std::size_t most = 1;  // nodes: at most one per text byte, and the root
  for (const Key& key : keys) most += key.text.size();
  std::vector<Key> sorted = SortKeys(keys);
  DropDominated(sorted);
  std::string bytes;
  bytes.reserve(most);
  for (Key& key : sorted) {
    const std::size_t at = bytes.size();
    bytes.append(key.text);
    key.text = std::string_view(bytes.data() + at, key.text.size());
  }
  auto text = [&sorted](std::uint32_t k) { return sorted[k].text; };

  std::vector<Span> spans{{0, static_cast<std::uint32_t>(sorted.size()), 0}};
  std::vector<std::uint32_t> own;  // the first entry ending exactly at each node
  std::vector<std::uint16_t> children;
  spans.reserve(most);
  own.reserve(most);
  children.reserve(most);
  nodes_.reserve(most);
  nodes_.assign(1, Node{});
  std::vector<std::uint8_t> labels;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Span span = spans[i];
    std::uint32_t k = span.lo;
    std::uint32_t first = kNone;
    for (; k < span.hi && text(k).size() == span.depth; ++k) {
      first = std::min(first, sorted[k].entry);
    }
    own.push_back(first);
    const std::uint32_t best = std::min(first, nodes_[i].best);
    labels.clear();
    const auto firstChild = static_cast<std::uint32_t>(nodes_.size());
    while (k < span.hi) {
      const auto c = static_cast<std::uint8_t>(text(k)[span.depth]);
      const std::uint32_t lo = k;
      while (k < span.hi && static_cast<std::uint8_t>(text(k)[span.depth]) == c) ++k;
      labels.push_back(c);
      Node child;
      child.best = best;
      nodes_.push_back(child);
      spans.push_back({lo, k, span.depth + 1});
    }
    Node& node = nodes_[i];
    node.best = best;
    node.firstChild = firstChild;
    children.push_back(static_cast<std::uint16_t>(labels.size()));
    if (labels.size() <= static_cast<std::size_t>(kSmall)) {
      node.count = static_cast<std::uint8_t>(labels.size());
      std::copy(labels.begin(), labels.end(), node.labels);
      continue;
    }
    node.count = kDense;
    const auto table = static_cast<std::uint32_t>(dense_.size() / 256);
    std::memcpy(node.labels, &table, sizeof table);
    dense_.resize(dense_.size() + 256, 0);
    for (std::size_t slot = 0; slot < labels.size(); ++slot) {
      dense_[table * 256u + labels[slot]] = static_cast<std::uint16_t>(slot + 1);
    }
  }
  // Children follow their parent, so one backward pass sees every subtree complete.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    Node& node = nodes_[i];
    for (std::uint32_t c = node.firstChild; c < node.firstChild + children[i]; ++c) {
      node.bestBelow = std::min({node.bestBelow, own[c], nodes_[c].bestBelow});
    }
  }
  BuildPairs();
}

template <class Visit>
void SearchTrie::ForEachChild(const Node& node, Visit&& visit) const {
  if (node.count != kDense) {
    for (std::uint32_t k = 0; k < node.count; ++k) visit(node.labels[k], node.firstChild + k);
    return;
  }
  for (int c = 0; c < 256; ++c) {
    const std::uint32_t child = DenseChild(node, static_cast<std::uint8_t>(c));
    if (child != kNone) visit(static_cast<std::uint8_t>(c), child);
  }
}

void SearchTrie::BuildPairs() {
  constexpr std::size_t kWorthwhile = 512;  // nodes
  if (nodes_.size() < kWorthwhile) return;
  pairs_.assign(1 << 16, kNone);
  bestOfFirst_.fill(nodes_[0].best);
  ForEachChild(nodes_[0], [&](std::uint8_t c0, std::uint32_t first) {
    bestOfFirst_[c0] = nodes_[first].best;
    ForEachChild(nodes_[first],
                 [&](std::uint8_t c1, std::uint32_t second) { pairs_[c0 << 8 | c1] = second; });
  });
}

}  // namespace qv
