#include "word_lists/ranked_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/free_memory.h"
#include "platform/text_case.h"
#include "word_lists/line_block.h"
#include "word_lists/memory_sort.h"
#include "word_lists/tape_merge.h"
#include "word_lists/tape_reader.h"
#include "word_lists/text_lines.h"

namespace qv {
namespace {

// The place of a line in the sorted file: the part of the file it falls in (the high bits) and
// its offset in that part. A part is copied together in memory.
constexpr int kPartShift = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kPartShift) - 1;
constexpr std::uint64_t kNumberMask = 0xFFFFFFFF;

// What the heap and the file buffers may take beside the arrays counted.
std::uint64_t Slack(std::uint64_t budget) { return budget / 8; }

// From the lines in sorted order: places[number] for every line, and the size of each part,
// which holds at most partLimit bytes unless a single line is longer.
std::vector<std::uint64_t> LayOut(const std::vector<std::uint64_t>& lines,
                                  const std::vector<std::uint32_t>& keyLengths,
                                  std::vector<std::uint64_t>& places, std::uint64_t partLimit) {
  std::vector<std::uint64_t> partSizes;
  std::uint64_t used = 0;
  for (const std::uint64_t line : lines) {
    const std::uint64_t size = std::uint64_t{keyLengths[RankOf(line)]} + 2;
    if (used > 0 && used + size > partLimit) {
      partSizes.push_back(used);
      used = 0;
    }
    places[line & kNumberMask] = std::uint64_t{partSizes.size()} << kPartShift | used;
    used += size;
  }
  if (!lines.empty()) partSizes.push_back(used);
  return partSizes;
}

// Calls copy(line, place) for every line of the file in order.
template <class Copy>
void ForEachPlacedLine(std::string_view fileName, const std::vector<std::uint64_t>& places,
                       std::size_t bufferSize, Copy&& copy) {
  auto in = OpenInput(fileName, bufferSize);
  std::size_t number = 0;
  ForEachChunk(*in, bufferSize, [&](std::string_view chunk) {
    ForEachLine(chunk, [&](std::size_t offset, std::size_t length) {
      copy(chunk.substr(offset, length), places[number++]);
      return true;
    });
    return true;
  });
}

void PutLine(char* part, std::string_view line, std::uint64_t place) {
  char* to = part + (place & kOffsetMask);
  std::memcpy(to, line.data(), line.size());
  to[line.size()] = '\r';
  to[line.size() + 1] = '\n';
}

// The file fits in one part: read whole into it, then written over the file.
void PlaceInMemory(std::string_view fileName, const std::vector<std::uint64_t>& places,
                   std::uint64_t size, std::size_t bufferSize) {
  const std::unique_ptr<char[]> part(new char[size]);
  ForEachPlacedLine(fileName, places, bufferSize, [&](std::string_view line, std::uint64_t place) {
    PutLine(part.get(), line, place);
  });
  auto out = OpenRewrite(fileName, bufferSize);
  out->Write(std::string_view(part.get(), size));
  out->Close();
}

// A line on a tape of parts: its place and its length, then its bytes.
constexpr std::size_t kHeadSize = sizeof(std::uint64_t) + sizeof(std::uint32_t);

// The lines of a tape of parts, read in large blocks and handed out where they lie in the block.
class PlacedLineReader {
 public:
  PlacedLineReader(std::string_view name, std::size_t bufferSize)
      : in_(OpenInput(name, 4096)), block_(std::max<std::size_t>(bufferSize, 1 << 16)) {}

  // The next line and its place, valid until the next call; false at the tape's end.
  bool Next(std::string_view& line, std::uint64_t& place) {
    if (!Have(kHeadSize)) return false;
    std::uint32_t length = 0;
    std::memcpy(&place, block_.data() + pos_, sizeof place);
    std::memcpy(&length, block_.data() + pos_ + sizeof place, sizeof length);
    if (!Have(kHeadSize + length)) return false;
    line = std::string_view(block_.data() + pos_ + kHeadSize, length);
    pos_ += kHeadSize + length;
    return true;
  }

 private:
  // Whether n bytes stand from pos_ on, reading more (and growing the block) where they do not.
  bool Have(std::size_t n) {
    if (end_ - pos_ >= n) return true;
    std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (block_.size() < n) block_.resize(n);
    end_ += in_->Read(block_.data() + end_, block_.size() - end_);
    return end_ >= n;
  }

