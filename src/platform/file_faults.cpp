/*
 * Keeps one fault plan for the whole process and counts the calls of each file operation against
 * it, under a mutex.
 */
#include "platform/file_faults.h"

#include <array>
#include <atomic>
#include <mutex>

namespace qv {
namespace {

struct Plan {
  std::mutex mutex;
  std::vector<FileFault> faults;
  // Indexed by the value of FileOperation, so a new operation needs a larger array.
  std::array<int, 4> calls{};
};

Plan& ThePlan() {
  static Plan plan;
  return plan;
}

// Tells whether the plan holds faults without taking the mutex; calls made while it is false are
// not counted.
std::atomic<bool> gArmed{false};

}  // namespace

void SetFileFaults(std::vector<FileFault> faults) {
  Plan& plan = ThePlan();
  const std::lock_guard<std::mutex> lock(plan.mutex);
  plan.calls = {};
  gArmed = !faults.empty();
  plan.faults = std::move(faults);
}

int TakeFileFault(FileOperation operation) {
  if (!gArmed.load(std::memory_order_relaxed)) return 0;
  Plan& plan = ThePlan();
  const std::lock_guard<std::mutex> lock(plan.mutex);
  const int call = ++plan.calls[static_cast<std::size_t>(operation)];
  for (const FileFault& fault : plan.faults) {
    if (fault.operation == operation && fault.nth == call) return fault.error;
  }
  return 0;
}

}  // namespace qv
