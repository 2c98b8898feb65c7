// Work on batches in worker threads, handed back in the order the batches came in, so that a
// caller can show progress and write results in order while the work itself runs on every core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

template <class Batch>
class OrderedPool {
 public:
  OrderedPool(unsigned threads, std::function<void(Batch&)> work) : work_(std::move(work)) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
  }
  // Stops the workers after the batch each is at; batches not taken are dropped.
  ~OrderedPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  void Submit(Batch batch) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.push_back(Slot{std::move(batch), State::kWaiting, nullptr});
    }
    workToDo_.notify_one();
  }
  std::size_t InFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
  }
  // The oldest batch once its work is done (waiting for one to be submitted, from another
  // thread, when none is); the work's exception, if it threw, is thrown here.
  Batch TakeOldest() {
    std::unique_lock<std::mutex> lock(mutex_);
    oldestDone_.wait(lock,
                     [this] { return !slots_.empty() && slots_.front().state == State::kDone; });
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    --taken_;
    lock.unlock();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(slot.batch);
  }

 private:
  enum class State { kWaiting, kWorking, kDone };
  struct Slot {
    Batch batch;
    State state = State::kWaiting;
    std::exception_ptr failure;
  };

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workToDo_.wait(lock, [this] { return stopping_ || taken_ < slots_.size(); });
      if (stopping_) return;
      // Slots before taken_ are taken; deque references stay valid while others are added.
      Slot& slot = slots_[taken_++];
      slot.state = State::kWorking;
      lock.unlock();
      try {
        work_(slot.batch);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      lock.lock();
      slot.state = State::kDone;
      // Only the oldest batch is waited for; waking the caller for any other costs a switch.
      if (&slot == &slots_.front()) oldestDone_.notify_one();
    }
  }

  std::function<void(Batch&)> work_;
  mutable std::mutex mutex_;
  std::condition_variable workToDo_;    // for the workers: a batch is waiting, or stopping_
  std::condition_variable oldestDone_;  // for the caller: the oldest batch is done
  std::deque<Slot> slots_;
  std::size_t taken_ = 0;  // slots_[0, taken_) have been given to a worker
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qv