  std::unique_ptr<ByteReader> in_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Several parts: the lines dealt to the tapes by their parts, consecutive parts sharing a tape,
// then each part gathered from its tape and written in turn.
void PlaceThroughTapes(std::string_view fileName, const std::vector<std::uint64_t>& places,
                       const std::vector<std::uint64_t>& partSizes, std::size_t bufferSize) {
  const std::size_t parts = partSizes.size();
  const std::size_t partsPerTape = (parts + kTapes - 1) / kTapes;
  {
    std::array<std::unique_ptr<ByteWriter>, kTapes> tapes;
    for (int k = 0; k < kTapes; ++k) tapes[k] = OpenRewrite(TapeName(k), bufferSize);
    ForEachPlacedLine(fileName, places, bufferSize,
                      [&](std::string_view line, std::uint64_t place) {
                        ByteWriter& tape = *tapes[(place >> kPartShift) / partsPerTape];
                        const auto length = static_cast<std::uint32_t>(line.size());
                        char head[kHeadSize];
                        std::memcpy(head, &place, sizeof place);
                        std::memcpy(head + sizeof place, &length, sizeof length);
                        tape.Write(std::string_view(head, kHeadSize));
                        tape.Write(line);
                      });
    for (auto& tape : tapes) tape->Close();
  }
  const std::uint64_t largest = *std::max_element(partSizes.begin(), partSizes.end());
  const std::unique_ptr<char[]> block(new char[largest]);
  auto out = OpenRewrite(fileName, bufferSize);
  for (std::size_t part = 0; part < parts; ++part) {
    PlacedLineReader tape(TapeName(static_cast<int>(part / partsPerTape)), bufferSize);
    std::string_view line;
    std::uint64_t place = 0;
    while (tape.Next(line, place)) {
      if ((place >> kPartShift) == part) PutLine(block.get(), line, place);
    }
    out->Write(std::string_view(block.get(), partSizes[part]));
  }
  out->Close();
}

// The lines of a file ranked chunk by chunk: each chunk is sorted by its keys in memory, the
// ranks of its lines kept and its distinct keys, folded, written as a run to the next tape in
// turn; merging the runs then gives every key its rank in the whole file.
class ChunkRanker {
 public:
  ChunkRanker(const LineOrder& order, std::uint64_t indexLimit, std::uint64_t maxLines,
              std::size_t bufferSize)
      : order_(order), indexLimit_(indexLimit), maxLines_(maxLines), bufferSize_(bufferSize) {
    for (int k = 0; k < kTapes; ++k) writers_[k] = OpenRewrite(TapeName(k), bufferSize);
  }

  // False when the lines pass maxLines. A chunk whose index passes the limit is ranked in
  // halves.
  bool Rank(std::string_view chunk) {
    auto add = [this](MemorySort& sort) { return AddRun(sort); };
    return SortKeysInHalves(chunk, order_, indexLimit_, add);
  }

  // The lines in file order with their ranks in the whole file, as PlaceRankedLines takes
  // them; the ranks of the chunks are freed.
  std::vector<std::uint64_t> Lines(std::vector<std::uint32_t>& keyLengths) {
    for (auto& writer : writers_) writer->Close();
    const std::vector<std::vector<std::uint32_t>> ranks = MergeRuns(keyLengths);
    std::vector<std::uint64_t> lines(lines_);
    std::uint64_t number = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      for (const std::uint32_t local : runs_[r].ranks) {
        lines[number] = std::uint64_t{ranks[r][local]} << 32 | number;
        ++number;
      }
      std::vector<std::uint32_t>().swap(runs_[r].ranks);
    }
    return lines;
  }

 private:
  struct Run {
    int tape = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::size_t keys = 0;
    std::vector<std::uint32_t> ranks;  // of the chunk's lines among its keys, in file order
  };

  bool AddRun(MemorySort& sort) {
    Run run;
    run.tape = static_cast<int>(runs_.size() % kTapes);
    run.offset = written_[run.tape];
    {
      LineBlock keys(*writers_[run.tape]);
      const auto& upper = UpperTable();
      const bool fold = order_.mode() == 0;
      std::string folded;
      sort.VisitKeys([&](std::string_view key) {
        folded.assign(key);
        if (fold) {
          for (char& c : folded) c = static_cast<char>(upper[static_cast<std::uint8_t>(c)]);
        }
        keys.Add(folded);
        run.bytes += key.size() + 2;
      });
      keys.Flush();
    }
    written_[run.tape] += run.bytes;
    std::vector<std::uint32_t> lengths;
    const std::vector<std::uint64_t> lines = sort.TakeRankedLines(lengths);
    run.keys = lengths.size();
    lines_ += lines.size();
    if (lines_ > maxLines_) return false;
    run.ranks.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) run.ranks[i] = RankOf(lines[i]);
    runs_.push_back(std::move(run));
    return true;
  }

