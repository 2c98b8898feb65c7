#include "word_lists/memory_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/free_memory.h"
#include "platform/parallel_for.h"
#include "platform/processors.h"
#include "word_lists/line_block.h"
#include "word_lists/tape_merge.h"
#include "word_lists/text_lines.h"

namespace qv {
namespace {

// Grouping equal lines pays unless most lines are distinct. Beyond nearly all distinct, the
// share is judged only after enough lines, since a large vocabulary looks new at first; it is
// checked every so often.
constexpr std::uint64_t kGroupingJudged = 1 << 20;
constexpr std::uint64_t kGroupingCheck = 1 << 16;

// The text is cut into chunks of whole lines, one per thread, that are scanned at once; the
// threads are at most as many as sort programs commonly use, and a chunk is not made smaller
// than is worth a thread.
constexpr unsigned kMaxThreads = 8;
constexpr std::size_t kMinChunk = std::size_t{1} << 20;

// Lines are dealt into buckets by the first two bytes of their prefix, which the threads then
// sort one by one.
constexpr int kBucketBits = 16;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
constexpr int kBucketShift = 64 - kBucketBits;

// The output is formatted in pieces of about this size by the threads, written in order.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// How a sorted item relates to the one before it.
constexpr std::uint32_t kDiffers = 0;
constexpr std::uint32_t kEqualKey = 1;   // compares equal, the bytes may differ
constexpr std::uint32_t kSameBytes = 2;  // the same line

// A distinct line (or every line, when lines are not grouped): where it lies in the text, the
// ordering prefix at the sort's current depth, its identity (the index of its count, or its
// line's number when lines are not grouped), and after sorting how it relates to the item
// before it.
struct Item {
  std::uint64_t prefix;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t id;
  std::uint32_t tie;
};

// counts and lineItems are empty when every line is its own item. The items stand bucket by
// bucket.
struct Catalogue {
  std::vector<Item> items;
  std::vector<std::uint32_t> counts;      // lines per item id
  std::vector<std::uint32_t> lineItems;   // item id per line, in file order
  std::vector<std::size_t> bucketStarts;  // kBuckets + 1: bucket b is [starts[b], starts[b + 1])
};

// Part of the text from begin to end, starting and ending at a line start.
struct TextChunk {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::string_view TextPart(std::string_view text) {
  const std::size_t end = text.find('\x1a');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// Up to `parts` chunks of about equal size; a line ends at a CR and the LF after it.
std::vector<TextChunk> SplitAtLines(std::string_view text, unsigned parts) {
  std::vector<TextChunk> chunks;
  std::size_t begin = 0;
  for (unsigned k = 1; k <= parts && (begin < text.size() || chunks.empty()); ++k) {
    std::size_t end = text.size();
    const std::size_t cut = std::max<std::size_t>(begin, text.size() / parts * k);
    if (k < parts && cut < text.size()) {
      const void* cr = std::memchr(text.data() + cut, '\r', text.size() - cut);
      if (cr != nullptr) {
        end = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) + 1;
        if (end < text.size() && text[end] == '\n') ++end;
      }
    }
    chunks.push_back({begin, end});
    begin = end;
  }
  return chunks;
}

std::size_t BucketOf(std::uint64_t prefix) {
  return static_cast<std::size_t>(prefix >> kBucketShift);
}

// counts[s][b] are the items of source s in bucket b, which go after those of the sources
// before it. Turns them into each source's first position per bucket; returns where each
// bucket starts, and the end.
std::vector<std::size_t> PlaceBuckets(std::vector<std::vector<std::size_t>>& counts) {
  std::vector<std::size_t> starts(kBuckets + 1);
  std::size_t position = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    starts[b] = position;
    for (auto& source : counts) {
      const std::size_t n = source[b];
      source[b] = position;
      position += n;
    }
  }
  starts[kBuckets] = position;
  return starts;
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

// Groups equal lines of a chunk through a hash table. A slot holds a line's first 8 bytes and
// its count, so that short lines are found and counted without leaving the table; the rest is
// compared against a compact copy of the distinct lines, which stays in cache where the text
// would not. Gives up (false) when most lines are distinct, the copy grows large or the limit is
// reached: sorting the lines themselves is cheaper then. The groupers of the chunks are then
// merged, each merging grouper taking the lines of one share of the hash values.
class LineGrouper {
 public:
  LineGrouper(std::string_view text, TextChunk chunk, const LineOrder& order, bool keepLineItems,
              std::uint64_t limit)
      : text_(text),
        chunk_(chunk),
        order_(order),
        keepLineItems_(keepLineItems),
        limit_(limit),
        slots_(1 << 12) {}

