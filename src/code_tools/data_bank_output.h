// The copy of a data-bank conversion gathered into large blocks: fields are short, and a call to
// the writer for each one costs more than the copying. Room() gives a pointer with room for the
// bytes asked and some slack behind them, so that short pieces can be copied in whole vectors;
// EndAt() says where the written bytes end. A full block is written by a thread of its own while
// the next one fills, so that the system's work of writing the copy runs beside the conversion;
// a failure there is raised by the next Flush(). Flush() before the writer is closed.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/parallel_for.h"
#include "platform/processors.h"
#include "platform/streams.h"

namespace qv {

class BlockOutput {
 public:
  // Bytes that may be written behind what Room() asked for, and that are written over later.
  static constexpr std::size_t kSlack = 128;

  explicit BlockOutput(ByteWriter& sink)
      : sink_(sink),
        buffers_{std::make_unique_for_overwrite<char[]>(kBlock + kMostRoom + kSlack)},
        at_(buffers_[0].get()) {}
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;
  // Waits for the block being written (a failure goes unreported on this path).
  ~BlockOutput() = default;

  // Room for count bytes, count at most kMostRoom.
  char* Room(std::size_t count) {
    if (static_cast<std::size_t>(at_ - buffers_[filling_].get()) + count > kBlock) HandOn();
    return at_;
  }
  void EndAt(char* end) { at_ = end; }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kMostRoom);
      char* out = Room(take);
      std::memcpy(out, bytes.data(), take);
      EndAt(out + take);
      bytes.remove_prefix(take);
    }
  }
  void Blanks(std::size_t count) {
    while (count > 0) {
      const std::size_t take = std::min(count, kMostRoom);
      char* out = Room(take);
      std::memset(out, ' ', take);
      EndAt(out + take);
      count -= take;
    }
  }
  // Everything written to the sink.
  void Flush() {
    Wait();
    sink_.Write(Filled());
    at_ = buffers_[filling_].get();
  }

  // The most one call to Room() may ask for: a field of the longest length with the longest
  // delimiters around it.
  static constexpr std::size_t kMostRoom = 1 << 15;

 private:
  // Larger than the writer's buffer, so that the writer hands every block on without copying it.
  static constexpr std::size_t kBlock = kDefaultBufferSize / 2;

  // The filled block to the writing thread (after the one before it is written), the other
  // block to fill.
  void HandOn() {
    Wait();
    const std::string_view block = Filled();
    filling_ ^= 1;
    // The second block only for a copy of more than one.
    if (!buffers_[filling_]) {
      buffers_[filling_] = std::make_unique_for_overwrite<char[]>(kBlock + kMostRoom + kSlack);
    }
    at_ = buffers_[filling_].get();
    if (block.empty()) return;
    if (!writing_.joinable())
      writing_ = std::jthread([this](std::stop_token stop) { Write(stop); });
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_ = block;
    changed_.notify_all();
  }
  std::string_view Filled() const {
    return std::string_view(buffers_[filling_].get(),
                            static_cast<std::size_t>(at_ - buffers_[filling_].get()));
  }
  // Until the block handed on is written.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty(); });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  // The writing thread.
  void Write(const std::stop_token& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, stop, [this] { return !pending_.empty(); });
      if (pending_.empty()) return;
      lock.unlock();
      try {
        sink_.Write(pending_);
      } catch (...) {
        failure_ = std::current_exception();
      }
      lock.lock();
      pending_ = {};
      changed_.notify_all();
    }
  }

  ByteWriter& sink_;
  std::array<std::unique_ptr<char[]>, 2> buffers_;
  int filling_ = 0;
  char* at_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::string_view pending_;  // the block being written
  std::exception_ptr failure_;
  std::jthread writing_;  // last member: stopped and joined first when destroyed
};

// Chunks of memory shared by the pieces' outputs of a conversion in pieces. A chunk given back
// is handed out again before a new one is made, and every chunk is cleared whole when made, so
// that the memory they take is the most the outputs held at once, whatever the threads' timing.
class PieceChunks {
 public:
  // The bytes of a chunk: half the writer's buffer, so that it hands a full chunk on without
  // copying it, and room for the largest piece of a call behind that.
  static constexpr std::size_t kSize =
      (std::size_t{256} << 10) + BlockOutput::kMostRoom + BlockOutput::kSlack;

  std::unique_ptr<char[]> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<char[]> chunk = std::move(free_.back());
        free_.pop_back();
        return chunk;
      }
    }
    return std::make_unique<char[]>(kSize);
  }
  void GiveBack(std::unique_ptr<char[]> chunk) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(chunk));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<char[]>> free_;
};

