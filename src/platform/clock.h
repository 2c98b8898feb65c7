// A monotonic clock of a few milliseconds' resolution that costs a few nanoseconds to read, for
// checks made millions of times a second (frame pacing, throttled displays).
#pragma once

#include <time.h>

#include <cstdint>

namespace qv {

inline std::int64_t CoarseNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace qv
