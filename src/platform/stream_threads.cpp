/*
 * Moves blocks of bytes between a caller's thread and one helper thread through a ring guarded by
 * a mutex. One side calls Fill and then Filled, the other Take and then Taken; between those calls
 * a block belongs to that side alone, so its bytes are touched outside the lock. In ReadAhead the
 * helper thread fills, in WriteBehind it takes. Close lets the taker use up what was filled, while
 * Stop ends both sides at once.
 */
#include "platform/stream_threads.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {

namespace {

// The first block of a copy, grown from here as it fills: a short copy clears no megabytes.
constexpr std::size_t kFirstBlock = 64 << 10;

}  // namespace

std::string* BlockRing::Fill() {
  std::unique_lock<std::mutex> lock(mutex_);
  giverWaits_ = true;
  // The counters only grow, and their difference is the blocks not yet given back. With 4 blocks,
  // filled_ 6 and taken_ 2 mean a full ring; the next Taken frees block 2, which is 6 % 4.
  takenOne_.wait(lock, [this] { return stopped_ || filled_ - taken_ < blocks_.size(); });
  giverWaits_ = false;
  if (stopped_) return nullptr;
  return &blocks_[filled_ % blocks_.size()];
}

void BlockRing::Filled() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++filled_;
  // takerWaits_ is set under this mutex before the wait releases it, so a skipped wake-up leaves
  // no taker asleep.
  if (takerWaits_) filledOne_.notify_one();
}

std::string* BlockRing::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  takerWaits_ = true;
  filledOne_.wait(lock, [this] { return stopped_ || closed_ || taken_ < filled_; });
  takerWaits_ = false;
  if (stopped_ || taken_ == filled_) return nullptr;
  return &blocks_[taken_ % blocks_.size()];
}

void BlockRing::Taken() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++taken_;
  if (giverWaits_) takenOne_.notify_one();
}

void BlockRing::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  filledOne_.notify_all();
}

void BlockRing::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  filledOne_.notify_all();
  takenOne_.notify_all();
}

ReadAhead::ReadAhead(ByteReader& source, std::size_t blockSize, std::size_t blocks)
    : source_(source),
      blockSize_(BufferFor(source, blockSize)),
      ring_(blocks),
      thread_([this] { Serve(); }) {}

ReadAhead::~ReadAhead() {
  // Serve may be waiting in Fill for a free block; without Stop the join would not return.
  ring_.Stop();
  thread_.join();
}

void ReadAhead::Serve() {
  try {
    for (;;) {
      std::string* block = ring_.Fill();
      if (block == nullptr) return;
      // A block keeps its size from its last use, so that it is not cleared again before each
      // read.
      block->resize(blockSize_);
      const std::size_t n = source_.Read(block->data(), blockSize_);
      if (n == 0) break;
      block->resize(n);
      ring_.Filled();
    }
  } catch (...) {
    failure_ = std::current_exception();  // published to the reader by Close
  }
  ring_.Close();
}

std::size_t ReadAhead::Read(char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (block_ == nullptr || taken_ == block_->size()) {
      if (ended_) break;
      if (block_ != nullptr) ring_.Taken();
      block_ = ring_.Take();
      taken_ = 0;
      if (block_ == nullptr) {
        // Blocks filled before a failure are used first; the failure is then raised once, and
        // later calls return 0.
        ended_ = true;
        if (failure_) std::rethrow_exception(failure_);
        break;
      }
    }
    const std::size_t k = std::min(n - done, block_->size() - taken_);
    std::memcpy(dst + done, block_->data() + taken_, k);
    taken_ += k;
    done += k;
  }
  return done;
}

WriteBehind::WriteBehind(ByteWriter& sink, std::size_t blockSize, std::size_t blocks)
    : sink_(sink),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      ring_(blocks),
      thread_([this] { Serve(); }) {
  block_ = ring_.Fill();
  block_->resize(std::min(blockSize_, kFirstBlock));
  Use(block_);
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  ring_.Stop();
  thread_.join();
}

void WriteBehind::Use(std::string* block) {
  block_ = block;
  data_ = block->data();
  size_ = block->size();
}

void WriteBehind::MakeRoom(std::size_t n) {
  // With 64 KiB full and one more byte wanted, the first block doubles to 128 KiB. The resize may
  // move the bytes, so Use fetches the pointer again.
  if (!handed_ && used_ + n <= blockSize_) {
    block_->resize(std::min(blockSize_, std::max(2 * size_, used_ + n)));
    return Use(block_);
  }
  if (used_ > 0) Hand();
  if (size_ < n) {
    block_->resize(n);
    Use(block_);
  }
}

void WriteBehind::Hand() {
  RaiseFailure();
  Publish();
  Acquire();
}

void WriteBehind::Publish() {
  // The writer writes the whole string, so it is cut to the used part. After Filled the block is
  // the thread's, and data_ is stale until Acquire.
  block_->resize(used_);
  used_ = 0;
  handed_ = true;
  ring_.Filled();
}

void WriteBehind::Acquire() {
  std::string* block = ring_.Fill();
  // A block written before was cut to what it held: only that tail is cleared again.
  block->resize(blockSize_);
  Use(block);
}

void WriteBehind::AppendOverflowing(std::string_view bytes) {
  // A piece longer than a block (a line of megabytes) goes over in blocks of the ring.
  while (size_ - used_ < bytes.size()) {
    // With blocks of 4 bytes, 3 of them used, 6 new bytes go over as 1, 4 and 1.
    const std::size_t k = size_ - used_;
    if (k > 0) std::memcpy(data_ + used_, bytes.data(), k);
    used_ = size_;
    bytes.remove_prefix(k);
    MakeRoom(std::min(bytes.size(), blockSize_));
  }
  std::memcpy(data_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void WriteBehind::Pass(std::string& block) {
  if (used_ > 0) Hand();
  // Hand checks for a failure only when it runs, so an empty block needs this check.
  RaiseFailure();
  std::swap(*block_, block);
  used_ = block_->size();
  Publish();
  Acquire();
}

void WriteBehind::Serve() {
  bool failed = false;
  // After a failure the blocks are still taken, so that the caller never waits for room.
  while (const std::string* block = ring_.Take()) {
    if (!failed) {
      try {
        sink_.Write(*block);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex_);
        failure_ = std::current_exception();
        failed = true;
      }
    }
    ring_.Taken();
  }
}

// The failure stays set, so each later check raises it again.
void WriteBehind::RaiseFailure() {
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(failureMutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

void WriteBehind::Finish() {
  if (used_ > 0) Publish();
  ring_.Close();
  // After the join the last write has ended, so its failure is seen and the sink is free for this
  // thread to flush.
  thread_.join();
  RaiseFailure();
  sink_.Flush();
}

}  // namespace qv
