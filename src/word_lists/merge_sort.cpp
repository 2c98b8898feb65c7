#include "word_lists/merge_sort.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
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
      readers_[k] = OpenInput(TapeName(k), bufferSize_);
    }
  }
  bool ReadLine(int k, std::string& line) { return readers_[k]->ReadLine(line); }
  void Close() {
    for (auto& reader : readers_) reader.reset();
  }

 private:
  std::size_t bufferSize_;
  std::array<std::unique_ptr<ByteWriter>, kTapes> writers_;
  std::array<std::unique_ptr<ByteReader>, kTapes> readers_;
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

// For mode 1, where equal lines are the same bytes: runs as large as the budget allows, each
// sorted in memory, give the same final file in far fewer passes.
void DistributeSortedChunks(ByteReader& in, const LineOrder& order, std::uint64_t budget,
                            Tapes& tapes) {
  const std::uint64_t chunkBudget = budget / 2;
  std::string chunk;
  std::string line;
  std::uint64_t lines = 0;
  int tape = 0;
  bool more = in.ReadLine(line);
  while (more) {
    chunk.append(line).append("\r\n");
    ++lines;
    more = in.ReadLine(line);
    if (!more || chunk.size() + kMemoryPerLine * lines > chunkBudget) {
      SortLinesInMemory(chunk, order, tapes.Writer(tape));
      tape = (tape + 1) % kTapes;
      chunk.clear();
      lines = 0;
    }
  }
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

  TapeStep Take(int k, const std::array<bool, kTapes>& /*inRun*/) {
    out_.WriteLine(head_[k]);
    written_.swap(head_[k]);
    if (!tapes_.ReadLine(k, head_[k])) return TapeStep::kTapeEmpty;
    return order_.Less(head_[k], written_) ? TapeStep::kRunEnded : TapeStep::kRunGoesOn;
  }

 private:
  Tapes& tapes_;
  const LineOrder& order_;
  ByteWriter& out_;
  std::array<std::string, kTapes> head_;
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
  Tapes tapes(bufferSize);
  bool firstPass = true;
  for (;;) {
    auto in = OpenInput(fileName, bufferSize);
    tapes.Create();
    if (firstPass && order.mode() == 1) {
      DistributeSortedChunks(*in, order, options.memoryBudget, tapes);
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

void RunMergeSort(const MergeSortOptions& options, std::string_view fileName) {
  CloseAllFiles();
  // A tape that is the file itself would overwrite it.
  for (int k = 0; k < kTapes; ++k) {
    if (SameFile(fileName, TapeName(k))) RaiseError(kErrFileAlreadyOpen);
  }
  const LineOrder order(options.mode);
  if (!SortInMemory(fileName, order, options.memoryBudget)) SortOnDisk(options, fileName, order);
  for (int k = 0; k < kTapes; ++k) DeleteIfExists(TapeName(k));
}

void MergeSortFile(std::string_view fileName, int mode) {
  MergeSortOptions options;
  options.mode = mode;
  options.memoryBudget = SortMemoryBudget();
  RunMergeSort(options, fileName);
}

}  // namespace qv
