#include "word_lists/memory_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "word_lists/line_block.h"
#include "word_lists/tape_merge.h"

namespace qv {
namespace {

// Grouping equal lines pays unless most lines are distinct. Beyond nearly all distinct, the
// share is judged only after enough lines, since a large vocabulary looks new at first; it is
// checked every so often.
constexpr std::uint64_t kGroupingJudged = 1 << 20;
constexpr std::uint64_t kGroupingCheck = 1 << 16;

// How a sorted item relates to the one before it.
constexpr std::uint32_t kDiffers = 0;
constexpr std::uint32_t kEqualKey = 1;   // compares equal, the bytes may differ
constexpr std::uint32_t kSameBytes = 2;  // the same line

// A distinct line (or every line, when lines are not grouped): where it lies in the text, the
// ordering prefix at the sort's current depth, its identity in order of first appearance, and
// after sorting how it relates to the item before it.
struct Item {
  std::uint64_t prefix;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t id;
  std::uint32_t tie;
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
    // Short lines are common (word lists): look at a few bytes before calling memchr.
    std::size_t end = pos;
    const std::size_t near = std::min(text.size(), pos + 16);
    while (end < near && text[end] != '\r') ++end;
    if (end == near && end < text.size()) {
      const void* cr = std::memchr(text.data() + end, '\r', text.size() - end);
      end = cr == nullptr ? text.size() : static_cast<const char*>(cr) - text.data();
    }
    if (end == text.size()) {
      add(pos, text.size() - pos);
      return;
    }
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
  h ^= v;
  h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
  h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Groups equal lines through a hash table. A slot holds a line's first 8 bytes and its count,
// so that short lines are found and counted without leaving the table; the rest is compared
// against a compact copy of the distinct lines, which stays in cache where the text would not.
// Gives up (false) when most lines are distinct, the copy grows large or the limit is reached:
// sorting the lines themselves is cheaper then.
class LineGrouper {
 public:
  LineGrouper(std::string_view text, const LineOrder& order, bool keepLineItems,
              std::uint64_t limit)
      : text_(text), order_(order), keepLineItems_(keepLineItems), limit_(limit), slots_(1 << 12) {}

  bool Group(Catalogue& catalogue, std::uint64_t linesAtMost) {
    if (keepLineItems_) catalogue.lineItems.reserve(linesAtMost);
    std::uint64_t seen = 0;
    bool worthIt = true;
    // Lines wait a few steps after their slot is prefetched, hiding the table's latency.
    std::array<Pending, kAhead> pending;
    ForEachLine(text_, [&](std::size_t offset, std::size_t length) {
      Pending& next = pending[seen % kAhead];
      if (seen >= kAhead) Count(catalogue, next);
      next = {offset, length, HashBytes(text_.data() + offset, length)};
      __builtin_prefetch(&slots_[next.hash & (slots_.size() - 1)]);
      if (++seen % kGroupingCheck == 0) worthIt = WorthIt(catalogue, seen);
      return worthIt;
    });
    for (std::uint64_t i = seen > kAhead ? seen - kAhead : 0; worthIt && i < seen; ++i) {
      Count(catalogue, pending[i % kAhead]);
    }
    if (!worthIt || Bytes(catalogue) > limit_) return false;
    catalogue.counts.resize(catalogue.items.size());
    for (const Slot& slot : slots_) {
      if (slot.id != 0) catalogue.counts[slot.id - 1] = slot.count;
    }
    return true;
  }

 private:
  static constexpr std::size_t kAhead = 8;
  struct Pending {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint64_t hash = 0;
  };

  struct Slot {
    std::uint64_t head = 0;  // the first 8 bytes, zero-padded
    std::uint32_t length = 0;
    std::uint32_t id = 0;  // item id + 1; 0 when free
    std::uint32_t count = 0;
  };

  void Count(Catalogue& catalogue, const Pending& line) {
    Slot& slot = Find(catalogue, line.offset, line.length, line.hash);
    ++slot.count;
    if (keepLineItems_) catalogue.lineItems.push_back(slot.id - 1);
  }

