// Reading and writing on threads of their own, so that the copies from and to the system's file
// cache run beside the line work: ReadAhead fills blocks from a reader before they are asked
// for, WriteBehind hands full blocks to a writer. A failure of the reader or writer is raised in
// the caller's thread at its next call; when the caller leaves early (an error, the Esc trap)
// the threads are stopped and blocks not yet written are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/streams.h"

namespace qv {

// Large enough that handing a block over (a thread woken) is rare beside the work on it.
inline constexpr std::size_t kBlockSize = 1 << 20;
// Blocks of a ring: one being filled, one being used, two on the way between them.
inline constexpr std::size_t kRingBlocks = 4;

// A fixed ring of blocks handed from one thread to another in order: the giver fills them one
// after the other, the taker uses them in the same order and gives each back to be filled again.
// A block is made when the ring first comes to it and reused from then on, so that the blocks
// alive are the same few whatever the threads' timing, and a short stream makes only those it
// fills.
class BlockRing {
 public:
  explicit BlockRing(std::size_t count) : blocks_(count < 2 ? 2 : count) {}

  // The next block to fill (its bytes as the last use left them), once it is given back;
  // nullptr when the ring was stopped.
  std::string* Fill();
  // The block from Fill() holds what it should: the taker may have it.
  void Filled();
  // The next filled block; nullptr when the ring is closed and every block filled is taken, or
  // stopped.
  std::string* Take();
  // The block from Take() is used: the giver may fill it again.
  void Taken();
  // No more blocks will be filled.
  void Close();
  // Ends the waiting on both sides.
  void Stop();

 private:
  std::vector<std::string> blocks_;
  std::mutex mutex_;
  std::condition_variable filledOne_;  // the taker waits here
  std::condition_variable takenOne_;   // the giver waits here
  std::size_t filled_ = 0;             // blocks filled so far, block i at blocks_[i % size]
  std::size_t taken_ = 0;              // blocks given back so far
  bool takerWaits_ = false;
  bool giverWaits_ = false;
  bool closed_ = false;
  bool stopped_ = false;
};

class ReadAhead {
 public:
  // The blocks are no longer than the source (a short file makes short blocks).
  explicit ReadAhead(ByteReader& source, std::size_t blockSize = kBlockSize,
                     std::size_t blocks = kRingBlocks);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Up to n bytes into dst, less only at the end of the source; a read failure is raised here.
  std::size_t Read(char* dst, std::size_t n);

 private:
  void Serve();

  ByteReader& source_;
  std::size_t blockSize_;
  BlockRing ring_;
  const std::string* block_ = nullptr;  // the block being taken apart, taken from the ring
  std::size_t taken_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;  // set by the thread before it closes the ring
  std::thread thread_;
};

class WriteBehind {
 public:
  explicit WriteBehind(ByteWriter& sink, std::size_t blockSize = kBlockSize,
                       std::size_t blocks = kRingBlocks);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may hold no pointer at all
    if (size_ - used_ < bytes.size()) return AppendOverflowing(bytes);
    std::memcpy(data_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // The bytes followed by CR LF.
  void AppendLine(std::string_view bytes) {
    Append(bytes);
    Put('\r');
    Put('\n');
  }
  // AppendLine for a line with 63 readable bytes after it (as LineViews hands them out): it is
  // copied 64 bytes at a time, as a call of memcpy would cost more than most lines.
  void AppendSlackLine(std::string_view line) {
    char* at = Reserve(line.size() + 2 + 64);
    for (std::size_t i = 0; i < line.size(); i += 64) std::memcpy(at + i, line.data() + i, 64);
    at += line.size();
    *at++ = '\r';
    *at++ = '\n';
    Commit(at);
  }
  void Put(char c) {
    if (used_ == size_) MakeRoom(1);
    data_[used_++] = c;
  }
  // Room for n bytes at the returned position, for a caller that writes into the block itself;
  // Commit(end) then says how far it wrote. No other call may come between the two.
  char* Reserve(std::size_t n) {
    if (size_ - used_ < n) MakeRoom(n);
    return data_ + used_;
  }
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - data_); }
  // Hands a whole block of bytes over as it is, after those appended before, without a copy;
  // block comes back as one written before (its bytes arbitrary).
  void Pass(std::string& block);
  // Hands over the rest and waits until everything is written (the sink is flushed); a write
  // failure is raised here.
  void Finish();

 private:
  // Room for n more bytes in the block: the first block grows up to the usual size (a short
  // copy stays small), a later one is handed over for the next of the ring, which is made
  // larger than usual for a piece longer than a block.
  void MakeRoom(std::size_t n);
  // Hands the used part of the block over and takes the next one of the ring.
  void Hand();
  // The used part of the block to the writer.
  void Publish();
  // Takes the next block of the ring, at the usual size.
  void Acquire();
  // Sets the block the calls write into.
  void Use(std::string* block);
  // Append for bytes that do not fit into the rest of the block.
  void AppendOverflowing(std::string_view bytes);
  void Serve();
  void RaiseFailure();

  ByteWriter& sink_;
  std::size_t blockSize_;
  BlockRing ring_;
  std::string* block_ = nullptr;  // the block being filled, data_ and size_ of it
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  bool handed_ = false;  // a block was handed over: the first one has grown
  std::mutex failureMutex_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// A channel into a WriteBehind, for code that writes through a ByteWriter of its own.
class BehindChannel : public OutputChannel {
 public:
  explicit BehindChannel(WriteBehind& behind) : behind_(behind) {}
  void Write(const char* data, std::size_t n) override { behind_.Append({data, n}); }

 private:
  WriteBehind& behind_;
};

// Runs write(out) with out writing behind to sink in blocks of blockSize. When the Esc trap ends
// it early, what was written up to then still reaches the sink first, as it would without the
// thread.
template <class Write>
void WriteBehindWith(ByteWriter& sink, Write&& write, std::size_t blockSize = kBlockSize) {
  // On the heap: what the thread writes stays away from the caller's own variables.
  const auto behind = std::make_unique<WriteBehind>(sink, blockSize);
  try {
    write(*behind);
  } catch (const EscTrap&) {
    behind->Finish();
    throw;
  }
  behind->Finish();
}

}  // namespace qv
