#include "word_lists/merge_sort.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/free_memory.h"
#include "word_lists/line_block.h"
#include "word_lists/line_heap.h"
#include "word_lists/line_order.h"
#include "word_lists/memory_sort.h"
#include "word_lists/ranked_sort.h"
#include "word_lists/streamed_ranked_sort.h"
#include "word_lists/tape_merge.h"
#include "word_lists/tape_reader.h"
#include "word_lists/text_lines.h"

namespace qv {
namespace {

constexpr std::uint64_t kMaxMemoryText = (std::uint64_t{1} << 32) - 2;

std::uint64_t ParseBudget(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  switch (*end) {
    case 'K':
    case 'k':
      return value << 10;
    case 'M':
    case 'm':
      return value << 20;
    case 'G':
    case 'g':
      return value << 30;
    case '\0':
      return value;
    default:
      return 0;
  }
}

// The buffer of each file on the disk path.
std::size_t BufferSizeOf(const MergeSortOptions& options) {
  if (options.bufferSize != 0) return options.bufferSize;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(
      options.memoryBudget / 64, std::uint64_t{4096}, std::uint64_t{1} << 20));
}

// How far the sort in memory went.
enum class InMemory {
  kSorted,
  kTooLarge,     // the file and the index of its lines pass the budget; the file is untouched
  kRanksTooMany  // so do the ranks of its lines alone, without the text; the file is untouched
};

// Sorts in memory when the file and the index of its lines fit the budget. In mode 0, when only
// the simulation of the order of equal lines does not fit beside the text, the text goes and
// the simulation runs over the ranks of the lines alone.
InMemory SortInMemory(std::string_view fileName, const LineOrder& order,
                      const MergeSortOptions& options) {
  const std::uint64_t budget = options.memoryBudget;
  const std::uint64_t length = FileLength(fileName);
  if (length > budget || length > kMaxMemoryText) return InMemory::kTooLarge;
  // Not zero-filled first: the read fills it.
  std::unique_ptr<char[]> bytes(new char[length]);
  std::size_t got = 0;
  {
    auto in = OpenInput(fileName, 1 << 16);
    got = in->Read(bytes.get(), length);
  }
  const std::string_view text(bytes.get(), got);
  MemorySort sort;
  if (!sort.SortKeys(text, order, budget - text.size())) return InMemory::kTooLarge;
  if (!sort.SettleTies(budget - text.size())) {
    bytes.reset();
    std::vector<std::uint32_t> keyLengths;
    std::vector<std::uint64_t> lines = sort.TakeRankedLines(keyLengths);
    return PlaceRankedLines(fileName, std::move(lines), std::move(keyLengths), budget,
                            BufferSizeOf(options))
               ? InMemory::kSorted
               : InMemory::kRanksTooMany;
  }
  auto out = OpenRewrite(fileName);
  sort.Write(*out);
  out->Close();
  return InMemory::kSorted;
}

// The eight tapes on disk, each either being written or being read.
class Tapes {
 public:
  explicit Tapes(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  void Create() {
    for (int k = 0; k < kTapes; ++k) writers_[k] = OpenRewrite(TapeName(k), bufferSize_);
  }
  ByteWriter& Writer(int k) { return *writers_[k]; }
  void Rewind() {
    for (int k = 0; k < kTapes; ++k) {
      writers_[k]->Close();
      writers_[k].reset();
      readers_[k] = std::make_unique<TapeReader>(TapeName(k), bufferSize_);
    }
  }
  bool ReadLine(int k, std::string_view& line) { return readers_[k]->Next(line); }
  void Close() {
    for (auto& reader : readers_) reader.reset();
  }

 private:
  std::size_t bufferSize_;
  std::array<std::unique_ptr<ByteWriter>, kTapes> writers_;
  std::array<std::unique_ptr<TapeReader>, kTapes> readers_;
};

// Every natural run to the next tape in turn.
void DistributeRuns(ByteReader& in, const LineOrder& order, Tapes& tapes) {
  int tape = 0;
  std::string previous;
  std::string line;
  while (in.ReadLine(line)) {
    if (order.Less(line, previous)) tape = (tape + 1) % kTapes;
    tapes.Writer(tape).WriteLine(line);
    line.swap(previous);
  }
}

// Sorts the lines of chunk in memory within indexLimit, each half on its own where they do not
// fit, and writes each sorted part to the next tape in turn.
void SortChunkToTapes(std::string_view chunk, const LineOrder& order, std::uint64_t indexLimit,
                      Tapes& tapes, int& tape) {
  MemorySort sort;
  if (!sort.Sort(chunk, order, indexLimit)) {
    const std::size_t half = LastLineEnd(chunk.substr(0, chunk.size() / 2 + 1));
    if (half > 0 && half < chunk.size()) {
      SortChunkToTapes(chunk.substr(0, half), order, indexLimit, tapes, tape);
      SortChunkToTapes(chunk.substr(half), order, indexLimit, tapes, tape);
      return;
    }
    // A single line: nothing to sort.
    SortLinesInMemory(chunk, order, tapes.Writer(tape), LineGrouping::kNever, 1);
  } else {
    sort.Write(tapes.Writer(tape));
  }
  tape = (tape + 1) % kTapes;
}

// How the budget of a sort on disk is shared: half for the index of a chunk, the rest for the
// file buffers and the chunk's text, less an eighth for the heap's own use of the threads.
struct ChunkShares {
  std::uint64_t indexLimit;
  std::size_t chunkSize;
};

ChunkShares SharesOf(std::uint64_t budget, std::size_t bufferSize) {
  const std::uint64_t indexLimit = budget / 2;
  const std::uint64_t buffers = std::uint64_t{kTapes + 1} * bufferSize;
  const std::uint64_t rest = budget - indexLimit - budget / 8;
  return {indexLimit,
          static_cast<std::size_t>(std::max<std::uint64_t>(rest - std::min(buffers, rest), 4096))};
}

// The index limit of a chunk, never below what the lines of the smallest chunk need however
// short they are (32 bytes a line): a tiny budget would otherwise sort every line on its own.
std::uint64_t IndexLimitOf(const ChunkShares& shares) {
  return std::max<std::uint64_t>(shares.indexLimit, 32 * 4096);
}

// For mode 1, where equal lines are the same bytes: runs as large as the budget allows, each
// sorted in memory, give the same final file in far fewer passes.
void DistributeSortedChunks(ByteReader& in, const LineOrder& order, std::uint64_t budget,
                            std::size_t bufferSize, Tapes& tapes) {
  const ChunkShares shares = SharesOf(budget, bufferSize);
  int tape = 0;
  ForEachChunk(in, shares.chunkSize, [&](std::string_view chunk) {
    SortChunkToTapes(chunk, order, IndexLimitOf(shares), tapes, tape);
    return true;
  });
}

// A sorted run of lines on the first tape.
struct SortedRun {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
};

// The runs of one merge into the file: each holds a file open.
constexpr std::size_t kMaxMergedRuns = 256;

// Sorts the lines of chunk in memory within indexLimit, each half on its own where they do not
// fit, and writes each sorted part as a run to out.
void SortChunkToRuns(std::string_view chunk, const LineOrder& order, std::uint64_t indexLimit,
                     ByteWriter& out, std::vector<SortedRun>& runs) {
  MemorySort sort;
  if (!sort.Sort(chunk, order, indexLimit, LineGrouping::kNever)) {
    const std::size_t half = LastLineEnd(chunk.substr(0, chunk.size() / 2 + 1));
    if (half > 0 && half < chunk.size()) {
      SortChunkToRuns(chunk.substr(0, half), order, indexLimit, out, runs);
      SortChunkToRuns(chunk.substr(half), order, indexLimit, out, runs);
      return;
    }
    // A single line: nothing to sort.
    sort.Sort(chunk, order, std::numeric_limits<std::uint64_t>::max());
  }
  sort.Write(out);
  SortedRun run{runs.empty() ? 0 : runs.back().offset + runs.back().bytes, 0};
  ForEachLine(chunk, [&](std::size_t, std::size_t length) {
    run.bytes += length + 2;
    return true;
  });
  runs.push_back(run);
}

// For mode 1, where equal lines are the same bytes and any merge gives the same file: runs as
// large as the budget allows, each sorted in memory, merged at once into the file. False, the
// file untouched, when the runs are more than one merge reads.
bool SortChunksAndMerge(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                        std::size_t bufferSize) {
  const ChunkShares shares = SharesOf(budget, bufferSize);
  if (FileLength(fileName) / shares.chunkSize >= kMaxMergedRuns) return false;
  const std::uint64_t indexLimit = IndexLimitOf(shares);
  std::vector<SortedRun> runs;
  {
    auto in = OpenInput(fileName, bufferSize);
    auto tape = OpenRewrite(TapeName(0), bufferSize);
    ForEachChunk(*in, shares.chunkSize, [&](std::string_view chunk) {
      SortChunkToRuns(chunk, order, indexLimit, *tape, runs);
      return runs.size() <= kMaxMergedRuns;
    });
    tape->Close();
  }
  if (runs.size() > kMaxMergedRuns) return false;
  ReturnFreedMemory();
  const auto readerBytes = static_cast<std::size_t>(std::clamp<std::uint64_t>(
      budget / 2 / std::max<std::size_t>(runs.size(), 1), 4096, std::uint64_t{1} << 20));
  std::vector<std::unique_ptr<TapeReader>> readers;
  LineHeap heads;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    readers.push_back(
        std::make_unique<TapeReader>(TapeName(0), readerBytes, runs[r].offset, runs[r].bytes));
    std::string_view line;
    if (readers[r]->Next(line)) heads.Push({order.Prefix(line), line, r});
  }
  auto out = OpenRewrite(fileName, bufferSize);
  {
    LineBlock lines(*out);
    while (!heads.Empty()) {
      const LineHead head = heads.Top();
      lines.Add(head.line);
      std::string_view next;
      if (readers[head.run]->Next(next)) {
        heads.ReplaceTop({order.Prefix(next), next, head.run});
      } else {
        heads.PopTop();
      }
    }
    lines.Flush();
  }
  out->Close();
  return true;
}

// The distinct lines of a file in order, each with the number of its lines.
class DistinctLines {
 public:
  std::uint64_t Bytes() const {
    return arena_.capacity() + lines_.capacity() * sizeof(Line) + 2 * kBlock;
  }

