/*
 * Sends a fixed number of batches round between a reading thread, the submit callback, the caller
 * and a writing thread. Two queues join the steps: spare_ holds back the reading when every batch
 * is under way, and toWrite_ keeps the copies in the order of the Write calls. The reading goes on
 * only as long as batches come back through Write. Finish lets the writing run empty, while the
 * destructor cuts both threads short.
 */
#include "search_replace/list_batches.h"

#include <utility>

#include "search_replace/list_line.h"
#include "search_replace/text_scan.h"

namespace qv {

void BatchQueue::Push(LineBatch batch) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    batches_.push_back(std::move(batch));
  }
  // Notified after the lock is released, so that the woken thread does not at once wait for the
  // mutex.
  pushed_.notify_one();
}

std::optional<LineBatch> BatchQueue::Pop() {
  std::unique_lock<std::mutex> lock(mutex_);
  pushed_.wait(lock, [this] { return stopped_ || closed_ || !batches_.empty(); });
  // A closed queue still gives out what it holds; a stopped one does not.
  if (stopped_ || batches_.empty()) return std::nullopt;
  LineBatch batch = std::move(batches_.front());
  batches_.pop_front();
  return batch;
}

void BatchQueue::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  pushed_.notify_all();
}

void BatchQueue::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  pushed_.notify_all();
}

BatchRound::BatchRound(ByteReader& source, std::size_t batchBytes, std::size_t batches,
                       ByteWriter& sink, std::function<void(LineBatch)> submit)
    : submit_(std::move(submit)) {
  for (std::size_t i = 0; i < batches; ++i) spare_.Push(LineBatch{});
  // The threads start after every member is constructed, since they use the queues at once. They
  // hold references to source and sink, which must outlive this object.
  reader_ = std::thread([this, &source, batchBytes] { Read(source, batchBytes); });
  writer_ = std::thread([this, &sink] { WriteAll(sink); });
}

BatchRound::~BatchRound() {
  // Both queues are stopped before either join, as a thread waiting in Pop would otherwise never
  // end. The reader still submits its last batch then, so whatever submit uses must still exist.
  spare_.Stop();
  toWrite_.Stop();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

void BatchRound::Read(ByteReader& source, std::size_t batchBytes) {
  LineBatch last;
  last.last = true;
  try {
    LineBlocks blocks(source, batchBytes);
    while (std::optional<LineBatch> batch = spare_.Pop()) {
      if (!blocks.Next(batch->text)) break;
      // Taken before the slack is appended, so that the slack does not count as text.
      batch->length = batch->text.size();
      batch->text.append(LineScanner::kSlack, ' ');
      // Room for a copy a little longer than the text, made here rather than grown by a
      // worker, so that the copies' memory is the same from run to run, whichever thread takes
      // which batch.
      const std::size_t room = batch->length + batch->length / 8 + ListOutput::kOverrun + 64;
      if (batch->copy.size() < room) batch->copy.resize(room);
      submit_(std::move(*batch));
    }
  } catch (...) {
    last.failure = std::current_exception();
  }
  submit_(std::move(last));
}

void BatchRound::WriteAll(ByteWriter& sink) {
  bool failed = false;
  // After a failure the batches still go round, so that the reading never waits for one.
  while (std::optional<LineBatch> batch = toWrite_.Pop()) {
    if (!failed) {
      try {
        sink.Write(std::string_view(batch->copy.data(), batch->copyLength));
      } catch (...) {
        // The caller's thread may be reading failure_ at this moment; the local flag needs no
        // lock.
        const std::lock_guard<std::mutex> lock(failureMutex_);
        failure_ = std::current_exception();
        failed = true;
      }
    }
    spare_.Push(std::move(*batch));
  }
}

void BatchRound::RaiseFailure() {
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(failureMutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

void BatchRound::Write(LineBatch batch) {
  // Raised before the batch is handed on. As writing runs behind, the failure may belong to a much
  // earlier batch.
  RaiseFailure();
  toWrite_.Push(std::move(batch));
}

void BatchRound::Finish() {
  toWrite_.Close();
  // Joined before the check, so that a failure of the very last write is seen too.
  if (writer_.joinable()) writer_.join();
  RaiseFailure();
}

}  // namespace qv
