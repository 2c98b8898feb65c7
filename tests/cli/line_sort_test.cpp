// The line sort as a process with a small sort memory, so that the merge goes through the tapes
// on disk: the result is sorted, nothing is lost, the tapes are gone and the source is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using qv::testing::ScratchDir;

TEST(LineSortProcess, SortsASourceLargerThanTheSortMemoryOnDisk) {
  ScratchDir dir("qv-line-sort");
  std::mt19937 random(7);
  std::vector<std::string> lines;
  std::string source;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(random() % 1000);
    lines.push_back(line);
    source += line + (i % 10 == 0 ? "   \r\n\r\n" : "\r\n");
  }
  ScratchDir::Write("IN.TXT", source);
  // Utilities 2: no removal; the files; sort, distinguishing case; back and quit.
  const std::string command = "QUARVELO_SORT_MEMORY=4K " + std::string(QV_BINARY) +
                              " --headless --keys 'x82nkIN.TXT<CR>OUT<CR>ayyyk99x' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::sort(lines.begin(), lines.end());
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(ScratchDir::Read("OUT.ASC"), expected);
  for (int k = 1; k <= 8; ++k) EXPECT_FALSE(ScratchDir::Exists("WSORT.$" + std::to_string(k)));
  EXPECT_EQ(ScratchDir::Read("IN.TXT"), source);
}

}  // namespace