  bool Group(Catalogue& catalogue) {
    const std::string_view chunkText = text_.substr(chunk_.begin, chunk_.end - chunk_.begin);
    if (keepLineItems_) catalogue.lineItems.reserve(CountLinesAtMost(chunkText));
    std::uint64_t seen = 0;
    bool worthIt = true;
    // Lines wait a few steps after their slot is prefetched, hiding the table's latency.
    std::array<Pending, kAhead> pending;
    ForEachLine(chunkText, [&](std::size_t offset, std::size_t length) {
      Pending& next = pending[seen % kAhead];
      if (seen >= kAhead) Count(catalogue, next);
      offset += chunk_.begin;
      next = {offset, length, HashBytes(text_.data() + offset, length)};
      __builtin_prefetch(&slots_[next.hash & (slots_.size() - 1)]);
      if (++seen % kGroupingCheck == 0) worthIt = WorthIt(catalogue, seen);
      return worthIt;
    });
    for (std::uint64_t i = seen > kAhead ? seen - kAhead : 0; worthIt && i < seen; ++i) {
      Count(catalogue, pending[i % kAhead]);
    }
    if (!worthIt || Bytes(catalogue) > limit_) return false;
    TakeCounts(catalogue);
    return true;
  }

  // Adds the items of `share` of `shares` from a chunk's grouping; ids[i] becomes the id here of
  // the chunk's item i.
  void Merge(Catalogue& catalogue, const LineGrouper& chunk, const Catalogue& chunkCatalogue,
             std::size_t share, std::size_t shares, std::vector<std::uint32_t>& ids) {
    for (std::size_t i = 0; i < chunkCatalogue.items.size(); ++i) {
      const std::uint64_t hash = chunk.hashes_[i];
      if (ShareOf(hash, shares) != share) continue;
      const Item& item = chunkCatalogue.items[i];
      Slot& slot = Find(catalogue, item.offset, item.length, hash);
      slot.count += chunkCatalogue.counts[i];
      ids[i] = slot.id - 1;
    }
  }

  // Sets the catalogue's counts from the table.
  void TakeCounts(Catalogue& catalogue) const {
    catalogue.counts.resize(catalogue.items.size());
    for (const Slot& slot : slots_) {
      if (slot.id != 0) catalogue.counts[slot.id - 1] = slot.count;
    }
  }

  static std::size_t ShareOf(std::uint64_t hash, std::size_t shares) {
    return static_cast<std::size_t>((hash >> 40) % shares);
  }
  std::uint64_t HashOf(std::uint32_t id) const { return hashes_[id]; }

  std::uint64_t Bytes(const Catalogue& catalogue) const {
    return catalogue.items.capacity() * (sizeof(Item) + 4) + catalogue.lineItems.capacity() * 4 +
           slots_.size() * sizeof(Slot) + keyOffsets_.capacity() * sizeof(std::size_t) +
           keys_.capacity() + hashes_.capacity() * sizeof(std::uint64_t);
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
    if (keys_.size() > (chunk_.end - chunk_.begin) / 4 + kGroupingCheck) return false;
    if (Bytes(catalogue) > limit_) return false;
    // Nearly all distinct is plain soon; a large vocabulary shows its repeats later.
    if (catalogue.items.size() * 10 > seen * 9) return false;
    return seen < kGroupingJudged || catalogue.items.size() * 2 <= seen;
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
    hashes_.push_back(hash);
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

  Slot* FindSlot(std::uint32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashes_[id] & mask;
    while (slots_[slot].id != id + 1) slot = (slot + 1) & mask;
    return &slots_[slot];
  }

  void Grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& s : slots_) {
      if (s.id == 0) continue;
      std::size_t slot = hashes_[s.id - 1] & mask;
      while (bigger[slot].id != 0) slot = (slot + 1) & mask;
      bigger[slot] = s;
    }
    slots_.swap(bigger);
  }

