// The merge sort held in memory: the lines of a text are sorted by the line order, and where
// lines compare equal without being the same bytes their order is that of the eight-tape
// natural merge, simulated over the lines' ranks.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/streams.h"
#include "word_lists/line_order.h"
#include "word_lists/text_lines.h"

namespace qv {

// Number of lines of text by the text rules, at most (every CR ends one, plus a last one).
std::uint64_t CountLinesAtMost(std::string_view text);

// Whether equal lines are first gathered through a hash table. Tried, it stops as soon as most
// lines prove distinct, where sorting the lines themselves is cheaper. The result is the same.
enum class LineGrouping { kTried, kNever };

struct MemorySortState;

// The lines of a text, read by the text rules, in the merge's order.
class MemorySort {
 public:
  MemorySort();
  ~MemorySort();
  // Sorts when the index of the lines needs at most indexLimit bytes; false otherwise. The work
  // is spread over `threads` threads, or with 0 over as many as pay for the text and the
  // processors allow; the result is the same.
  // Requires: text shorter than 4 GiB; it must stay alive until Write.
  bool Sort(std::string_view text, const LineOrder& order, std::uint64_t indexLimit,
            LineGrouping grouping = LineGrouping::kTried, unsigned threads = 0);
  // The two steps of Sort: the lines by their keys, then the order of lines that compare equal
  // without being the same bytes, which fails when its simulation passes indexLimit.
  bool SortKeys(std::string_view text, const LineOrder& order, std::uint64_t indexLimit,
                LineGrouping grouping = LineGrouping::kTried, unsigned threads = 0);
  bool SettleTies(std::uint64_t indexLimit);
  // Writes the sorted lines, each with CR LF. Requires: Sort succeeded.
  void Write(ByteWriter& out) const;
  // Calls visit(line) with one line of every distinct key, in order. Requires: SortKeys
  // succeeded.
  void VisitKeys(const std::function<void(std::string_view)>& visit) const;
  // The lines in file order, each as the rank of its key among the distinct keys (high 32 bits)
  // and its number (low 32 bits); keyLengths[r] becomes the length of the keys of rank r. Frees
  // the index; the text is no longer read. Requires: SortKeys succeeded, in mode 0 or 1.
  std::vector<std::uint64_t> TakeRankedLines(std::vector<std::uint32_t>& keyLengths);
  // Calls visit(line, lines) for every distinct line in order, with the number of its lines.
  // Requires: Sort succeeded in mode 1.
  void VisitDistinct(const std::function<void(std::string_view, std::uint64_t)>& visit) const;

 private:
  std::unique_ptr<MemorySortState> state_;
};

// Sorts without a limit and writes the lines. Requires: text shorter than 4 GiB.
void SortLinesInMemory(std::string_view text, const LineOrder& order, ByteWriter& out,
                       LineGrouping grouping = LineGrouping::kTried, unsigned threads = 0);

// Elements are a rank (high 32 bits) and an identity (low 32 bits), in file order. Reorders them
// as the eight-tape natural merge does, comparing ranks only. scratch is working space. The work
// is spread over `threads` threads, or with 0 over as many as the processors allow; the result
// is the same.
void SimulateTapeMerge(std::vector<std::uint64_t>& elements, std::vector<std::uint64_t>& scratch,
                       unsigned threads = 0);

// Sorts the keys of chunk line by line and passes the sort to add (bool(MemorySort&)); a chunk
// whose index passes indexLimit is sorted in halves cut at a line end, and a single line
// whatever its index. Returns false as soon as add does.
template <class Add>
bool SortKeysInHalves(std::string_view chunk, const LineOrder& order, std::uint64_t indexLimit,
                      Add& add) {
  MemorySort sort;
  // Line by line: the hash tables of grouping, freed in the threads, would stay with them.
  if (sort.SortKeys(chunk, order, indexLimit, LineGrouping::kNever)) return add(sort);
  const std::size_t half = LastLineEnd(chunk.substr(0, chunk.size() / 2 + 1));
  if (half > 0 && half < chunk.size()) {
    return SortKeysInHalves(chunk.substr(0, half), order, indexLimit, add) &&
           SortKeysInHalves(chunk.substr(half), order, indexLimit, add);
  }
  MemorySort line;
  line.SortKeys(chunk, order, std::numeric_limits<std::uint64_t>::max(), LineGrouping::kNever);
  return add(line);
}

}  // namespace qv
