// What the processors offer: how many this program may run on, and whether they have the wide
// vectors the byte scans use. The instructions are asked for with cpuid only when a scan first
// needs them: the compiler's own check runs at every start, and cpuid is slow in a virtual
// machine.
#pragma once

namespace qv {

// The processors of the affinity mask (a container or taskset may allow fewer than the machine
// has), at least 1.
unsigned UsableProcessors();

// Whether the processor has 32-byte vectors (AVX2, with the bit count that goes with them) and
// the system keeps their registers, for the scans that have a form for them; asked once. False
// where the build is not for x86-64.
bool DetectWideVectors();
inline bool HasWideVectors() {
  static const bool wide = DetectWideVectors();
  return wide;
}

// Whether the processor has the 64-byte byte compress (AVX-512 BW, VBMI and VBMI2) and the system
// keeps its registers.
bool DetectByteCompress();

}  // namespace qv
