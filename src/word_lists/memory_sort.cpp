#include "word_lists/memory_sort.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {
namespace {

constexpr int kTapes = 8;
// Lines looked at before deciding whether grouping equal lines pays.
constexpr std::uint64_t kGroupingSample = 1 << 16;

// A distinct line (or every line, when lines are not grouped): where it lies in the text, its
// ordering prefix, and its identity in order of first appearance.
struct Item {
  std::uint64_t prefix;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t id;
};

// counts and lineItems are empty when every line is its own item.
struct Catalogue {
  std::vector<Item> items;
  std::vector<std::uint32_t> counts;     // lines per item id
  std::vector<std::uint32_t> lineItems;  // item id per line, in file order
};

std::string_view TextPart(std::string_view text) {
  const std::size_t end = text.find('\x1a');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// Calls add(offset, length) for every line by the text rules until add returns false.
template <class Add>
void ForEachLine(std::string_view text, Add&& add) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* cr = std::memchr(text.data() + pos, '\r', text.size() - pos);
    if (cr == nullptr) {
      add(pos, text.size() - pos);
      return;
    }
    const std::size_t end = static_cast<const char*>(cr) - text.data();
    if (!add(pos, end - pos)) return;
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::uint64_t HashBytes(const char* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
  }
  std::uint64_t v = 0;
  std::memcpy(&v, p, n);
  h = (h ^ v) * 0x94D049BB133111EBull;
  return h ^ (h >> 32);
}

// Groups equal lines through a hash table. Gives up (false) when most lines are distinct, where
// sorting the lines themselves is cheaper.
class LineGrouper {
 public:
  LineGrouper(std::string_view text, const LineOrder& order, bool keepLineItems)
      : text_(text), order_(order), keepLineItems_(keepLineItems), slots_(1 << 12, 0) {}

  bool Group(Catalogue& catalogue, std::uint64_t linesAtMost) {
    if (keepLineItems_) catalogue.lineItems.reserve(linesAtMost);
    std::uint64_t seen = 0;
    bool worthIt = true;
    ForEachLine(text_, [&](std::size_t offset, std::size_t length) {
      const std::uint32_t id = Find(catalogue, offset, length);
      ++catalogue.counts[id];
      if (keepLineItems_) catalogue.lineItems.push_back(id);
      if (++seen % kGroupingSample == 0 && catalogue.items.size() * 2 > seen) worthIt = false;
      return worthIt;
    });
    return worthIt;
  }

 private:
  std::uint32_t Find(Catalogue& catalogue, std::size_t offset, std::size_t length) {
    const char* bytes = text_.data() + offset;
    const std::uint64_t hash = HashBytes(bytes, length);
    std::size_t slot = hash & (slots_.size() - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
      const Item& item = catalogue.items[slots_[slot] - 1];
      if (hashes_[item.id] == hash && item.length == length &&
          std::memcmp(text_.data() + item.offset, bytes, length) == 0) {
        return item.id;
      }
    }
    const auto id = static_cast<std::uint32_t>(catalogue.items.size());
    catalogue.items.push_back({order_.Prefix(text_.substr(offset, length)),
                               static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(length), id});
    catalogue.counts.push_back(0);
    hashes_.push_back(hash);
    slots_[slot] = id + 1;
    if (catalogue.items.size() * 2 > slots_.size()) Grow();
    return id;
  }

  void Grow() {
    std::vector<std::uint32_t> bigger(slots_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint32_t id = 0; id < hashes_.size(); ++id) {
      std::size_t slot = hashes_[id] & mask;
      while (bigger[slot] != 0) slot = (slot + 1) & mask;
      bigger[slot] = id + 1;
    }
    slots_.swap(bigger);
  }

  std::string_view text_;
  const LineOrder& order_;
  bool keepLineItems_;
  std::vector<std::uint32_t> slots_;  // item id + 1, 0 for a free slot
  std::vector<std::uint64_t> hashes_;
};

Catalogue CatalogueLines(std::string_view text, const LineOrder& order) {
  const std::uint64_t linesAtMost = CountLinesAtMost(text);
  {
    Catalogue grouped;
    if (LineGrouper(text, order, order.mode() == 0).Group(grouped, linesAtMost)) return grouped;
  }
  Catalogue plain;
  plain.items.reserve(linesAtMost);
  ForEachLine(text, [&](std::size_t offset, std::size_t length) {
    const auto id = static_cast<std::uint32_t>(plain.items.size());
    plain.items.push_back({order.Prefix(text.substr(offset, length)),
                           static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length),
                           id});
    return true;
  });
  return plain;
}

class ItemOrder {
 public:
  ItemOrder(std::string_view text, const LineOrder& order) : text_(text), order_(order) {}

  int Compare(const Item& a, const Item& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    const std::size_t from = std::min<std::size_t>({8, a.length, b.length});
    return order_.CompareFrom(View(a), View(b), from);
  }
  bool operator()(const Item& a, const Item& b) const { return Compare(a, b) < 0; }
  std::string_view View(const Item& item) const { return text_.substr(item.offset, item.length); }

 private:
  std::string_view text_;
  const LineOrder& order_;
};

// Whether every two lines that compare equal are the same bytes, so that their order cannot
// be seen. Requires: items sorted.
bool TiesInvisible(const std::vector<Item>& items, const ItemOrder& order) {
  for (std::size_t p = 1; p < items.size(); ++p) {
    if (order.Compare(items[p - 1], items[p]) == 0 &&
        order.View(items[p - 1]) != order.View(items[p])) {
      return false;
    }
  }
  return true;
}