  // Merges the chunk's distinct lines into these; false when they are many, a text that
  // repeats little.
  bool Merge(const MemorySort& chunk, const LineOrder& order) {
    std::string arena;
    std::vector<Line> lines;
    arena.reserve(arena_.size());
    lines.reserve(lines_.size());
    std::size_t mine = 0;
    std::uint64_t chunkLines = 0;
    std::size_t chunkDistinct = 0;
    const auto add = [&](std::string_view line, std::uint64_t count) {
      lines.push_back({arena.size(), line.size(), count});
      arena.append(line);
    };
    chunk.VisitDistinct([&](std::string_view line, std::uint64_t count) {
      ++chunkDistinct;
      chunkLines += count;
      for (; mine < lines_.size(); ++mine) {
        const int c = order.Compare(View(lines_[mine]), line);
        if (c > 0) break;
        if (c == 0) {
          count += lines_[mine++].count;
          break;
        }
        add(View(lines_[mine]), lines_[mine].count);
      }
      add(line, count);
    });
    for (; mine < lines_.size(); ++mine) add(View(lines_[mine]), lines_[mine].count);
    arena_.swap(arena);
    lines_.swap(lines);
    return chunkDistinct * kRepeatsAtLeast <= chunkLines;
  }

  // Each line as often as it stands in the file; a line is formatted once and its copies
  // written in blocks.
  void Write(ByteWriter& out) const {
    std::string block;
    block.reserve(kBlock);
    for (const Line& line : lines_) {
      const std::string_view bytes = View(line);
      const std::size_t size = bytes.size() + 2;
      const std::uint64_t copies = std::max<std::uint64_t>(1, kBlock / size);
      block.clear();
      for (std::uint64_t c = 0; c < std::min(copies, line.count); ++c) {
        block.append(bytes).append("\r\n");
      }
      for (std::uint64_t left = line.count; left > 0;) {
        const std::uint64_t now = std::min(left, copies);
        out.Write(std::string_view(block).substr(0, now * size));
        left -= now;
      }
    }
  }

