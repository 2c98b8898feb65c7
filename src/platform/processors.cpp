/*
 * Finds out which vector instructions can be used and how many processors the process may run on.
 * The two vector checks share one cached cpuid reading and demand both the instruction bits and
 * the register state that the system saves, since an instruction the processor has is unusable
 * without the latter.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qv {
namespace {

#if defined(__x86_64__)
struct CpuFeatures {
  unsigned leaf1Ecx = 0;
  unsigned leaf7Ebx = 0;
  unsigned leaf7Ecx = 0;
  unsigned long long xcr0 = 0;  // the register state the system saves
};

CpuFeatures ReadCpuFeatures() {
  CpuFeatures f;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &f.leaf1Ecx, &edx) == 0) return f;
  // Without leaf 7 its bits stay zero, so both vector checks answer false.
  if (__get_cpuid_count(7, 0, &eax, &f.leaf7Ebx, &f.leaf7Ecx, &edx) == 0) {
    f.leaf7Ebx = f.leaf7Ecx = 0;
  }
  // xgetbv is an invalid instruction unless this bit is set; xcr0 then stays 0 and fails both
  // state masks.
  constexpr unsigned kOsXsave = 1u << 27;
  if ((f.leaf1Ecx & kOsXsave) != 0) {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    f.xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
  }
  return f;
}

const CpuFeatures& Features() {
  static const CpuFeatures features = ReadCpuFeatures();
  return features;
}

constexpr unsigned long long kYmmState = 0x6;   // SSE and AVX registers
constexpr unsigned long long kZmmState = 0xE6;  // and the AVX-512 ones
#endif

}  // namespace

bool DetectWideVectors() {
#if defined(__x86_64__)
  const CpuFeatures& f = Features();
  constexpr unsigned kPopcnt = 1u << 23;
  constexpr unsigned kAvx = 1u << 28;
  constexpr unsigned kAvx2 = 1u << 5;
  // The state is compared with the whole mask: an xcr0 of 2 shares a bit with 6 but lacks the AVX
  // registers.
  return (f.leaf1Ecx & kPopcnt) != 0 && (f.leaf1Ecx & kAvx) != 0 && (f.leaf7Ebx & kAvx2) != 0 &&
         (f.xcr0 & kYmmState) == kYmmState;
#else
  return false;
#endif
}

bool DetectByteCompress() {
#if defined(__x86_64__)
  const CpuFeatures& f = Features();
  constexpr unsigned kAvx512Bw = 1u << 30;
  constexpr unsigned kAvx512Vbmi = 1u << 1;
  constexpr unsigned kAvx512Vbmi2 = 1u << 6;
  return (f.leaf7Ebx & kAvx512Bw) != 0 && (f.leaf7Ecx & kAvx512Vbmi) != 0 &&
         (f.leaf7Ecx & kAvx512Vbmi2) != 0 && (f.xcr0 & kZmmState) == kZmmState;
#else
  return false;
#endif
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails when the kernel's mask is larger than cpu_set_t; the count of the whole machine
  // then serves, and 1 if even that is unknown.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace qv
