#include "word_lists/streamed_ranked_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/free_memory.h"
#include "platform/text_case.h"
#include "word_lists/line_block.h"
#include "word_lists/line_heap.h"
#include "word_lists/memory_sort.h"
#include "word_lists/tape_merge.h"
#include "word_lists/tape_reader.h"
#include "word_lists/text_lines.h"

namespace qv {
namespace {

// The runs of keys merged at once, and the chunks interleaved at once: each holds a file open.
constexpr std::size_t kMaxRuns = 256;
constexpr std::uint64_t kNumberMask = 0xFFFFFFFF;

// The smallest chunk of text, and an index that holds its lines however short: 32 bytes a line.
constexpr std::size_t kMinChunk = 4096;
constexpr std::uint64_t kMinIndex = 32 * kMinChunk;

// What each tape holds. The simulation's tapes take turns on the first two.
constexpr int kKeyTape = 2;        // the folded keys of each run, run after run
constexpr int kLocalRankTape = 3;  // each line's rank among its run's keys, in file order
constexpr int kStreamTape = 4;     // the runs' ranks in the file, then the chunks' orders
constexpr int kSourceTape = 5;     // the chunk of each line of the sorted file
constexpr int kGatheredTape = 6;   // each chunk's lines in their sorted order

// Where the blocks of one stream lie in a file of several: all full but the last.
struct BlockList {
  std::vector<std::uint64_t> offsets;
  std::size_t lastCount = 0;
};

// Several streams of records in one file: each stream gathers its records in a block of its
// own, and a full block is added to the file, its place noted in the stream's list.
template <class T>
class StreamWriter {
 public:
  StreamWriter(int tape, std::size_t streams, std::size_t blockBytes)
      : out_(OpenRewrite(TapeName(tape), 4096)),
        records_(std::max<std::size_t>(blockBytes / sizeof(T), 1)),
        blocks_(streams * records_),
        used_(streams),
        lists_(streams) {}

  void Add(std::size_t stream, T value) {
    blocks_[stream * records_ + used_[stream]] = value;
    if (++used_[stream] == records_) Spill(stream);
  }

  // The lists of the streams; the file is complete.
  std::vector<BlockList> Finish() {
    for (std::size_t s = 0; s < used_.size(); ++s) {
      if (used_[s] > 0) Spill(s);
    }
    std::vector<T>().swap(blocks_);
    out_->Close();
    return std::move(lists_);
  }

 private:
  void Spill(std::size_t stream) {
    lists_[stream].offsets.push_back(written_);
    lists_[stream].lastCount = used_[stream];
    const std::size_t bytes = used_[stream] * sizeof(T);
    out_->Write(
        std::string_view(reinterpret_cast<const char*>(&blocks_[stream * records_]), bytes));
    written_ += bytes;
    used_[stream] = 0;
  }

  std::unique_ptr<ByteWriter> out_;
  std::size_t records_;
  std::vector<T> blocks_;  // stream s gathers in [s * records_, (s + 1) * records_)
  std::vector<std::size_t> used_;
  std::vector<BlockList> lists_;
  std::uint64_t written_ = 0;
};

// One stream of a file that a StreamWriter wrote, read block by block.
template <class T>
class StreamReader {
 public:
  StreamReader(int tape, const BlockList& list, std::size_t blockRecords)
      : in_(OpenInput(TapeName(tape), 4096)), list_(list), block_(blockRecords) {}

  bool Next(T& value) {
    if (pos_ == end_ && !Load()) return false;
    value = block_[pos_++];
    return true;
  }

 private:
  bool Load() {
    if (next_ == list_.offsets.size()) return false;
    const std::size_t count = next_ + 1 == list_.offsets.size() ? list_.lastCount : block_.size();
    in_->Seek(list_.offsets[next_++]);
    in_->Read(reinterpret_cast<char*>(block_.data()), count * sizeof(T));
    pos_ = 0;
    end_ = count;
    return true;
  }

  std::unique_ptr<ByteReader> in_;
  const BlockList& list_;
  std::vector<T> block_;
  std::size_t next_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Fixed-size values written to a tape one after the other, and read back in pieces.
template <class T>
void WriteValues(ByteWriter& out, const std::vector<T>& values) {
  out.Write(
      std::string_view(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)));
}

template <class T>
class ValueReader {
 public:
  ValueReader(int tape, std::size_t bufferSize)
      : in_(OpenInput(TapeName(tape), 4096)),
        piece_(std::max<std::size_t>(bufferSize / sizeof(T), 1024)) {}