// The copy of one piece of a source converted in a thread of its own, gathered in memory with the
// calls of BlockOutput, in chunks taken from the conversion's PieceChunks. A cache line of its
// own, as the pieces of a batch stand side by side while their threads write them.
class alignas(64) PieceOutput {
 public:
  // Where the chunks come from; set before the first call.
  void Use(PieceChunks& chunks) { chunks_ = &chunks; }

  // Room for count bytes, count at most BlockOutput::kMostRoom.
  char* Room(std::size_t count) {
    if (used_ + count + BlockOutput::kSlack > PieceChunks::kSize) NextChunk();
    return at_ + used_;
  }
  void EndAt(char* end) { used_ = static_cast<std::size_t>(end - at_); }
  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), BlockOutput::kMostRoom);
      char* out = Room(take);
      std::memcpy(out, bytes.data(), take);
      EndAt(out + take);
      bytes.remove_prefix(take);
    }
  }
  void Blanks(std::size_t count) {
    while (count > 0) {
      const std::size_t take = std::min(count, BlockOutput::kMostRoom);
      char* out = Room(take);
      std::memset(out, ' ', take);
      EndAt(out + take);
      count -= take;
    }
  }
  void Flush() {}
  // The chunks back to where they came from.
  void Clear() {
    for (Part& part : parts_) chunks_->GiveBack(std::move(part.bytes));
    parts_.clear();
    at_ = nullptr;
    used_ = PieceChunks::kSize;
  }
  // What was written, in order.
  void WriteTo(ByteWriter& sink) const {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const std::size_t used = i + 1 == parts_.size() ? used_ : parts_[i].used;
      sink.Write(std::string_view(parts_[i].bytes.get(), used));
    }
  }

 private:
  struct Part {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;  // of a chunk before the last, which is at_ and used_
  };

  void NextChunk() {
    if (!parts_.empty()) parts_.back().used = used_;
    parts_.push_back({chunks_->Take(), 0});
    at_ = parts_.back().bytes.get();
    used_ = 0;
  }

  PieceChunks* chunks_ = nullptr;
  std::vector<Part> parts_;
  char* at_ = nullptr;
  std::size_t used_ = PieceChunks::kSize;  // a full chunk before the first
};

// Batches of pieces written in order by a thread of its own while the next batch is converted.
// A failure there is raised by the next Hand() or Finish().
class PieceWriter {
 public:
  explicit PieceWriter(ByteWriter& sink) : sink_(sink) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  // Waits for the batch being written (a failure goes unreported on this path).
  ~PieceWriter() = default;

  // Hands batch on, once the batch before it is written; batch then holds that batch's pieces,
  // cleared, for reuse.
  void Hand(std::vector<PieceOutput>& batch) {
    Wait();
    std::swap(batch, batch_);
    for (PieceOutput& piece : batch) piece.Clear();
    if (!writing_.joinable())
      writing_ = std::jthread([this](std::stop_token stop) { Write(stop); });
    const std::lock_guard<std::mutex> lock(mutex_);
    busy_ = true;
    changed_.notify_all();
  }
  // Until everything handed on is written.
  void Finish() { Wait(); }

 private:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  // The writing thread.
  void Write(const std::stop_token& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, stop, [this] { return busy_; });
      if (!busy_) return;
      lock.unlock();
      try {
        for (const PieceOutput& piece : batch_) piece.WriteTo(sink_);
      } catch (...) {
        failure_ = std::current_exception();
      }
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  ByteWriter& sink_;
  std::vector<PieceOutput> batch_;  // the batch being written
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool busy_ = false;
  std::exception_ptr failure_;
  std::jthread writing_;  // last member: stopped and joined first when destroyed
};

// The threads of a conversion in pieces: those asked for, or with 0 as many as pay; beyond 8
// the writing of the copy sets the pace.
inline unsigned PieceThreads(unsigned asked) {
  return asked != 0 ? asked : std::min(UsableProcessors(), 8U);
}

// A source converted in pieces on threads: read in batches of batchSize bytes (no longer than the
// source), each cut into pieces that are converted at once, each into an output of its own, while
// the next batch is read, and written in order while the next batch is converted. A piece is
// where the conversion can start afresh (a record or line start), so that the pieces' outputs
// joined are the copy.
class PiecePipeline {
 public:
  // Bytes readable behind every piece.
  static constexpr std::size_t kSlack = 256;