void WriteItems(const Catalogue& catalogue, const ItemOrder& order, ByteWriter& out) {
  for (const Item& item : catalogue.items) {
    const std::string_view line = order.View(item);
    const std::uint32_t repeat = catalogue.counts.empty() ? 1 : catalogue.counts[item.id];
    for (std::uint32_t r = 0; r < repeat; ++r) out.WriteLine(line);
  }
}

// Elements in file order: the rank of the line's key and the sorted position of its item.
std::vector<std::uint64_t> RankedElements(Catalogue& catalogue, const ItemOrder& order) {
  const auto& items = catalogue.items;
  std::vector<std::uint64_t> codes(items.size());
  std::uint64_t rank = 0;
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (p > 0 && order.Compare(items[p - 1], items[p]) != 0) ++rank;
    codes[items[p].id] = rank << 32 | p;
  }
  if (catalogue.lineItems.empty()) return codes;
  std::vector<std::uint64_t> elements(catalogue.lineItems.size());
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = codes[catalogue.lineItems[i]];
  return elements;
}

void WriteBySimulation(Catalogue& catalogue, const ItemOrder& order, ByteWriter& out) {
  std::vector<std::uint64_t> elements = RankedElements(catalogue, order);
  std::vector<std::uint32_t>().swap(catalogue.lineItems);
  std::vector<std::uint32_t>().swap(catalogue.counts);
  std::vector<std::uint64_t> scratch;
  SimulateTapeMerge(elements, scratch);
  for (const std::uint64_t e : elements) out.WriteLine(order.View(catalogue.items[e & 0xFFFFFFFF]));
}

std::uint32_t Rank(std::uint64_t element) { return static_cast<std::uint32_t>(element >> 32); }

// Deals the runs to the tapes in turn; begin[k] .. begin[k + 1] is tape k in scratch.
std::array<std::size_t, kTapes + 1> Distribute(const std::vector<std::uint64_t>& elements,
                                               std::vector<std::uint64_t>& scratch) {
  std::array<std::size_t, kTapes + 1> begin{};
  int tape = 0;
  std::uint32_t previous = 0;  // the empty line: nothing is smaller
  for (const std::uint64_t e : elements) {
    if (Rank(e) < previous) tape = (tape + 1) % kTapes;
    previous = Rank(e);
    ++begin[tape + 1];
  }
  for (int k = 0; k < kTapes; ++k) begin[k + 1] += begin[k];
  std::array<std::size_t, kTapes> put{};
  std::copy(begin.begin(), begin.end() - 1, put.begin());
  tape = 0;
  previous = 0;
  for (const std::uint64_t e : elements) {
    if (Rank(e) < previous) tape = (tape + 1) % kTapes;
    previous = Rank(e);
    scratch[put[tape]++] = e;
  }
  return begin;
}

// One merge: cycles of one run from every tape that still has lines; the smallest head wins,
// ties going to the lowest tape. Returns the number of runs written.
int MergeTapes(const std::vector<std::uint64_t>& scratch,
               const std::array<std::size_t, kTapes + 1>& begin,
               std::vector<std::uint64_t>& elements) {
  std::array<std::size_t, kTapes> pos{};
  std::array<bool, kTapes> inRun{};
  std::array<bool, kTapes> hasLines{};
  for (int k = 0; k < kTapes; ++k) {
    pos[k] = begin[k];
    inRun[k] = hasLines[k] = begin[k] < begin[k + 1];
  }
  int runs = 0;
  bool cycleEnded = false;
  std::size_t out = 0;
  for (;;) {
    int chosen = -1;
    std::uint32_t best = 0;
    for (int k = 0; k < kTapes; ++k) {
      if (inRun[k] && (chosen < 0 || best > Rank(scratch[pos[k]]))) {
        chosen = k;
        best = Rank(scratch[pos[k]]);
      }
    }
    if (chosen < 0) {
      if (cycleEnded) return runs;
      inRun = hasLines;
      cycleEnded = true;
      ++runs;
      continue;
    }
    cycleEnded = false;
    elements[out++] = scratch[pos[chosen]++];
    if (pos[chosen] == begin[chosen + 1]) {
      inRun[chosen] = hasLines[chosen] = false;
    } else if (Rank(scratch[pos[chosen]]) < best) {
      inRun[chosen] = false;
    }
  }
}

}  // namespace

std::uint64_t CountLinesAtMost(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\r')) + 1;
}

void SimulateTapeMerge(std::vector<std::uint64_t>& elements, std::vector<std::uint64_t>& scratch) {
  scratch.resize(elements.size());
  for (;;) {
    const auto begin = Distribute(elements, scratch);
    if (MergeTapes(scratch, begin, elements) == 1) return;
  }
}

void SortLinesInMemory(std::string_view text, const LineOrder& order, ByteWriter& out) {
  text = TextPart(text);
  if (!order.Orders()) {
    ForEachLine(text, [&](std::size_t offset, std::size_t length) {
      out.WriteLine(text.substr(offset, length));
      return true;
    });
    return;
  }
  Catalogue catalogue = CatalogueLines(text, order);
  const ItemOrder itemOrder(text, order);
  std::sort(catalogue.items.begin(), catalogue.items.end(), itemOrder);
  if (order.mode() == 1 || TiesInvisible(catalogue.items, itemOrder)) {
    WriteItems(catalogue, itemOrder, out);
  } else {
    WriteBySimulation(catalogue, itemOrder, out);
  }
}

}  // namespace qv
