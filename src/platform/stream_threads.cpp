#include "platform/stream_threads.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {

bool BlockQueue::Push(std::string block) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || blocks_.size() < depth_; });
  if (stopped_) return false;
  blocks_.push_back(std::move(block));
  // Only the first block wakes a waiting taker.
  if (blocks_.size() == 1) changed_.notify_all();
  return true;
}

bool BlockQueue::Pop(std::string& block) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || closed_ || !blocks_.empty(); });
  if (stopped_ || blocks_.empty()) return false;
  block = std::move(blocks_.front());
  blocks_.pop_front();
  // Only room for one more wakes a waiting giver.
  if (blocks_.size() + 1 == depth_) changed_.notify_all();
  return true;
}

void BlockQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void BlockQueue::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

std::string BlockQueue::Spare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return {};
  std::string block = std::move(spare_.back());
  spare_.pop_back();
  return block;
}

void BlockQueue::GiveBack(std::string block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() <= depth_) spare_.push_back(std::move(block));
}

ReadAhead::ReadAhead(ByteReader& source, std::size_t blockSize, std::size_t depth)
    : source_(source),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      queue_(depth),
      thread_([this] { Serve(); }) {}

ReadAhead::~ReadAhead() {
  queue_.Stop();
  thread_.join();
}

void ReadAhead::Serve() {
  try {
    for (;;) {
      // A spare block keeps its size, so that it is not cleared again before each read.
      std::string block = queue_.Spare();
      block.resize(blockSize_);
      const std::size_t n = source_.Read(block.data(), blockSize_);
      if (n == 0) break;
      block.resize(n);
      if (!queue_.Push(std::move(block))) return;
    }
  } catch (...) {
    failure_ = std::current_exception();  // published to the reader by Close
  }
  queue_.Close();
}

std::size_t ReadAhead::Read(char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (taken_ == block_.size()) {
      if (ended_) break;
      queue_.GiveBack(std::move(block_));
      block_ = std::string();
      taken_ = 0;
      if (!queue_.Pop(block_)) {
        ended_ = true;
        if (failure_) std::rethrow_exception(failure_);
        break;
      }
    }
    const std::size_t k = std::min(n - done, block_.size() - taken_);
    std::memcpy(dst + done, block_.data() + taken_, k);
    taken_ += k;
    done += k;
  }
  return done;
}

WriteBehind::WriteBehind(ByteWriter& sink, std::size_t blockSize, std::size_t depth)
    : sink_(sink),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      queue_(depth),
      thread_([this] { Serve(); }) {
  block_.resize(blockSize_);
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  queue_.Stop();
  thread_.join();
}

void WriteBehind::Hand() {
  RaiseFailure();
  block_.resize(used_);
  queue_.Push(std::move(block_));
  // A spare block was cut to what it held: only that tail is cleared again.
  block_ = queue_.Spare();
  block_.resize(blockSize_);
  used_ = 0;
}

void WriteBehind::AppendOverflowing(std::string_view bytes) {
  if (used_ > 0) Hand();
  if (bytes.size() <= blockSize_) {
    std::memcpy(block_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
    return;
  }
  // A piece longer than a block (a line of megabytes) goes over as a block of its own.
  RaiseFailure();
  queue_.Push(std::string(bytes));
}

void WriteBehind::Pass(std::string& block) {
  if (used_ > 0) Hand();
  RaiseFailure();
  std::string full = std::move(block);
  block = queue_.Spare();
  queue_.Push(std::move(full));
}

void WriteBehind::ReserveOverflowing(std::size_t n) {
  if (used_ > 0) Hand();
  if (block_.size() < n) block_.resize(n);
}

void WriteBehind::Serve() {
  std::string block;
  bool failed = false;
  // After a failure the blocks are still taken, so that the caller never waits for room.
  while (queue_.Pop(block)) {
    if (!failed) {
      try {
        sink_.Write(block);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex_);
        failure_ = std::current_exception();
        failed = true;
      }
    }
    queue_.GiveBack(std::move(block));
  }
}

void WriteBehind::RaiseFailure() {
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(failureMutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

void WriteBehind::Finish() {
  if (used_ > 0) Hand();
  queue_.Close();
  thread_.join();
  RaiseFailure();
  sink_.Flush();
}

}  // namespace qv