  PiecePipeline(ByteReader& source, ByteWriter& sink, std::size_t batchSize, unsigned threads)
      : source_(source),
        batch_(BufferFor(source, batchSize)),
        threads_(threads),
        mostCarried_(std::max(4 * batch_, kDefaultBufferSize)),
        writer_(sink) {
    // Room for a batch and the bytes carried over from the one before, made once here: a batch
    // grown by a reading thread would copy itself while the pieces' outputs fill.
    for (Batch& batch : batches_) batch.bytes.reserve(2 * batch_ + kSlack);
  }

  // cut(text, pieces) gives the pieces of a batch's text, each as from and to, and returns where
  // the last one ends. convert(i, piece, output) converts the i-th piece, or returns false for one
  // the pieces cannot take (it holds a code 26): that one and those after it are left. taken(i)
  // follows, in order on the calling thread, for each piece converted. Returns the bytes read that
  // are not converted, from a piece's start (valid while the pipeline lives), once everything
  // converted is written; what is left in the source follows them.
  template <class Cut, class Convert, class Taken>
  std::string_view Run(Cut&& cut, Convert&& convert, Taken&& taken) {
    ReadInto(batches_[0]);
    for (int now = 0;; now ^= 1) {
      Batch& batch = batches_[now];
      const std::string_view text(batch.bytes.data(), batch.have);
      pieces_.clear();
      const std::size_t done = cut(text, pieces_);
      if (pieces_.empty()) {
        if (batch.ended || batch.have > mostCarried_) return Rest(text, {});
        ReadInto(batch);
        now ^= 1;  // the same batch again
        continue;
      }
      Batch& next = batches_[now ^ 1];
      next.Keep(text.substr(done));
      const std::size_t count = pieces_.size();
      const std::size_t first = batch.ended ? 0 : 1;  // the reading, taken first
      outputs_.resize(count);
      for (PieceOutput& output : outputs_) output.Use(chunks_);
      converted_.assign(count, 0);
      failures_.assign(first + count, nullptr);
      // A failure counts only where the conversion in order would meet it: not in the pieces
      // behind one left.
      ParallelFor(first + count, threads_, [&](std::size_t task) {
        try {
          if (task < first) {
            ReadInto(next);
            return;
          }
          const std::size_t i = task - first;
          const auto [from, to] = pieces_[i];
          converted_[i] = convert(i, text.substr(from, to - from), outputs_[i]) ? 1 : 0;
        } catch (...) {
          failures_[task] = std::current_exception();
        }
      });
      std::size_t converted = 0;
      while (converted < count && converted_[converted] != 0) ++converted;
      if (converted < count && failures_[first + converted]) {
        std::rethrow_exception(failures_[first + converted]);
      }
      if (first == 1 && failures_[0]) std::rethrow_exception(failures_[0]);
      for (std::size_t i = 0; i < converted; ++i) taken(i);
      outputs_.resize(converted);
      writer_.Hand(outputs_);
      if (converted < count) {
        const std::size_t from = pieces_[converted].first;
        return Rest(text.substr(from, done - from), std::string_view(next.bytes.data(), next.have));
      }
      if (batch.ended) return Rest(text.substr(done), {});
    }
  }

 private:
  struct Batch {
    std::vector<char> bytes;  // readable kSlack bytes behind have
    std::size_t have = 0;
    bool ended = false;  // the source's end is read
    // Holds only kept, the bytes carried over from the batch before.
    void Keep(std::string_view kept) {
      if (bytes.size() < kept.size() + kSlack) bytes.resize(kept.size() + kSlack);
      if (!kept.empty()) std::memmove(bytes.data(), kept.data(), kept.size());
      have = kept.size();
    }
  };

  // The next bytes of the source behind what batch holds.
  void ReadInto(Batch& batch) {
    if (batch.bytes.size() < batch.have + batch_ + kSlack) {
      batch.bytes.resize(batch.have + batch_ + kSlack);
    }
    const std::size_t got = source_.Read(batch.bytes.data() + batch.have, batch_);
    batch.have += got;
    batch.ended = got < batch_;
  }

  std::string_view Rest(std::string_view read, std::string_view readAfter) {
    writer_.Finish();
    if (readAfter.empty()) return read;
    joined_.assign(read);
    joined_.append(readAfter);
    return joined_;
  }

  ByteReader& source_;
  std::size_t batch_;
  unsigned threads_;
  std::size_t mostCarried_;  // bytes without a piece kept before the rest is left
  std::array<Batch, 2> batches_;
  std::vector<std::pair<std::size_t, std::size_t>> pieces_;
  PieceChunks chunks_;
  std::vector<PieceOutput> outputs_;
  std::vector<char> converted_;
  std::vector<std::exception_ptr> failures_;  // by task: the reading, then the pieces
  std::string joined_;
  PieceWriter writer_;  // last member: waits for its thread first when destroyed
};

}  // namespace qv