  bool WorthIt(const Catalogue& catalogue, std::uint64_t seen) const {
    if (keys_.size() > text_.size() / 4 + kGroupingCheck) return false;
    if (Bytes(catalogue) > limit_) return false;
    // Nearly all distinct is plain soon; a large vocabulary shows its repeats later.
    if (catalogue.items.size() * 10 > seen * 9) return false;
    return seen < kGroupingJudged || catalogue.items.size() * 2 <= seen;
  }

  std::uint64_t Bytes(const Catalogue& catalogue) const {
    return catalogue.items.capacity() * (sizeof(Item) + 4) + catalogue.lineItems.capacity() * 4 +
           slots_.size() * sizeof(Slot) + keyOffsets_.capacity() * sizeof(std::size_t) +
           keys_.capacity();
  }

  static std::uint64_t Head(std::string_view line) {
    std::uint64_t head = 0;
    std::memcpy(&head, line.data(), std::min<std::size_t>(line.size(), 8));
    return head;
  }

  Slot& Find(Catalogue& catalogue, std::size_t offset, std::size_t length, std::uint64_t hash) {
    const std::string_view line = text_.substr(offset, length);
    const std::uint64_t head = Head(line);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot].id != 0; slot = (slot + 1) & mask) {
      Slot& s = slots_[slot];
      if (s.head != head || s.length != length) continue;
      if (length <= 8 || KeyBytes(s.id - 1).substr(8) == line.substr(8)) return s;
    }
    const auto id = static_cast<std::uint32_t>(catalogue.items.size());
    catalogue.items.push_back({order_.Prefix(line), static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(length), id, 0});
    keyOffsets_.push_back(keys_.size());
    keys_.append(line);
    slots_[slot] = {head, static_cast<std::uint32_t>(length), id + 1, 0};
    if (catalogue.items.size() * 4 <= slots_.size() * 3) return slots_[slot];
    Grow();
    return *FindSlot(id);
  }

  std::string_view KeyBytes(std::uint32_t id) const {
    const std::size_t end = id + 1 < keyOffsets_.size() ? keyOffsets_[id + 1] : keys_.size();
    return std::string_view(keys_).substr(keyOffsets_[id], end - keyOffsets_[id]);
  }

  std::size_t HomeSlot(std::uint32_t id, std::size_t mask) const {
    const std::string_view key = KeyBytes(id);
    return HashBytes(key.data(), key.size()) & mask;
  }

  Slot* FindSlot(std::uint32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = HomeSlot(id, mask);
    while (slots_[slot].id != id + 1) slot = (slot + 1) & mask;
    return &slots_[slot];
  }

  void Grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& s : slots_) {
      if (s.id == 0) continue;
      std::size_t slot = HomeSlot(s.id - 1, mask);
      while (bigger[slot].id != 0) slot = (slot + 1) & mask;
      bigger[slot] = s;
    }
    slots_.swap(bigger);
  }

  std::string_view text_;
  const LineOrder& order_;
  bool keepLineItems_;
  std::uint64_t limit_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> keyOffsets_;  // where each item's bytes start in keys_
  std::string keys_;                     // the distinct lines, one after the other
};

// The lines grouped or one by one, or nullopt when neither fits the limit.
std::optional<Catalogue> CatalogueLines(std::string_view text, const LineOrder& order,
                                        LineGrouping grouping, std::uint64_t limit) {
  const bool keepLineItems = order.mode() == 0;
  if (grouping == LineGrouping::kTried) {
    Catalogue grouped;
    LineGrouper grouper(text, order, keepLineItems, limit);
    if (grouper.Group(grouped, keepLineItems ? CountLinesAtMost(text) : 0)) return grouped;
  }
  const std::uint64_t linesAtMost = CountLinesAtMost(text);
  if (sizeof(Item) * linesAtMost > limit) return std::nullopt;
  Catalogue plain;
  plain.items.reserve(linesAtMost);
  ForEachLine(text, [&](std::size_t offset, std::size_t length) {
    const auto id = static_cast<std::uint32_t>(plain.items.size());
    plain.items.push_back({order.Prefix(text.substr(offset, length)),
                           static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length),
                           id, 0});
    return true;
  });
  return plain;
}

