// The batches of the threaded list replacement on their way round: read as blocks of whole lines
// on a thread of their own, worked on by the caller's pool, reported by the caller, written on
// another thread and then read into again. The caller's thread only reports and hands on, so
// that neither reading nor writing waits for the per-line progress. A failure of the reading
// comes to the caller with the last batch, one of the writing at its next call.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/streams.h"

namespace qv {

// A block of whole lines for a worker (followed by the scanner's slack, as every scanned line
// is), how many lines it held and their copy.
struct LineBatch {
  std::string text;
  std::size_t length = 0;  // of the block in text
  std::int64_t lines = 0;
  std::vector<char> copy;  // its first copyLength bytes
  std::size_t copyLength = 0;
  bool last = false;           // holds no text: the source has ended, or failed
  std::exception_ptr failure;  // on the last batch: why the reading stopped early
};

// Batches handed from threads to a thread in order; Pop waits for one.
class BatchQueue {
 public:
  void Push(LineBatch batch);
  // The oldest batch; nothing when the queue is closed and empty, or stopped.
  std::optional<LineBatch> Pop();
  // No more batches will come: Pop returns the rest, then nothing.
  void Close();
  // Pop returns nothing from now on, whatever is left.
  void Stop();

 private:
  std::mutex mutex_;
  std::condition_variable pushed_;
  std::deque<LineBatch> batches_;
  bool closed_ = false;
  bool stopped_ = false;
};

class BatchRound {
 public:
  // Starts reading source into `batches` batches of about batchBytes, each given to submit
  // (from the reading thread), the last one marked.
  BatchRound(ByteReader& source, std::size_t batchBytes, std::size_t batches, ByteWriter& sink,
             std::function<void(LineBatch)> submit);
  // Stops both threads; batches not yet written are dropped.
  ~BatchRound();
  BatchRound(const BatchRound&) = delete;
  BatchRound& operator=(const BatchRound&) = delete;

  // The batch's copy to the sink after those handed on before; the batch is then read into
  // again. An earlier write failure is raised here.
  void Write(LineBatch batch);
  // Waits until every copy handed on is written; a write failure is raised here.
  void Finish();

 private:
  void Read(ByteReader& source, std::size_t batchBytes);
  void WriteAll(ByteWriter& sink);
  void RaiseFailure();

  std::function<void(LineBatch)> submit_;
  BatchQueue spare_;    // batches to read into: new ones, then written ones
  BatchQueue toWrite_;  // reported batches
  std::mutex failureMutex_;
  std::exception_ptr failure_;  // of the writing
  std::thread reader_;
  std::thread writer_;
};

}  // namespace qv