  std::string_view text_;
  TextChunk chunk_;
  const LineOrder& order_;
  bool keepLineItems_;
  std::uint64_t limit_;
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> hashes_;    // each item's hash
  std::vector<std::size_t> keyOffsets_;  // where each item's bytes start in keys_
  std::string keys_;                     // the distinct lines, one after the other
};

// The threads to use for a text: the ones asked for, or with 0 one per chunk worth a thread, as
// many as the processors this program may run on.
unsigned ThreadsFor(std::string_view text, unsigned threads) {
  if (threads != 0) return threads;
  const std::size_t worth = text.size() / kMinChunk + 1;
  return static_cast<unsigned>(std::min<std::size_t>({UsableProcessors(), kMaxThreads, worth}));
}

// Deals the items of each source into the catalogue's buckets, in parallel; each item's id is
// raised by its source's base.
void DealIntoBuckets(Catalogue& catalogue, const std::vector<std::vector<Item>>& sources,
                     const std::vector<std::uint32_t>& bases, unsigned threads) {
  std::vector<std::vector<std::size_t>> positions(sources.size(),
                                                  std::vector<std::size_t>(kBuckets));
  ParallelFor(sources.size(), threads, [&](std::size_t k) {
    for (const Item& item : sources[k]) ++positions[k][BucketOf(item.prefix)];
  });
  catalogue.bucketStarts = PlaceBuckets(positions);
  catalogue.items.resize(catalogue.bucketStarts[kBuckets]);
  ParallelFor(sources.size(), threads, [&](std::size_t k) {
    for (Item item : sources[k]) {
      item.id += bases[k];
      catalogue.items[positions[k][BucketOf(item.prefix)]++] = item;
    }
  });
}

// Equal lines grouped: each chunk by a grouper of its own, then the groupers merged by shares
// of the hash values, all in threads. nullopt when grouping does not pay or passes the limit.
std::optional<Catalogue> GroupedCatalogue(std::string_view text, const LineOrder& order,
                                          const std::vector<TextChunk>& chunks, unsigned threads,
                                          std::uint64_t limit) {
  const bool keepLineItems = order.mode() == 0;
  const std::size_t n = chunks.size();
  std::vector<Catalogue> locals(n);
  std::vector<LineGrouper> groupers;
  groupers.reserve(n);
  // Several chunks leave half the limit to the merged tables.
  const std::uint64_t chunkLimit = n == 1 ? limit : limit / 2 / n;
  for (const TextChunk& chunk : chunks) {
    groupers.emplace_back(text, chunk, order, keepLineItems, chunkLimit);
  }
  std::vector<char> grouped(n);
  ParallelFor(n, threads, [&](std::size_t c) { grouped[c] = groupers[c].Group(locals[c]); });
  if (std::find(grouped.begin(), grouped.end(), 0) != grouped.end()) return std::nullopt;
  if (n == 1) {
    Catalogue catalogue;
    catalogue.counts.swap(locals[0].counts);
    catalogue.lineItems.swap(locals[0].lineItems);
    std::vector<std::vector<Item>> items(1);
    items[0].swap(locals[0].items);
    DealIntoBuckets(catalogue, items, {0}, threads);
    return catalogue;
  }

  // The merged tables need at most as much again as those of the chunks.
  std::uint64_t chunkBytes = 0;
  for (std::size_t c = 0; c < n; ++c) chunkBytes += groupers[c].Bytes(locals[c]);
  if (2 * chunkBytes > limit) return std::nullopt;
  const std::size_t shares = n;
  std::vector<Catalogue> parts(shares);
  std::vector<LineGrouper> mergers;
  mergers.reserve(shares);
  for (std::size_t p = 0; p < shares; ++p) {
    mergers.emplace_back(text, TextChunk{0, text.size()}, order, false, limit);
  }
  std::vector<std::vector<std::uint32_t>> ids(n);
  for (std::size_t c = 0; c < n; ++c) ids[c].resize(locals[c].items.size());
  ParallelFor(shares, threads, [&](std::size_t p) {
    for (std::size_t c = 0; c < n; ++c)
      mergers[p].Merge(parts[p], groupers[c], locals[c], p, shares, ids[c]);
    mergers[p].TakeCounts(parts[p]);
  });
  std::uint64_t bytes = chunkBytes;
  for (std::size_t p = 0; p < shares; ++p) bytes += mergers[p].Bytes(parts[p]);
  if (bytes > limit) return std::nullopt;

  Catalogue catalogue;
  std::vector<std::uint32_t> bases(shares);
  std::vector<std::vector<Item>> items(shares);
  std::uint32_t total = 0;
  for (std::size_t p = 0; p < shares; ++p) {
    bases[p] = total;
    total += static_cast<std::uint32_t>(parts[p].items.size());
    items[p].swap(parts[p].items);
  }
  catalogue.counts.resize(total);
  for (std::size_t p = 0; p < shares; ++p) {
    std::copy(parts[p].counts.begin(), parts[p].counts.end(), catalogue.counts.begin() + bases[p]);
  }
  DealIntoBuckets(catalogue, items, bases, threads);
  if (!keepLineItems) return catalogue;

  std::vector<std::size_t> lineBases(n + 1);
  for (std::size_t c = 0; c < n; ++c) lineBases[c + 1] = lineBases[c] + locals[c].lineItems.size();
  catalogue.lineItems.resize(lineBases[n]);
  ParallelFor(n, threads, [&](std::size_t c) {
    std::uint32_t* to = catalogue.lineItems.data() + lineBases[c];
    for (const std::uint32_t local : locals[c].lineItems) {
      const std::size_t share = LineGrouper::ShareOf(groupers[c].HashOf(local), shares);
      *to++ = bases[share] + ids[c][local];
    }
  });
  return catalogue;
}

// Every line its own item: the chunks counted first, so that the threads can then put each
// line at its place among the buckets. nullopt when the items pass the limit.
std::optional<Catalogue> PlainCatalogue(std::string_view text, const LineOrder& order,
                                        const std::vector<TextChunk>& chunks, unsigned threads,
                                        std::uint64_t limit) {
  const std::size_t n = chunks.size();
  std::vector<std::vector<std::size_t>> positions(n, std::vector<std::size_t>(kBuckets));
  std::vector<std::uint32_t> lineBases(n + 1);
  auto chunkText = [&](std::size_t c) {
    return text.substr(chunks[c].begin, chunks[c].end - chunks[c].begin);
  };
  ParallelFor(n, threads, [&](std::size_t c) {
    const std::string_view part = chunkText(c);
    std::uint32_t lines = 0;
    ForEachLine(part, [&](std::size_t offset, std::size_t length) {
      ++positions[c][BucketOf(order.Prefix(part.substr(offset, length)))];
      ++lines;
      return true;
    });
    lineBases[c + 1] = lines;
  });
  for (std::size_t c = 0; c < n; ++c) lineBases[c + 1] += lineBases[c];
  if (sizeof(Item) * std::uint64_t{lineBases[n]} > limit) return std::nullopt;
  Catalogue plain;
  plain.bucketStarts = PlaceBuckets(positions);
  plain.items.resize(lineBases[n]);
  ParallelFor(n, threads, [&](std::size_t c) {
    const std::string_view part = chunkText(c);
    std::uint32_t id = lineBases[c];
    ForEachLine(part, [&](std::size_t offset, std::size_t length) {
      const std::uint64_t prefix = order.Prefix(part.substr(offset, length));
      plain.items[positions[c][BucketOf(prefix)]++] = {
          prefix, static_cast<std::uint32_t>(chunks[c].begin + offset),
          static_cast<std::uint32_t>(length), id++, 0};
      return true;
    });
  });
  return plain;
}

// The lines grouped or one by one, or nullopt when neither fits the limit.
std::optional<Catalogue> CatalogueLines(std::string_view text, const LineOrder& order,
                                        LineGrouping grouping, unsigned threads,
                                        std::uint64_t limit) {
  const std::vector<TextChunk> chunks = SplitAtLines(text, threads);
  if (grouping == LineGrouping::kTried) {
    if (auto grouped = GroupedCatalogue(text, order, chunks, threads, limit)) return grouped;
    // The tables of the groupers, freed in their threads, must not add to the index.
    ReturnFreedMemory();
  }
  return PlainCatalogue(text, order, chunks, threads, limit);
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

  // The prefixes of the items agree above bit shift + 8.
  void Sort(Item* first, Item* last, std::size_t depth, int shift = 56) const {
    SortByPrefix(first, last, shift);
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

// Sorts the catalogue bucket by bucket in threads, the largest buckets first.
void SortBuckets(Catalogue& catalogue, std::string_view text, const LineOrder& order,
                 unsigned threads) {
  const auto& starts = catalogue.bucketStarts;
  std::vector<std::uint32_t> buckets;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    if (starts[b + 1] - starts[b] > 1) buckets.push_back(static_cast<std::uint32_t>(b));
  }
  std::sort(buckets.begin(), buckets.end(), [&](std::uint32_t a, std::uint32_t b) {
    return starts[a + 1] - starts[a] > starts[b + 1] - starts[b];
  });
  const ItemSorter sorter(text, order);
  Item* items = catalogue.items.data();
  ParallelFor(buckets.size(), threads, [&](std::size_t i) {
    const std::uint32_t b = buckets[i];
    sorter.Sort(items + starts[b], items + starts[b + 1], 0, kBucketShift - 8);
  });
}

// A part of the output: lines first to last, formatted into text; a line standing there more
// often than fits is formatted as often as fits and the text written `times` times, then `tail`
// bytes of it. A line longer than a piece is written directly instead (`direct`).
struct Piece {
  std::size_t first = 0;
  std::size_t last = 0;
  std::string text;
  std::uint64_t times = 1;
  std::size_t tail = 0;
  bool direct = false;
};

// Pieces of the output at once: two per thread keep the threads busy while the pieces are
// written; one thread gathers lines in a small block instead.
std::size_t PiecesFor(unsigned threads) { return threads > 1 ? 2 * std::size_t{threads} : 0; }

// Writes n lines, lineAt(i) giving the i-th and how often it stands there: pieces of them
// formatted in threads, written in order.
template <class LineAt>
void WriteInPieces(ByteWriter& out, std::size_t n, unsigned threads, LineAt&& lineAt) {
  std::vector<Piece> pieces(PiecesFor(threads));
  for (Piece& piece : pieces) piece.text.reserve(kPiece);
  for (std::size_t next = 0; next < n;) {
    std::size_t count = 0;
    while (count < pieces.size() && next < n) {
      Piece& piece = pieces[count++];
      piece.first = next;
      std::uint64_t bytes = 0;
      while (next < n) {
        const auto [line, repeat] = lineAt(next);
        const std::uint64_t size = (line.size() + 2) * std::uint64_t{repeat};
        if (next > piece.first && bytes + size > kPiece) break;
        bytes += size;
        ++next;
      }
      piece.last = next;
    }
    ParallelFor(count, threads, [&](std::size_t k) {
      Piece& piece = pieces[k];
      piece.text.clear();
      piece.times = 1;
      piece.tail = 0;
      piece.direct = false;
      for (std::size_t i = piece.first; i < piece.last; ++i) {
        const auto [line, repeat] = lineAt(i);
        const std::size_t size = line.size() + 2;
        if (size > kPiece) {
          piece.direct = true;
          return;
        }
        std::uint64_t copies = repeat;
        if (piece.last - piece.first == 1 && size * std::uint64_t{repeat} > kPiece) {
          copies = kPiece / size;
          piece.times = repeat / copies;
          piece.tail = (repeat % copies) * size;
        }
        for (std::uint64_t r = 0; r < copies; ++r) piece.text.append(line).append("\r\n");
      }
    });
    for (std::size_t k = 0; k < count; ++k) {
      const Piece& piece = pieces[k];
      if (piece.direct) {
        for (std::size_t i = piece.first; i < piece.last; ++i) {
          const auto [line, repeat] = lineAt(i);
          for (std::uint64_t r = 0; r < repeat; ++r) out.WriteLine(line);
        }
        continue;
      }
      for (std::uint64_t t = 0; t < piece.times; ++t) out.Write(piece.text);
      out.Write(std::string_view(piece.text).substr(0, piece.tail));
    }
  }
}

// Writes n lines as WriteInPieces, or gathered in a block with one thread.
template <class LineAt>
void WriteLines(ByteWriter& out, std::size_t n, unsigned threads, LineAt&& lineAt) {
  if (threads > 1) {
    WriteInPieces(out, n, threads, lineAt);
    return;
  }
  LineBlock lines(out);
  for (std::size_t i = 0; i < n; ++i) {
    const auto [line, repeat] = lineAt(i);
    for (std::uint32_t r = 0; r < repeat; ++r) lines.Add(line);
  }
  lines.Flush();
}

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

// The simulation works in threads on parts of this many elements at least.
constexpr std::size_t kMinSimulationPart = std::size_t{1} << 16;

// Deals the runs to the tapes in turn; begin[k] .. begin[k + 1] is tape k in scratch. The
// elements are cut into parts that the threads deal at once: each part counts where its runs
// start first, which tells on which tape each of its runs lies and where on it.
std::array<std::size_t, kTapes + 1> Distribute(const std::vector<std::uint64_t>& elements,
                                               std::vector<std::uint64_t>& scratch,
                                               unsigned threads) {
  const std::size_t n = elements.size();
  const std::size_t parts = std::clamp<std::size_t>(n / kMinSimulationPart, 1, 4 * threads);
  const auto partBegin = [&](std::size_t part) { return n / parts * part; };
  const auto partEnd = [&](std::size_t part) {
    return part + 1 == parts ? n : partBegin(part + 1);
  };
  // A run starts where an element is below the one before it (the empty line before the first
  // is below nothing).
  const auto startsRun = [&](std::size_t i) {
    return i > 0 && RankOf(elements[i]) < RankOf(elements[i - 1]);
  };
  // Per part: the runs starting in it, and its elements by their run's number in the part
  // modulo the tapes.
  std::vector<std::size_t> starts(parts);
  std::vector<std::array<std::size_t, kTapes>> counts(parts);
  ParallelFor(parts, threads, [&](std::size_t part) {
    std::size_t local = 0;
    for (std::size_t i = partBegin(part); i < partEnd(part); ++i) {
      local += startsRun(i) ? 1 : 0;
      ++counts[part][local % kTapes];
    }
    starts[part] = local;
  });
  std::vector<std::size_t> firstTape(parts);
  std::array<std::size_t, kTapes + 1> begin{};
  std::size_t runsBefore = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    firstTape[part] = runsBefore % kTapes;
    runsBefore += starts[part];
    for (std::size_t j = 0; j < kTapes; ++j)
      begin[(firstTape[part] + j) % kTapes + 1] += counts[part][j];
  }
  for (int k = 0; k < kTapes; ++k) begin[k + 1] += begin[k];
  std::vector<std::array<std::size_t, kTapes>> put(parts);
  std::array<std::size_t, kTapes> next{};
  std::copy(begin.begin(), begin.end() - 1, next.begin());
  for (std::size_t part = 0; part < parts; ++part) {
    for (std::size_t j = 0; j < kTapes; ++j) {
      const std::size_t tape = (firstTape[part] + j) % kTapes;
      put[part][tape] = next[tape];
      next[tape] += counts[part][j];
    }
  }
  ParallelFor(parts, threads, [&](std::size_t part) {
    std::size_t tape = firstTape[part];
    std::array<std::size_t, kTapes>& to = put[part];
    for (std::size_t i = partBegin(part); i < partEnd(part); ++i) {
      if (startsRun(i)) tape = (tape + 1) % kTapes;
      scratch[to[tape]++] = elements[i];
    }
  });
  return begin;
}

// A part of a merge cycle: of each tape k, the elements [from[k], to[k]) of its run, merged to
// elements from out on. The cycle's output is its runs' elements by rank, ties in the order of
// the tapes, so a cycle can be cut by rank into parts that are merged apart.
struct MergeJob {
  std::array<std::size_t, kTapes> from{};
  std::array<std::size_t, kTapes> to{};
  std::size_t out = 0;