  T Next() {
    if (pos_ == end_) {
      end_ =
          in_->Read(reinterpret_cast<char*>(piece_.data()), piece_.size() * sizeof(T)) / sizeof(T);
      pos_ = 0;
    }
    return piece_[pos_++];
  }

 private:
  std::unique_ptr<ByteReader> in_;
  std::vector<T> piece_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// The upper-case form of eight bytes below 128 at once, where only a-z change: each loses bit
// 5. A byte's high bit after the additions tells whether it is at least 'a', or above 'z'.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
std::uint64_t UpperAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t fromA = word + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;
  return word ^ ((fromA & ~pastZ & kHighBits) >> 2);
}

// A run of the ranking: a chunk's lines, or part of them, sorted by their keys in memory.
struct RankRun {
  std::uint64_t keyOffset = 0;  // of its keys on their tape
  std::uint64_t keyBytes = 0;
  std::size_t keys = 0;
  std::size_t lines = 0;
};

// The lines of a file ranked chunk by chunk: each chunk is sorted by its keys in memory, its
// distinct keys written folded as a run to their tape and the ranks of its lines among them to
// theirs.
class StreamedRanker {
 public:
  StreamedRanker(const LineOrder& order, std::uint64_t indexLimit, std::size_t bufferSize)
      : order_(order),
        indexLimit_(indexLimit),
        keys_(OpenRewrite(TapeName(kKeyTape), bufferSize)),
        localRanks_(OpenRewrite(TapeName(kLocalRankTape), bufferSize)) {}

  // False when the runs pass kMaxRuns or the lines what a number holds. A chunk whose index
  // passes the limit is ranked in halves.
  bool Rank(std::string_view chunk) {
    auto add = [this](MemorySort& sort) { return AddRun(sort); };
    return SortKeysInHalves(chunk, order_, indexLimit_, add);
  }

  // The runs, the tapes complete.
  std::vector<RankRun> Finish() {
    keys_->Close();
    localRanks_->Close();
    return std::move(runs_);
  }

  std::uint64_t Lines() const { return lines_; }

 private:
  bool AddRun(MemorySort& sort) {
    RankRun run;
    run.keyOffset = keyBytes_;
    const auto& upper = UpperTable();
    sort.VisitKeys([&](std::string_view key) {
      if (keyBlock_.size() + key.size() + 2 > kKeyBlock) FlushKeys();
      const std::size_t at = keyBlock_.size();
      keyBlock_.resize(at + key.size() + 2);
      char* to = keyBlock_.data() + at;
      std::size_t i = 0;
      for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        if ((word & kHighBits) != 0) break;
        word = UpperAscii(word);
        std::memcpy(to + i, &word, 8);
      }
      for (; i < key.size(); ++i) {
        to[i] = static_cast<char>(upper[static_cast<std::uint8_t>(key[i])]);
      }
      to[key.size()] = '\r';
      to[key.size() + 1] = '\n';
      run.keyBytes += key.size() + 2;
    });
    FlushKeys();
    keyBytes_ += run.keyBytes;
    std::vector<std::uint32_t> lengths;
    const std::vector<std::uint64_t> lines = sort.TakeRankedLines(lengths);
    run.keys = lengths.size();
    run.lines = lines.size();
    lines_ += lines.size();
    std::vector<std::uint32_t> ranks(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ranks[i] = RankOf(lines[i]);
    WriteValues(*localRanks_, ranks);
    runs_.push_back(run);
    return runs_.size() <= kMaxRuns && lines_ <= kNumberMask;
  }

  // The folded keys are gathered in blocks of about this size before they are written.
  static constexpr std::size_t kKeyBlock = std::size_t{1} << 16;
  void FlushKeys() {
    keys_->Write(std::string_view(keyBlock_.data(), keyBlock_.size()));
    keyBlock_.clear();
  }

