#include "platform/processors.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Processors, AtLeastOneIsUsable) { EXPECT_GE(UsableProcessors(), 1u); }

#if defined(__x86_64__)
// The program asks cpuid itself; the compiler's check (run only here) must agree with it.
TEST(Processors, VectorInstructionsAsTheCompilerSeesThem) {
  __builtin_cpu_init();
  EXPECT_EQ(DetectWideVectors(),
            __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0);
  EXPECT_EQ(DetectByteCompress(), __builtin_cpu_supports("avx512bw") != 0 &&
                                      __builtin_cpu_supports("avx512vbmi") != 0 &&
                                      __builtin_cpu_supports("avx512vbmi2") != 0);
}
#endif

}  // namespace
}  // namespace qv