 private:
  // A text whose chunks have fewer repeats than this a distinct line is sorted through the
  // tapes.
  static constexpr std::uint64_t kRepeatsAtLeast = 8;
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  struct Line {
    std::size_t offset;
    std::size_t length;
    std::uint64_t count;
  };
  std::string_view View(const Line& line) const {
    return std::string_view(arena_).substr(line.offset, line.length);
  }

  std::string arena_;
  std::vector<Line> lines_;
};

// For mode 1 on disk: the distinct lines of a text with many repeats (a word list) fit in memory
// where the text does not. Each chunk is sorted in memory and its distinct lines merged with
// those of the chunks before, with their counts; the file is then written from them, no tapes
// needed. False (the file untouched) when a chunk repeats little or the lines pass the budget.
bool SortDistinctLines(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                       std::size_t bufferSize) {
  const ChunkShares shares = SharesOf(budget / 2, bufferSize);
  DistinctLines distinct;
  bool fits = true;
  {
    auto in = OpenInput(fileName, bufferSize);
    ForEachChunk(*in, shares.chunkSize, [&](std::string_view chunk) {
      MemorySort sort;
      fits = sort.Sort(chunk, order, shares.indexLimit) && distinct.Merge(sort, order) &&
             distinct.Bytes() <= budget / 2;
      return fits;
    });
  }
  if (!fits) return false;
  auto out = OpenRewrite(fileName, bufferSize);
  distinct.Write(*out);
  out->Close();
  return true;
}

// The heads of the tapes on disk during a merge, written to out.
class TapeHeads {
 public:
  TapeHeads(Tapes& tapes, const LineOrder& order, ByteWriter& out)
      : tapes_(tapes), order_(order), out_(out) {
    for (int k = 0; k < kTapes; ++k) hasLines_[k] = tapes.ReadLine(k, head_[k]);
  }

