// Reading and writing on threads of their own, so that the copies from and to the system's file
// cache run beside the line work: ReadAhead fills blocks from a reader before they are asked
// for, WriteBehind hands full blocks to a writer. A failure of the reader or writer is raised in
// the caller's thread at its next call; when the caller leaves early (an error, the Esc trap)
// the threads are stopped and blocks not yet written are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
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

// Blocks handed from one thread to another, at most depth of them on the way.
class BlockQueue {
 public:
  explicit BlockQueue(std::size_t depth) : depth_(depth < 1 ? 1 : depth) {}

  // Waits for room; false when the queue was stopped.
  bool Push(std::string block);
  // Waits for a block; false when the queue is closed and empty, or stopped.
  bool Pop(std::string& block);
  // No more blocks will come.
  void Close();
  // Ends the waiting on both sides.
  void Stop();
  // A used block to fill again, when there is one.
  std::string Spare();
  void GiveBack(std::string block);

 private:
  std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> blocks_;
  std::vector<std::string> spare_;
  bool closed_ = false;
  bool stopped_ = false;
};

class ReadAhead {
 public:
  explicit ReadAhead(ByteReader& source, std::size_t blockSize = kBlockSize, std::size_t depth = 4);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Up to n bytes into dst, less only at the end of the source; a read failure is raised here.
  std::size_t Read(char* dst, std::size_t n);

 private:
  void Serve();

  ByteReader& source_;
  std::size_t blockSize_;
  BlockQueue queue_;
  std::string block_;  // the block being taken apart
  std::size_t taken_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;  // set by the thread before it closes the queue
  std::thread thread_;
};

class WriteBehind {
 public:
  explicit WriteBehind(ByteWriter& sink, std::size_t blockSize = kBlockSize, std::size_t depth = 4);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may hold no pointer at all
    if (block_.size() - used_ < bytes.size()) return AppendOverflowing(bytes);
    std::memcpy(block_.data() + used_, bytes.data(), bytes.size());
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
    if (used_ == block_.size()) Hand();
    block_[used_++] = c;
  }
  // Room for n bytes at the returned position, for a caller that writes into the block itself;
  // Commit(end) then says how far it wrote. No other call may come between the two.
  char* Reserve(std::size_t n) {
    if (block_.size() - used_ < n) ReserveOverflowing(n);
    return block_.data() + used_;
  }
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - block_.data()); }
  // Hands a whole block of bytes over as it is, after those appended before, without a copy;
  // block comes back as one written before (its bytes arbitrary), or empty.
  void Pass(std::string& block);
  // Hands over the rest and waits until everything is written (the sink is flushed); a write
  // failure is raised here.
  void Finish();

 private:
  // Hands the used part of the block over and takes a fresh one.
  void Hand();
  // Append for bytes that do not fit into the rest of the block.
  void AppendOverflowing(std::string_view bytes);
  // Reserve for more bytes than the rest of the block holds: a fresh block, one larger than
  // usual for a piece longer than a block.
  void ReserveOverflowing(std::size_t n);
  void Serve();
  void RaiseFailure();

  ByteWriter& sink_;
  std::size_t blockSize_;
  BlockQueue queue_;
  std::string block_;  // blockSize_ bytes (more after a large Reserve), used_ of them filled
  std::size_t used_ = 0;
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

// Runs write(out) with out writing behind to sink. When the Esc trap ends it early, what was
// written up to then still reaches the sink first, as it would without the thread.
template <class Write>
void WriteBehindWith(ByteWriter& sink, Write&& write) {
  // On the heap: what the thread writes stays away from the caller's own variables.
  const auto behind = std::make_unique<WriteBehind>(sink);
  try {
    write(*behind);
  } catch (const EscTrap&) {
    behind->Finish();
    throw;
  }
  behind->Finish();
}

}  // namespace qv