  // For each run, the rank in the whole file of each of its keys; keyLengths gets the length of
  // the keys of each rank. Folded keys compare as their bytes.
  std::vector<std::vector<std::uint32_t>> MergeRuns(std::vector<std::uint32_t>& keyLengths) {
    using Head = std::pair<std::string_view, std::size_t>;
    const auto later = [](const Head& a, const Head& b) { return a.first > b.first; };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    std::vector<std::unique_ptr<TapeReader>> readers;
    std::vector<std::vector<std::uint32_t>> ranks(runs_.size());
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      const Run& run = runs_[r];
      readers.push_back(
          std::make_unique<TapeReader>(TapeName(run.tape), bufferSize_, run.offset, run.bytes));
      ranks[r].reserve(run.keys);
      std::string_view key;
      if (readers[r]->Next(key)) heads.push({key, r});
    }
    keyLengths.clear();
    std::string last;
    while (!heads.empty()) {
      const auto [key, r] = heads.top();
      heads.pop();
      if (keyLengths.empty() || key != last) {
        last.assign(key);
        keyLengths.push_back(static_cast<std::uint32_t>(key.size()));
      }
      ranks[r].push_back(static_cast<std::uint32_t>(keyLengths.size() - 1));
      std::string_view next;
      if (readers[r]->Next(next)) heads.push({next, r});
    }
    return ranks;
  }

  const LineOrder& order_;
  std::uint64_t indexLimit_;
  std::uint64_t maxLines_;
  std::size_t bufferSize_;
  std::array<std::unique_ptr<ByteWriter>, kTapes> writers_;
  std::array<std::uint64_t, kTapes> written_{};
  std::vector<Run> runs_;
  std::uint64_t lines_ = 0;
};

// Whether the file has at most maxLines lines, counted in blocks (the text's end aside: an
// estimate from above).
bool LinesAtMost(std::string_view fileName, std::uint64_t maxLines, std::size_t bufferSize) {
  auto in = OpenInput(fileName, 4096);
  std::vector<char> block(std::max<std::size_t>(bufferSize, 1 << 16));
  std::uint64_t lines = 1;
  for (std::size_t got; (got = in->Read(block.data(), block.size())) > 0;) {
    lines += CountLinesAtMost(std::string_view(block.data(), got)) - 1;
    if (lines > maxLines) return false;
  }
  return true;
}

}  // namespace

bool PlaceRankedLines(std::string_view fileName, std::vector<std::uint64_t> lines,
                      std::vector<std::uint32_t> keyLengths, std::uint64_t budget,
                      std::size_t bufferSize) {
  const std::uint64_t n = lines.size();
  // The lines and the simulation's tapes, then the places and one part of the file.
  const std::uint64_t arrays = 16 * n + 4 * std::uint64_t{keyLengths.size()};
  if (arrays + Slack(budget) > budget) return false;
  // A part leaves a quarter of the budget to the file buffers and the blocks the heap still
  // holds from the ranking.
  const std::uint64_t partLimit =
      std::min(budget - budget / 4 - 8 * n, std::uint64_t{1} << (kPartShift - 1));
  std::vector<std::uint64_t> places;
  SimulateTapeMerge(lines, places);
  const std::vector<std::uint64_t> partSizes = LayOut(lines, keyLengths, places, partLimit);
  std::vector<std::uint64_t>().swap(lines);
  std::vector<std::uint32_t>().swap(keyLengths);
  ReturnFreedMemory();
  if (partSizes.size() > 1) {
    PlaceThroughTapes(fileName, places, partSizes, bufferSize);
  } else {
    PlaceInMemory(fileName, places, partSizes.empty() ? 0 : partSizes[0], bufferSize);
  }
  return true;
}

bool SortByRanks(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                 std::size_t bufferSize) {
  // At most 20 bytes a line: the lines with their ranks, the simulation's tapes and the length
  // of each key.
  const std::uint64_t maxLines =
      std::min<std::uint64_t>((budget - Slack(budget)) / 20, std::uint64_t{kNumberMask});
  // Counting first is cheap beside ranking most of a file that then does not fit.
  if (!LinesAtMost(fileName, maxLines, bufferSize)) return false;
  // A chunk's text and its index, beside the ranks of the lines so far.
  const std::uint64_t textShare = budget / 5;
  const std::uint64_t indexShare = budget / 10 * 3;
  std::vector<std::uint32_t> keyLengths;
  std::vector<std::uint64_t> lines;
  {
    ChunkRanker ranker(order, indexShare, maxLines, bufferSize);
    bool fits = true;
    {
      auto in = OpenInput(fileName, bufferSize);
      const auto chunkSize = static_cast<std::size_t>(std::max<std::uint64_t>(textShare, 4096));
      ForEachChunk(*in, chunkSize, [&](std::string_view chunk) {
        fits = ranker.Rank(chunk);
        return fits;
      });
    }
    if (!fits) return false;
    lines = ranker.Lines(keyLengths);
  }
  // The ranks of the chunks were many small blocks.
  ReturnFreedMemory();
  return PlaceRankedLines(fileName, std::move(lines), std::move(keyLengths), budget, bufferSize);
}

}  // namespace qv
