#include "word_lists/merge_sort.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/free_memory.h"
#include "word_lists/line_order.h"
#include "word_lists/memory_sort.h"
#include "word_lists/tape_merge.h"

namespace qv {
namespace {

constexpr std::uint64_t kMaxMemoryText = (std::uint64_t{1} << 32) - 2;

std::string TapeName(int k) { return "WSORT.$" + std::to_string(k + 1); }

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

// Sorts in memory when the file and the index of its lines fit the budget; false (the file
// untouched) otherwise.
bool SortInMemory(std::string_view fileName, const LineOrder& order, std::uint64_t budget) {
  const std::uint64_t length = FileLength(fileName);
  if (length > budget || length > kMaxMemoryText) return false;
  // Not zero-filled first: the read fills it.
  const std::unique_ptr<char[]> bytes(new char[length]);
  std::size_t got = 0;
  {
    auto in = OpenInput(fileName, 1 << 16);
    got = in->Read(bytes.get(), length);
  }
  const std::string_view text(bytes.get(), got);
  MemorySort sort;
  if (!sort.Sort(text, order, budget - text.size())) return false;
  auto out = OpenOutput(fileName);
  sort.Write(*out);
  out->Close();
  return true;
}

// The lines of a tape, read in large blocks and handed out where they lie in the block. A tape
// holds only lines this sort wrote, each ended by CR LF (a line holds no CR).
class TapeReader {
 public:
  TapeReader(std::string_view name, std::size_t bufferSize)
      : in_(OpenInput(name, 4096)), block_(std::max<std::size_t>(bufferSize, 4096)) {}

  // The next line, valid until the next call; false at the tape's end.
  bool Next(std::string_view& line) {
    for (;;) {
      const char* start = block_.data() + pos_;
      const void* cr = std::memchr(start, '\r', end_ - pos_);
      if (cr != nullptr) {
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        // The LF after the CR must be in the block too.
        if (pos_ + n + 1 < end_ || ended_) {
          line = std::string_view(start, n);
          pos_ += n + 1;
          if (pos_ < end_ && block_[pos_] == '\n') ++pos_;
          return true;
        }
      } else if (ended_) {
        if (pos_ == end_) return false;
        line = std::string_view(start, end_ - pos_);
        pos_ = end_;
        return true;
      }
      Refill();
    }
  }

 private:
  // Keeps the bytes not handed out, at the block's start, and reads after them; a line longer
  // than the block makes it grow.
  void Refill() {
    std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (end_ == block_.size()) block_.resize(2 * block_.size());
    const std::size_t got = in_->Read(block_.data() + end_, block_.size() - end_);
    end_ += got;
    if (got == 0) ended_ = true;
  }

  std::unique_ptr<ByteReader> in_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The eight tapes on disk, each either being written or being read.
class Tapes {
 public:
  explicit Tapes(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  void Create() {
    for (int k = 0; k < kTapes; ++k) writers_[k] = OpenOutput(TapeName(k), bufferSize_);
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

// The end of the last whole line of chunk[0, size): after a CR and the LF that follows it. A CR
// that is the last byte may yet have its LF to come, so it is not taken; 0 when there is none.
std::size_t LastLineEnd(std::string_view chunk) {
  if (chunk.size() < 2) return 0;
  const std::size_t cr = chunk.find_last_of('\r', chunk.size() - 2);
  if (cr == std::string_view::npos) return 0;
  return chunk[cr + 1] == '\n' ? cr + 2 : cr + 1;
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

// Calls sortChunk(text) for the text in chunks of about chunkSize bytes, each cut after its
// last whole line; the text ends at the end-of-file sign. One buffer holds each chunk and the
// start of the next.
template <class SortChunk>
void ForEachChunk(ByteReader& in, std::size_t chunkSize, SortChunk&& sortChunk) {
  std::string chunk;
  bool ended = false;
  while (!ended) {
    const std::size_t have = chunk.size();
    chunk.resize(std::max(chunkSize, 2 * have));
    const std::size_t got = in.Read(chunk.data() + have, chunk.size() - have);
    ended = have + got < chunk.size();
    chunk.resize(have + got);
    if (const std::size_t eof = chunk.find('\x1a', have); eof != std::string::npos) {
      chunk.resize(eof);
      ended = true;
    }
    const std::size_t cut = ended ? chunk.size() : LastLineEnd(chunk);
    if (cut == 0 && !ended) continue;  // one line longer than the chunk: read on
    if (cut > 0 && !sortChunk(std::string_view(chunk).substr(0, cut))) return;
    chunk.erase(0, cut);
  }
}

// For mode 1, where equal lines are the same bytes: runs as large as the budget allows, each
// sorted in memory, give the same final file in far fewer passes.
void DistributeSortedChunks(ByteReader& in, const LineOrder& order, std::uint64_t budget,
                            std::size_t bufferSize, Tapes& tapes) {
  const ChunkShares shares = SharesOf(budget, bufferSize);
  int tape = 0;
  ForEachChunk(in, shares.chunkSize, [&](std::string_view chunk) {
    SortChunkToTapes(chunk, order, shares.indexLimit, tapes, tape);
    return true;
  });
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
  auto out = OpenOutput(fileName, bufferSize);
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

void SortOnDisk(const MergeSortOptions& options, std::string_view fileName,
                const LineOrder& order) {
  const std::size_t bufferSize =
      options.bufferSize != 0
          ? options.bufferSize
          : static_cast<std::size_t>(std::clamp<std::uint64_t>(
                options.memoryBudget / 64, std::uint64_t{4096}, std::uint64_t{1} << 20));
  if (order.mode() == 1) {
    if (SortDistinctLines(fileName, order, options.memoryBudget, bufferSize)) return;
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
    auto out = OpenOutput(fileName, bufferSize);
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
  if (!SortInMemory(fileName, order, options.memoryBudget)) SortOnDisk(options, fileName, order);
}

void MergeSortFile(std::string_view fileName, int mode) {
  MergeSortOptions options;
  options.mode = mode;
  options.memoryBudget = SortMemoryBudget();
  RunMergeSort(options, fileName);
}

}  // namespace qv