  const LineOrder& order_;
  std::uint64_t indexLimit_;
  std::vector<char> keyBlock_;
  std::unique_ptr<ByteWriter> keys_;
  std::unique_ptr<ByteWriter> localRanks_;
  std::uint64_t keyBytes_ = 0;
  std::vector<RankRun> runs_;
  std::uint64_t lines_ = 0;
};

// Merges the runs of keys: stream r of the stream tape gets the rank in the whole file of each
// key of run r. Folded keys compare as their bytes.
std::vector<BlockList> MergeKeyRuns(const std::vector<RankRun>& runs, std::size_t readerBytes,
                                    std::size_t blockBytes) {
  const LineOrder bytes(1);
  LineHeap heads;
  std::vector<std::unique_ptr<TapeReader>> readers;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    readers.push_back(std::make_unique<TapeReader>(TapeName(kKeyTape), readerBytes,
                                                   runs[r].keyOffset, runs[r].keyBytes));
    std::string_view key;
    if (readers[r]->Next(key)) heads.Push({bytes.Prefix(key), key, r});
  }
  StreamWriter<std::uint32_t> ranks(kStreamTape, runs.size(), blockBytes);
  std::uint32_t rank = 0;
  bool first = true;
  std::uint64_t lastPrefix = 0;
  std::string last;
  while (!heads.Empty()) {
    const LineHead head = heads.Top();
    if (first || head.prefix != lastPrefix || head.line != last) {
      if (!first) ++rank;
      first = false;
      lastPrefix = head.prefix;
      last.assign(head.line);
    }
    ranks.Add(head.run, rank);
    std::string_view next;
    if (readers[head.run]->Next(next)) {
      heads.ReplaceTop({bytes.Prefix(next), next, head.run});
    } else {
      heads.PopTop();
    }
  }
  return ranks.Finish();
}

// The simulation's tapes being written: the runs of the elements dealt to its eight streams in
// turn.
class RunDealer {
 public:
  RunDealer(int tape, std::size_t blockBytes) : out_(tape, kTapes, blockBytes) {}

  void Add(std::uint64_t element) {
    static_assert(kTapes == 8, "the next tape is found by a mask");
    // Without a branch: early passes start a run every few elements, at random.
    const bool startsRun = RankOf(element) < RankOf(last_);
    tape_ = (tape_ + static_cast<std::size_t>(startsRun)) & 7;
    runs_ += static_cast<std::size_t>(startsRun);
    out_.Add(tape_, element);
    last_ = element;
  }
  // The runs dealt: at most one a stream makes the next pass the last.
  std::size_t Runs() const { return runs_ + 1; }
  std::vector<BlockList> Finish() { return out_.Finish(); }

 private:
  StreamWriter<std::uint64_t> out_;
  // The empty line before the first: no rank is below it.
  std::uint64_t last_ = 0;
  std::size_t tape_ = 0;
  std::size_t runs_ = 0;
};

// Every line's element, the rank of its key in the whole file and its number, dealt in file
// order.
void DealElements(const std::vector<RankRun>& runs, const std::vector<BlockList>& ranks,
                  std::size_t blockRecords, std::size_t bufferSize, RunDealer& dealer) {
  ValueReader<std::uint32_t> localRanks(kLocalRankTape, bufferSize);
  std::uint64_t number = 0;
  std::vector<std::uint32_t> global;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    global.resize(runs[r].keys);
    StreamReader<std::uint32_t> in(kStreamTape, ranks[r], blockRecords);
    for (std::uint32_t& rank : global) in.Next(rank);
    for (std::size_t i = 0; i < runs[r].lines; ++i) {
      dealer.Add(std::uint64_t{global[localRanks.Next()]} << 32 | number++);
    }
  }
}

