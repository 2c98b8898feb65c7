// What the processors offer: how many this program may run on, and whether they have the wide
// vectors the byte scans use.
#pragma once

namespace qv {

// The processors of the affinity mask (a container or taskset may allow fewer than the machine
// has), at least 1.
unsigned UsableProcessors();

// Whether the processor has 32-byte vectors (AVX2, with the bit count that goes with them), for
// the scans that have a form for them; asked once. False where the build is not for x86-64.
inline bool HasWideVectors() {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return wide;
#else
  return false;
#endif
}

}  // namespace qv