  std::size_t Size() const {
    std::size_t size = 0;
    for (int k = 0; k < kTapes; ++k) size += to[k] - from[k];
    return size;
  }
};

void RunMergeJob(MergeJob job, const std::vector<std::uint64_t>& scratch,
                 std::vector<std::uint64_t>& elements) {
  static_assert(kTapes == 8, "a key holds the tape's number in three bits");
  std::array<std::uint64_t, kTapes> keys{};
  for (std::size_t k = 0; k < kTapes; ++k) {
    keys[k] = job.from[k] < job.to[k] ? HeadKey(scratch[job.from[k]], k) : kOutOfRun;
  }
  std::size_t out = job.out;
  for (std::uint64_t key = SmallestKey(keys); key != kOutOfRun; key = SmallestKey(keys)) {
    const std::size_t k = key & 7;
    elements[out++] = scratch[job.from[k]++];
    keys[k] = job.from[k] < job.to[k] ? HeadKey(scratch[job.from[k]], k) : kOutOfRun;
  }
}

// Cuts a large job into parts of about kMinSimulationPart elements at ranks taken from its
// longest tape.
void CutJob(const MergeJob& job, const std::vector<std::uint64_t>& scratch,
            std::vector<MergeJob>& jobs) {
  const std::size_t parts = job.Size() / kMinSimulationPart;
  if (parts < 2) {
    jobs.push_back(job);
    return;
  }
  std::size_t longest = 0;
  for (std::size_t k = 1; k < kTapes; ++k) {
    if (job.to[k] - job.from[k] > job.to[longest] - job.from[longest]) longest = k;
  }
  const auto below = [](std::uint64_t element, std::uint32_t rank) {
    return RankOf(element) < rank;
  };
  MergeJob part = job;
  for (std::size_t p = 1; p <= parts; ++p) {
    if (p < parts) {
      const std::size_t span = job.to[longest] - job.from[longest];
      const std::uint32_t rank = RankOf(scratch[job.from[longest] + span / parts * p]);
      for (std::size_t k = 0; k < kTapes; ++k) {
        part.to[k] =
            static_cast<std::size_t>(std::lower_bound(scratch.begin() + part.from[k],
                                                      scratch.begin() + job.to[k], rank, below) -
                                     scratch.begin());
      }
    } else {
      part.to = job.to;
    }
    jobs.push_back(part);
    part.out += part.Size();
    part.from = part.to;
  }
}

// The end of the run that starts at p on a tape ending at end.
std::size_t RunEnd(const std::vector<std::uint64_t>& scratch, std::size_t p, std::size_t end) {
  if (p == end) return end;
  for (++p; p < end && RankOf(scratch[p]) >= RankOf(scratch[p - 1]); ++p) {
  }
  return p;
}

// One merge pass of the simulation: tape k holds scratch[begin[k], begin[k + 1]); the pass
// writes them to elements as the eight-tape merge does and returns the number of runs written
// (at least one). The cycles are found a batch at a time and merged in threads.
int MergeRankTapes(const std::vector<std::uint64_t>& scratch,
                   const std::array<std::size_t, kTapes + 1>& begin,
                   std::vector<std::uint64_t>& elements, unsigned threads) {
  // A batch of cycles holds about this many elements per thread, and few enough jobs that
  // their list stays small beside the elements.
  constexpr std::size_t kBatch = std::size_t{1} << 18;
  constexpr std::size_t kBatchJobs = std::size_t{1} << 14;
  std::array<std::size_t, kTapes> pos{};
  std::copy(begin.begin(), begin.end() - 1, pos.begin());
  std::size_t out = 0;
  int runs = 0;
  std::vector<MergeJob> jobs;
  while (out < elements.size()) {
    jobs.clear();
    // Cycles until the batch holds enough elements; a cycle takes the next run of every tape
    // that still has lines.
    for (std::size_t batched = 0;
         batched < kBatch * threads && jobs.size() < kBatchJobs && out < elements.size();) {
      MergeJob cycle;
      cycle.out = out;
      for (std::size_t k = 0; k < kTapes; ++k) {
        cycle.from[k] = pos[k];
        pos[k] = cycle.to[k] = RunEnd(scratch, pos[k], begin[k + 1]);
      }
      const std::size_t size = cycle.Size();
      out += size;
      batched += size;
      ++runs;
      CutJob(cycle, scratch, jobs);
    }
    ParallelFor(jobs.size(), threads,
                [&](std::size_t j) { RunMergeJob(jobs[j], scratch, elements); });
  }
  return std::max(runs, 1);
}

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

void SimulateTapeMerge(std::vector<std::uint64_t>& elements, std::vector<std::uint64_t>& scratch,
                       unsigned threads) {
  scratch.resize(elements.size());
  if (threads == 0) threads = std::min(UsableProcessors(), kMaxThreads);
  for (;;) {
    const auto begin = Distribute(elements, scratch, threads);
    if (MergeRankTapes(scratch, begin, elements, threads) == 1) return;
  }
}

struct MemorySortState {
  std::string_view text;
  unsigned threads = 1;
  bool ordered = true;
  int mode = 1;
  Catalogue catalogue;
  std::vector<std::uint64_t> elements;  // the simulated order, when ties can be seen
};

MemorySort::MemorySort() : state_(std::make_unique<MemorySortState>()) {}
MemorySort::~MemorySort() = default;

bool MemorySort::Sort(std::string_view text, const LineOrder& order, std::uint64_t indexLimit,
                      LineGrouping grouping, unsigned threads) {
  return SortKeys(text, order, indexLimit, grouping, threads) && SettleTies(indexLimit);
}

bool MemorySort::SortKeys(std::string_view text, const LineOrder& order, std::uint64_t indexLimit,
                          LineGrouping grouping, unsigned threads) {
  MemorySortState& s = *state_;
  s.text = TextPart(text);
  s.threads = ThreadsFor(s.text, threads);
  s.ordered = order.Orders();
  if (!s.ordered) return true;
  // The pieces of the output are part of the index.
  const std::uint64_t pieces = PiecesFor(s.threads) * kPiece;
  if (indexLimit < pieces) return false;
  std::optional<Catalogue> catalogue =
      CatalogueLines(s.text, order, grouping, s.threads, indexLimit - pieces);
  if (!catalogue) return false;
  s.catalogue = std::move(*catalogue);
  s.mode = order.mode();
  SortBuckets(s.catalogue, s.text, order, s.threads);
  return true;
}

bool MemorySort::SettleTies(std::uint64_t indexLimit) {
  MemorySortState& s = *state_;
  if (!s.ordered || s.mode == 1 || TiesInvisible(s.catalogue.items, s.text)) return true;
  if (SimulationBytes(s.catalogue) > indexLimit) return false;
  s.elements = RankedElements(s.catalogue);
  std::vector<std::uint32_t>().swap(s.catalogue.lineItems);
  std::vector<std::uint32_t>().swap(s.catalogue.counts);
  std::vector<std::uint64_t> scratch;
  SimulateTapeMerge(s.elements, scratch, s.threads);
  return true;
}

void MemorySort::Write(ByteWriter& out) const {
  const MemorySortState& s = *state_;
  if (!s.ordered) {
    LineBlock lines(out);
    ForEachLine(s.text, [&](std::size_t offset, std::size_t length) {
      lines.Add(s.text.substr(offset, length));
      return true;
    });
    lines.Flush();
  } else if (!s.elements.empty()) {
    WriteLines(out, s.elements.size(), s.threads, [&](std::size_t i) {
      return std::pair(View(s.text, s.catalogue.items[s.elements[i] & 0xFFFFFFFF]),
                       std::uint32_t{1});
    });
  } else {
    const auto& counts = s.catalogue.counts;
    WriteLines(out, s.catalogue.items.size(), s.threads, [&](std::size_t i) {
      const Item& item = s.catalogue.items[i];
      return std::pair(View(s.text, item), counts.empty() ? std::uint32_t{1} : counts[item.id]);
    });
  }
}

void MemorySort::VisitKeys(const std::function<void(std::string_view)>& visit) const {
  const MemorySortState& s = *state_;
  const auto& items = s.catalogue.items;
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (p == 0 || items[p].tie == kDiffers) visit(View(s.text, items[p]));
  }
}

std::vector<std::uint64_t> MemorySort::TakeRankedLines(std::vector<std::uint32_t>& keyLengths) {
  MemorySortState& s = *state_;
  std::vector<Item> items;
  items.swap(s.catalogue.items);
  std::vector<std::uint32_t> lineItems;
  lineItems.swap(s.catalogue.lineItems);
  std::vector<std::uint32_t>().swap(s.catalogue.counts);
  keyLengths.clear();
  // Each item's rank, by its id.
  std::vector<std::uint64_t> lines(items.size());
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (p == 0 || items[p].tie == kDiffers) keyLengths.push_back(items[p].length);
    lines[items[p].id] = std::uint64_t(keyLengths.size() - 1) << 32 | items[p].id;
  }
  std::vector<Item>().swap(items);
  if (lineItems.empty()) return lines;
  std::vector<std::uint64_t> ranked(lineItems.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    ranked[i] = (lines[lineItems[i]] & ~std::uint64_t{0xFFFFFFFF}) | i;
  }
  return ranked;
}

void MemorySort::VisitDistinct(
    const std::function<void(std::string_view, std::uint64_t)>& visit) const {
  const MemorySortState& s = *state_;
  const auto& items = s.catalogue.items;
  const auto& counts = s.catalogue.counts;
  const auto linesOf = [&](const Item& item) -> std::uint64_t {
    return counts.empty() ? 1 : counts[item.id];
  };
  for (std::size_t i = 0; i < items.size();) {
    std::uint64_t lines = linesOf(items[i]);
    std::size_t next = i + 1;
    for (; next < items.size() && items[next].tie == kSameBytes; ++next) {
      lines += linesOf(items[next]);
    }
    visit(View(s.text, items[i]), lines);
    i = next;
  }
}

void SortLinesInMemory(std::string_view text, const LineOrder& order, ByteWriter& out,
                       LineGrouping grouping, unsigned threads) {
  MemorySort sort;
  sort.Sort(text, order, std::numeric_limits<std::uint64_t>::max(), grouping, threads);
  sort.Write(out);
}

}  // namespace qv