// One pass of the merge over the streams of a tape, written to out (Add(element)): each cycle
// takes the next run of every stream that still has elements.
template <class Out>
void MergePass(int tape, const std::vector<BlockList>& streams, std::size_t blockRecords,
               Out& out) {
  static_assert(kTapes == 8, "a key holds the tape's number in three bits");
  std::vector<std::unique_ptr<StreamReader<std::uint64_t>>> readers;
  std::array<std::uint64_t, kTapes> head{};
  std::array<bool, kTapes> has{};
  for (int k = 0; k < kTapes; ++k) {
    readers.push_back(
        std::make_unique<StreamReader<std::uint64_t>>(tape, streams[k], blockRecords));
    has[k] = readers[k]->Next(head[k]);
  }
  for (;;) {
    std::array<std::uint64_t, kTapes> keys{};
    for (std::size_t k = 0; k < kTapes; ++k) keys[k] = has[k] ? HeadKey(head[k], k) : kOutOfRun;
    std::uint64_t key = SmallestKey(keys);
    if (key == kOutOfRun) return;
    for (; key != kOutOfRun; key = SmallestKey(keys)) {
      const std::size_t k = key & 7;
      const std::uint64_t taken = head[k];
      out.Add(taken);
      if (!readers[k]->Next(head[k])) {
        has[k] = false;
        keys[k] = kOutOfRun;
      } else {
        keys[k] = RankOf(head[k]) < RankOf(taken) ? kOutOfRun : HeadKey(head[k], k);
      }
    }
  }
}

// The sorted elements split by the chunk of their lines: stream c of the stream tape gets the
// numbers within chunk c of its lines in sorted order, and the source tape the chunk of each
// sorted line.
class ChunkSplitter {
 public:
  ChunkSplitter(const std::vector<std::uint64_t>& chunkFirst, std::size_t blockBytes,
                std::size_t bufferSize)
      : chunkFirst_(chunkFirst),
        orders_(kStreamTape, chunkFirst.size() - 1, blockBytes),
        sources_(OpenRewrite(TapeName(kSourceTape), bufferSize)) {
    piece_.reserve(4096);
  }

  void Add(std::uint64_t element) {
    const std::uint64_t number = element & kNumberMask;
    const auto c = static_cast<std::size_t>(
        std::upper_bound(chunkFirst_.begin(), chunkFirst_.end(), number) - chunkFirst_.begin() - 1);
    orders_.Add(c, static_cast<std::uint32_t>(number - chunkFirst_[c]));
    piece_.push_back(static_cast<std::uint16_t>(c));
    if (piece_.size() == piece_.capacity()) {
      WriteValues(*sources_, piece_);
      piece_.clear();
    }
  }

  // The chunks' orders; both tapes are complete.
  std::vector<BlockList> Finish() {
    WriteValues(*sources_, piece_);
    sources_->Close();
    return orders_.Finish();
  }

 private:
  const std::vector<std::uint64_t>& chunkFirst_;
  StreamWriter<std::uint32_t> orders_;
  std::unique_ptr<ByteWriter> sources_;
  std::vector<std::uint16_t> piece_;
};

// Merge passes over the dealt elements until one run is left, which goes to the splitter: the
// last pass is the one whose streams hold a run each at most.
void SimulateOnTapes(std::vector<BlockList> streams, std::size_t dealtRuns, std::size_t blockBytes,
                     ChunkSplitter& splitter) {
  const std::size_t records = std::max<std::size_t>(blockBytes / 8, 1);
  for (int tape = 0; dealtRuns > kTapes; tape = 1 - tape) {
    RunDealer dealer(1 - tape, blockBytes);
    MergePass(tape, streams, records, dealer);
    dealtRuns = dealer.Runs();
    streams = dealer.Finish();
    if (dealtRuns <= kTapes) {
      MergePass(1 - tape, streams, records, splitter);
      return;
    }
  }
  MergePass(0, streams, records, splitter);
}

// Where each chunk's gathered lines lie on their tape.
struct Gathered {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
};

// Reads the file chunk by chunk again and writes each chunk's lines in their sorted order.
std::vector<Gathered> GatherChunks(std::string_view fileName, std::size_t chunkSize,
                                   const std::vector<BlockList>& orders, std::size_t blockRecords,
                                   std::size_t bufferSize) {
  std::vector<Gathered> gathered;
  auto out = OpenRewrite(TapeName(kGatheredTape), bufferSize);
  std::uint64_t written = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  std::vector<std::uint32_t> order;
  auto in = OpenInput(fileName, bufferSize);
  ForEachChunk(*in, chunkSize, [&](std::string_view chunk) {
    lines.clear();
    ForEachLine(chunk, [&](std::size_t offset, std::size_t length) {
      lines.emplace_back(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length));
      return true;
    });
    Gathered part{written, 0};
    order.resize(lines.size());
    {
      StreamReader<std::uint32_t> stream(kStreamTape, orders[gathered.size()], blockRecords);
      for (std::uint32_t& local : order) stream.Next(local);
    }
    {
      // The lines are taken all over the chunk: the ones a few steps ahead are fetched early.
      constexpr std::size_t kAhead = 8;
      LineBlock block(*out);
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 2 * kAhead < order.size()) __builtin_prefetch(&lines[order[i + 2 * kAhead]]);
        if (i + kAhead < order.size()) {
          __builtin_prefetch(chunk.data() + lines[order[i + kAhead]].first);
        }
        const auto [offset, length] = lines[order[i]];
        block.Add(chunk.substr(offset, length));
        part.bytes += length + 2;
      }
      block.Flush();
    }
    written += part.bytes;
    gathered.push_back(part);
    return true;
  });
  out->Close();
  return gathered;
}