std::string_view View(std::string_view text, const Item& item) {
  return text.substr(item.offset, item.length);
}

// An in-place radix sort on the prefix byte at shift, then on the following bytes; small ranges
// go to a comparison sort.
void SortByPrefix(Item* first, Item* last, int shift) {
  constexpr std::ptrdiff_t kSmall = 64;
  if (last - first <= kSmall || shift < 0) {
    std::sort(first, last, [](const Item& a, const Item& b) { return a.prefix < b.prefix; });
    return;
  }
  std::array<std::size_t, 256> count{};
  for (const Item* i = first; i != last; ++i) ++count[(i->prefix >> shift) & 0xFF];
  std::array<Item*, 256> next{};
  std::array<Item*, 256> end{};
  Item* start = first;
  for (int b = 0; b < 256; ++b) {
    next[b] = start;
    start += count[b];
    end[b] = start;
  }
  for (int b = 0; b < 256; ++b) {
    while (next[b] != end[b]) {
      const int target = static_cast<int>((next[b]->prefix >> shift) & 0xFF);
      if (target == b) {
        ++next[b];
      } else {
        std::swap(*next[b], *next[target]++);
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    Item* bucket = end[b] - count[b];
    if (count[b] > 1) SortByPrefix(bucket, end[b], shift - 8);
  }
}

// A multikey sort: items by their eight-byte prefix, then each group of equal prefixes by the
// next eight bytes, and so on; the bytes are read once per level rather than per comparison.
class ItemSorter {
 public:
  ItemSorter(std::string_view text, const LineOrder& order) : text_(text), order_(order) {}

  void Sort(Item* first, Item* last, std::size_t depth) const {
    SortByPrefix(first, last, 56);
    for (Item* group = first; group != last;) {
      Item* end = group + 1;
      while (end != last && end->prefix == group->prefix) ++end;
      if (end - group > 1) SortGroup(group, end, depth + 8);
      group = end;
    }
  }

 private:
  // Items ending within the bytes compared so far are the smaller, shorter first, and equal
  // when as long.
  void SortGroup(Item* first, Item* last, std::size_t covered) const {
    if (AllSameBytes(first, last)) {
      for (Item* i = first + 1; i != last; ++i) i->tie = kSameBytes;
      return;
    }
    Item* longer = std::partition(first, last, [&](const Item& i) { return i.length <= covered; });
    std::sort(first, longer, [](const Item& a, const Item& b) { return a.length < b.length; });
    const std::uint32_t equal = order_.mode() == 1 ? kSameBytes : kEqualKey;
    for (Item* i = first; i != longer; ++i) {
      i->tie = i != first && i[-1].length == i->length ? equal : kDiffers;
    }
    if (longer == last) return;
    for (Item* i = longer; i != last; ++i)
      i->prefix = order_.Prefix(View(text_, *i).substr(covered));
    Sort(longer, last, covered);
  }

  // Repeated lines are common; finding them at once spares reading them level by level.
  bool AllSameBytes(const Item* first, const Item* last) const {
    const std::string_view bytes = View(text_, *first);
    for (const Item* i = first + 1; i != last; ++i) {
      if (View(text_, *i) != bytes) return false;
    }
    return true;
  }

  std::string_view text_;
  const LineOrder& order_;
};

// Whether every two lines that compare equal are the same bytes, so that their order cannot
// be seen. Requires: items sorted.
bool TiesInvisible(const std::vector<Item>& items, std::string_view text) {
  for (std::size_t p = 1; p < items.size(); ++p) {
    if (items[p].tie == kEqualKey && View(text, items[p - 1]) != View(text, items[p])) {
      return false;
    }
  }
  return true;
}

// Elements in file order: the rank of the line's key and the sorted position of its item.
std::vector<std::uint64_t> RankedElements(const Catalogue& catalogue) {
  const auto& items = catalogue.items;
  std::vector<std::uint64_t> codes(items.size());
  std::uint64_t rank = 0;
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (p > 0 && items[p].tie == kDiffers) ++rank;
    codes[items[p].id] = rank << 32 | p;
  }
  if (catalogue.lineItems.empty()) return codes;
  std::vector<std::uint64_t> elements(catalogue.lineItems.size());
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = codes[catalogue.lineItems[i]];
  return elements;
}

// The index as it stands, and what the simulation adds: the ranks of the items, then the
// elements and the tapes.
std::uint64_t SimulationBytes(const Catalogue& catalogue) {
  const std::uint64_t lines =
      catalogue.lineItems.empty() ? catalogue.items.size() : catalogue.lineItems.size();
  return catalogue.items.capacity() * sizeof(Item) + catalogue.counts.capacity() * 4 +
         catalogue.lineItems.capacity() * 4 + 8 * catalogue.items.size() + 16 * lines;
}

std::uint32_t Rank(std::uint64_t element) { return static_cast<std::uint32_t>(element >> 32); }

// Deals the runs to the tapes in turn; begin[k] .. begin[k + 1] is tape k in scratch.
std::array<std::size_t, kTapes + 1> Distribute(const std::vector<std::uint64_t>& elements,
                                               std::vector<std::uint64_t>& scratch) {
  std::array<std::size_t, kTapes + 1> begin{};
  int tape = 0;
  std::uint32_t previous = 0;  // the empty line: nothing is smaller
  for (const std::uint64_t e : elements) {
    tape = (tape + (Rank(e) < previous)) % kTapes;
    previous = Rank(e);
    ++begin[tape + 1];
  }
  for (int k = 0; k < kTapes; ++k) begin[k + 1] += begin[k];
  std::array<std::size_t, kTapes> put{};
  std::copy(begin.begin(), begin.end() - 1, put.begin());
  tape = 0;
  previous = 0;
  for (const std::uint64_t e : elements) {
    tape = (tape + (Rank(e) < previous)) % kTapes;
    previous = Rank(e);
    scratch[put[tape]++] = e;
  }
  return begin;
}

// The tapes of the simulation: tape k holds scratch[begin[k], begin[k + 1]); a pass writes them
// to elements.
class RankTapes {
 public:
  RankTapes(const std::vector<std::uint64_t>& scratch,
            const std::array<std::size_t, kTapes + 1>& begin, std::vector<std::uint64_t>& elements)
      : scratch_(scratch), begin_(begin), elements_(elements) {
    std::copy(begin.begin(), begin.end() - 1, pos_.begin());
  }

  bool HasLines(int k) const { return begin_[k] < begin_[k + 1]; }
  bool HeadLess(int a, int b) const { return Rank(scratch_[pos_[a]]) < Rank(scratch_[pos_[b]]); }

  // The chosen tape keeps winning while its run goes on below the other heads.
  TapeStep Take(int chosen, const std::array<bool, kTapes>& inRun) {
    const std::uint64_t bound = TakeOverBound(chosen, inRun);
    std::size_t p = pos_[chosen];
    const std::size_t end = begin_[chosen + 1];
    TapeStep step = TapeStep::kRunGoesOn;
    for (;;) {
      const std::uint32_t written = Rank(scratch_[p]);
      elements_[out_++] = scratch_[p++];
      if (p == end) {
        step = TapeStep::kTapeEmpty;
        break;
      }
      if (Rank(scratch_[p]) < written) {
        step = TapeStep::kRunEnded;
        break;
      }
      if (Rank(scratch_[p]) >= bound) break;
    }
    pos_[chosen] = p;
    return step;
  }

 private:
  // The smallest rank that takes the next element away from tape `chosen`: a lower tape wins a
  // tie, a higher one loses it.
  std::uint64_t TakeOverBound(int chosen, const std::array<bool, kTapes>& inRun) const {
    std::uint64_t bound = std::uint64_t{1} << 33;
    for (int k = 0; k < kTapes; ++k) {
      if (!inRun[k] || k == chosen) continue;
      bound = std::min<std::uint64_t>(bound, Rank(scratch_[pos_[k]]) + (k > chosen ? 1 : 0));
    }
    return bound;
  }

  const std::vector<std::uint64_t>& scratch_;
  const std::array<std::size_t, kTapes + 1>& begin_;
  std::vector<std::uint64_t>& elements_;
  std::array<std::size_t, kTapes> pos_{};
  std::size_t out_ = 0;
};

}  // namespace