  bool HasLines(int k) const { return hasLines_[k]; }
  bool HeadLess(int a, int b) const { return order_.Less(head_[a], head_[b]); }

  // Tape k goes on while its run does and its next line would win against every other head in
  // a run: below it, or equal to the head of a higher tape.
  TapeStep Take(int k, const std::array<bool, kTapes>& inRun) {
    for (;;) {
      out_.WriteLine(head_[k]);
      written_.assign(head_[k]);
      if (!tapes_.ReadLine(k, head_[k])) return TapeStep::kTapeEmpty;
      if (order_.Less(head_[k], written_)) return TapeStep::kRunEnded;
      for (int other = 0; other < kTapes; ++other) {
        if (other == k || !inRun[other]) continue;
        const int c = order_.Compare(head_[k], head_[other]);
        if (c > 0 || (c == 0 && other < k)) return TapeStep::kRunGoesOn;
      }
    }
  }

 private:
  Tapes& tapes_;
  const LineOrder& order_;
  ByteWriter& out_;
  std::array<std::string_view, kTapes> head_;
  std::array<bool, kTapes> hasLines_{};
  std::string written_;
};

// ranksFit: in mode 0, whether the ranks of the lines may fit the budget where the text does not.
void SortOnDisk(const MergeSortOptions& options, std::string_view fileName, const LineOrder& order,
                bool ranksFit) {
  const std::size_t bufferSize = BufferSizeOf(options);
  if (order.mode() == 1) {
    if (SortDistinctLines(fileName, order, options.memoryBudget, bufferSize)) return;
    ReturnFreedMemory();
    if (SortChunksAndMerge(fileName, order, options.memoryBudget, bufferSize)) return;
    ReturnFreedMemory();
  }
  if (order.mode() == 0) {
    if (ranksFit && SortByRanks(fileName, order, options.memoryBudget, bufferSize)) return;
    ReturnFreedMemory();
    if (SortByStreamedRanks(fileName, order, options.memoryBudget, bufferSize)) return;
    ReturnFreedMemory();
  }
  Tapes tapes(bufferSize);
  bool firstPass = true;
  for (;;) {
    auto in = OpenInput(fileName, bufferSize);
    tapes.Create();
    if (firstPass && order.mode() == 1) {
      DistributeSortedChunks(*in, order, options.memoryBudget, bufferSize, tapes);
    } else {
      DistributeRuns(*in, order, tapes);
    }
    firstPass = false;
    in.reset();
    auto out = OpenRewrite(fileName, bufferSize);
    tapes.Rewind();
    TapeHeads heads(tapes, order, *out);
    const int runs = MergeTapePass(heads);
    out->Close();
    tapes.Close();
    if (runs == 1) return;
  }
}

}  // namespace

std::uint64_t SortMemoryBudget() {
  static const std::uint64_t budget = [] {
    const char* text = std::getenv("QUARVELO_SORT_MEMORY");
    const std::uint64_t value = text == nullptr ? 0 : ParseBudget(text);
    return value == 0 ? kDefaultSortMemory : value;
  }();
  return budget;
}

bool IsSortTape(std::string_view fileName) {
  for (int k = 0; k < kTapes; ++k) {
    if (SameFile(fileName, TapeName(k))) return true;
  }
  return false;
}

std::vector<std::unique_ptr<WorkFile>> ClaimSortTapes(std::string_view fileName) {
  // A tape that is the file itself would overwrite it.
  if (IsSortTape(fileName)) RaiseError(kErrFileAlreadyOpen);
  std::vector<std::unique_ptr<WorkFile>> tapes;
  for (int k = 0; k < kTapes; ++k) tapes.push_back(std::make_unique<WorkFile>(TapeName(k)));
  return tapes;
}

void RunMergeSort(const MergeSortOptions& options, std::string_view fileName) {
  CloseAllFiles();
  const auto tapes = ClaimSortTapes(fileName);
  const LineOrder order(options.mode);
  const InMemory inMemory = SortInMemory(fileName, order, options);
  if (inMemory != InMemory::kSorted) {
    SortOnDisk(options, fileName, order, inMemory != InMemory::kRanksTooMany);
  }
}

void MergeSortFile(std::string_view fileName, int mode) {
  MergeSortOptions options;
  options.mode = mode;
  options.memoryBudget = SortMemoryBudget();
  RunMergeSort(options, fileName);
}

}  // namespace qv