// The sorted file: each line taken from the chunk the source tape names.
void InterleaveChunks(std::string_view fileName, const std::vector<Gathered>& gathered,
                      std::uint64_t lines, std::size_t readerBytes, std::size_t bufferSize) {
  std::vector<std::unique_ptr<TapeReader>> chunks;
  for (const Gathered& part : gathered) {
    chunks.push_back(std::make_unique<TapeReader>(TapeName(kGatheredTape), readerBytes, part.offset,
                                                  part.bytes));
  }
  ValueReader<std::uint16_t> sources(kSourceTape, bufferSize);
  auto out = OpenRewrite(fileName, bufferSize);
  {
    LineBlock block(*out);
    std::string_view line;
    for (std::uint64_t i = 0; i < lines; ++i) {
      chunks[sources.Next()]->Next(line);
      block.Add(line);
    }
    block.Flush();
  }
  out->Close();
}

}  // namespace

bool SortByStreamedRanks(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                         std::size_t bufferSize) {
  // A chunk's text and its index; the heap keeps the rest for itself and the file buffers. A
  // chunk is never so small that its index would not fit even its shortest lines.
  const auto chunkSize = static_cast<std::size_t>(std::max<std::uint64_t>(budget / 5, kMinChunk));
  const std::uint64_t indexLimit = std::max<std::uint64_t>(budget / 10 * 3, kMinIndex);
  if (FileLength(fileName) / chunkSize >= kMaxRuns) return false;
  std::vector<RankRun> runs;
  std::vector<std::uint64_t> chunkFirst{0};
  std::uint64_t lines = 0;
  {
    StreamedRanker ranker(order, indexLimit, bufferSize);
    bool fits = true;
    {
      auto in = OpenInput(fileName, bufferSize);
      ForEachChunk(*in, chunkSize, [&](std::string_view chunk) {
        fits = ranker.Rank(chunk);
        chunkFirst.push_back(ranker.Lines());
        return fits;
      });
    }
    runs = ranker.Finish();
    lines = ranker.Lines();
    if (!fits) return false;
  }
  ReturnFreedMemory();
  const std::size_t perRun = std::max<std::size_t>(runs.size(), 1);
  const auto share = [&](std::uint64_t part, std::size_t least) {
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(part / perRun, least, std::uint64_t{1} << 20));
  };
  const std::size_t readerBytes = share(budget / 4, 4096);
  const std::size_t blockBytes = share(budget / 8, 1024);
  const auto simulationBytes = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(budget / 32, 4096, std::uint64_t{1} << 16));

  std::vector<BlockList> streams;
  std::size_t dealtRuns = 0;
  {
    const std::vector<BlockList> ranks = MergeKeyRuns(runs, readerBytes, blockBytes);
    RunDealer dealer(0, simulationBytes);
    DealElements(runs, ranks, std::max<std::size_t>(blockBytes / 4, 1), bufferSize, dealer);
    dealtRuns = dealer.Runs();
    streams = dealer.Finish();
  }
  ChunkSplitter splitter(chunkFirst, blockBytes, bufferSize);
  SimulateOnTapes(std::move(streams), dealtRuns, simulationBytes, splitter);
  const std::vector<BlockList> orders = splitter.Finish();
  const std::vector<Gathered> gathered = GatherChunks(
      fileName, chunkSize, orders, std::max<std::size_t>(blockBytes / 4, 1), bufferSize);
  InterleaveChunks(fileName, gathered, lines, readerBytes, bufferSize);
  return true;
}

}  // namespace qv