std::uint64_t CountLinesAtMost(std::string_view text) {
  // Eight bytes at a time: a byte of the word that is a CR becomes zero, and the expression
  // sets the high bit of exactly the non-zero bytes.
  constexpr std::uint64_t kCrs = 0x0D0D0D0D0D0D0D0Dull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::uint64_t crs = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    word ^= kCrs;
    const std::uint64_t nonZero = ((word & kLow7) + kLow7) | word;
    crs += static_cast<std::uint64_t>(std::popcount(~nonZero & ~kLow7));
  }
  for (; i < text.size(); ++i) crs += text[i] == '\r' ? 1 : 0;
  return crs + 1;
}

void SimulateTapeMerge(std::vector<std::uint64_t>& elements, std::vector<std::uint64_t>& scratch) {
  scratch.resize(elements.size());
  for (;;) {
    const auto begin = Distribute(elements, scratch);
    RankTapes tapes(scratch, begin, elements);
    if (MergeTapePass(tapes) == 1) return;
  }
}

struct MemorySortState {
  std::string_view text;
  bool ordered = true;
  Catalogue catalogue;
  std::vector<std::uint64_t> elements;  // the simulated order, when ties can be seen
};

MemorySort::MemorySort() : state_(std::make_unique<MemorySortState>()) {}
MemorySort::~MemorySort() = default;

