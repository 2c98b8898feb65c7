/*
 * Checks that cutting a text into blocks changes nothing in its lines and that blocks end where
 * lines do. SplitBlocks collects both the raw blocks and the lines visited in them; the lines are
 * compared with those of TextLines, the blocks go to ExpectWholeLines. Fixed texts, random texts
 * and one overlong line pass through this pair of checks.
 */
#include "text_cleanup/text_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

struct Split {
  std::vector<std::string> blocks;
  std::vector<std::string> lines;
};

Split SplitBlocks(const std::string& text, std::size_t readSize, std::size_t blockSize) {
  auto source = ReaderOver(text, readSize);
  TextBlocks blocks(*source, blockSize);
  Split split;
  TextBlock block;
  // One TextBlock serves all calls of Next, so its text and lines are copied into strings before
  // the next call fills it again.
  while (blocks.Next(block)) {
    split.blocks.emplace_back(block.Text());
    block.VisitLines([&](std::string_view line) { split.lines.emplace_back(line); });
  }
  return split;
}

// TextLines, which reads line by line, is the reference.
std::vector<std::string> Lines(const std::string& text) {
  auto source = ReaderOver(text);
  TextLines lines(*source);
  std::vector<std::string> out;
  std::string_view line;
  while (lines.Next(line)) out.emplace_back(line);
  return out;
}

// Every block but the last ends after a line end (one line longer than a block may end later).
void ExpectWholeLines(const std::vector<std::string>& blocks) {
  // Written as i + 1 < size because size() - 1 would wrap round to a huge number when an empty
  // text gives no blocks.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    EXPECT_TRUE(b.back() == '\r' || (b.size() > 1 && b.substr(b.size() - 2) == "\r\n"))
        << ::testing::PrintToString(b);
  }
}

TEST(TextBlocks, SplitsLikeTheLinesAtEveryBlockAndReadSize) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "a\r\n",
                                          "a\rb\nc\r\n\r\n",
                                          "\r\n\r\n\r",
                                          "\r\n\n",
                                          "ab\r\n\x1a",
                                          "ab\x1a"
                                          "cd\r\n",
                                          "\x1a",
                                          "x\r\x1a\n",
                                          std::string("a\0b\r\nc", 6),
                                          "a long line of words\r\nand one more\r\n"};
  for (const std::string& text : texts) {
    for (const std::size_t readSize : testing::kBufferSizes) {
      for (const std::size_t blockSize : testing::kBufferSizes) {
        SCOPED_TRACE(::testing::PrintToString(text) + " read " + std::to_string(readSize) +
                     " block " + std::to_string(blockSize));
        const Split split = SplitBlocks(text, readSize, blockSize);
        EXPECT_EQ(split.lines, Lines(text));
        ExpectWholeLines(split.blocks);
      }
    }
  }
}

TEST(TextBlocks, RandomTextsSplitLikeTheLines) {
  std::mt19937 random(17);
  // CR and LF stand here twice, so each makes up a quarter of the bytes on average, and pairs,
  // lone CRs and lone LFs fall on block borders often.
  const std::string alphabet = "ab\r\n\r\n\x1a ";
  for (int round = 0; round < testing::Rounds(3000); ++round) {
    std::string text(random() % 60, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const Split split = SplitBlocks(text, 1 + random() % 9, 1 + random() % 12);
    ASSERT_EQ(split.lines, Lines(text)) << ::testing::PrintToString(text);
    ExpectWholeLines(split.blocks);
  }
}

// The first line takes 102 bytes with its CR LF, far more than the 8 of a block and the 7 of a
// read, and still must come out as one line. The short line after it shows that splitting goes on
// normally.
TEST(TextBlocks, ALineLongerThanABlockComesWhole) {
  const std::string line(100, 'x');
  const Split split = SplitBlocks(line + "\r\nab\r\n", 7, 8);
  EXPECT_EQ(split.lines, (std::vector<std::string>{line, "ab"}));
  ExpectWholeLines(split.blocks);
}

}  // namespace
}  // namespace qv
