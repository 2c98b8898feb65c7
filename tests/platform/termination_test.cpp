#include "platform/termination.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qv {
namespace {

volatile std::sig_atomic_t gArrived = 0;

void CountArrival(int) { gArrived = gArrived + 1; }

// A signal that comes while the termination signals are held takes effect only when the last
// hold goes.
TEST(TerminationSignalsHeld, DefersTheSignalUntilTheLastHoldGoes) {
  struct sigaction counting {};
  counting.sa_handler = CountArrival;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR2, &counting, &previous), 0);
  gArrived = 0;
  {
    const TerminationSignalsHeld outer;
    {
      const TerminationSignalsHeld inner;
      std::raise(SIGUSR2);
      EXPECT_EQ(gArrived, 0);
    }
    EXPECT_EQ(gArrived, 0);
  }
  EXPECT_EQ(gArrived, 1);
  std::raise(SIGUSR2);
  EXPECT_EQ(gArrived, 2);
  sigaction(SIGUSR2, &previous, nullptr);
}

}  // namespace
}  // namespace qv