bool MemorySort::Sort(std::string_view text, const LineOrder& order, std::uint64_t indexLimit,
                      LineGrouping grouping) {
  MemorySortState& s = *state_;
  s.text = TextPart(text);
  s.ordered = order.Orders();
  if (!s.ordered) return true;
  std::optional<Catalogue> catalogue = CatalogueLines(s.text, order, grouping, indexLimit);
  if (!catalogue) return false;
  s.catalogue = std::move(*catalogue);
  auto& items = s.catalogue.items;
  ItemSorter(s.text, order).Sort(items.data(), items.data() + items.size(), 0);
  if (order.mode() == 1 || TiesInvisible(items, s.text)) return true;
  if (SimulationBytes(s.catalogue) > indexLimit) return false;
  s.elements = RankedElements(s.catalogue);
  std::vector<std::uint32_t>().swap(s.catalogue.lineItems);
  std::vector<std::uint32_t>().swap(s.catalogue.counts);
  std::vector<std::uint64_t> scratch;
  SimulateTapeMerge(s.elements, scratch);
  return true;
}

void MemorySort::Write(ByteWriter& out) const {
  const MemorySortState& s = *state_;
  LineBlock lines(out);
  if (!s.ordered) {
    ForEachLine(s.text, [&](std::size_t offset, std::size_t length) {
      lines.Add(s.text.substr(offset, length));
      return true;
    });
  } else if (!s.elements.empty()) {
    for (const std::uint64_t e : s.elements) {
      lines.Add(View(s.text, s.catalogue.items[e & 0xFFFFFFFF]));
    }
  } else {
    for (const Item& item : s.catalogue.items) {
      const std::string_view line = View(s.text, item);
      const std::uint32_t repeat = s.catalogue.counts.empty() ? 1 : s.catalogue.counts[item.id];
      for (std::uint32_t r = 0; r < repeat; ++r) lines.Add(line);
    }
  }
  lines.Flush();
}

void SortLinesInMemory(std::string_view text, const LineOrder& order, ByteWriter& out,
                       LineGrouping grouping) {
  MemorySort sort;
  sort.Sort(text, order, std::numeric_limits<std::uint64_t>::max(), grouping);
  sort.Write(out);
}

}  // namespace qv
