/*
 * Holds LineScanner and LineBlocks to the lines that ReadLine gives, and the two byte searches to
 * known positions. ReadLines, ScanLines and BlockLines each run one input through a fresh reader
 * with a small buffer and collect the lines as strings, so a test only has to compare two vectors.
 * The random inputs come from generators with fixed seeds, so a failing round fails again on the
 * next run.
 */
#include "search_replace/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

std::vector<std::string> ReadLines(const std::string& input) {
  std::vector<std::string> lines;
  auto reader = ReaderOver(input, 5);
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> ScanLines(const std::string& input, std::size_t buffer,
                                   std::size_t chunk) {
  std::vector<std::string> lines;
  auto reader = ReaderOver(input, buffer);
  LineScanner scanner(*reader, chunk);
  // The line is a view into the scanner's buffer, which a later Next may refill, so each line is
  // copied out before the next call.
  std::string_view line;
  while (scanner.Next(line)) lines.emplace_back(line);
  EXPECT_FALSE(scanner.Next(line));
  return lines;
}

TEST(LineScanner, SplitsLinesLikeReadLine) {
  // The text of code 26 followed by an a is written as two literals, because \x1aa would be read
  // as one hex escape.
  const std::vector<std::string> inputs = {
      "",
      "\r",
      "\r\n",
      "a",
      "a\r",
      "a\r\n",
      "\n",
      "a\nb",
      "a\r\rb",
      "a\r\n\r\n",
      "a\x1a",
      "\x1a"
      "a",
      "a\r\x1a",
      "a\r\n\x1a\r\n",
      "ab\r\nc",
      "\r\n\nx",
      "\n\r\n",
  };
  for (const std::string& input : inputs) {
    // The longest input has 6 bytes, so 7 and 64 exceed every input, while 1 puts a border between
    // \r and \n.
    for (std::size_t chunk : {1, 2, 3, 7, 64}) {
      SCOPED_TRACE(::testing::PrintToString(input) + " chunk " + std::to_string(chunk));
      EXPECT_EQ(ScanLines(input, 2, chunk), ReadLines(input));
    }
  }
}

TEST(LineScanner, AgreesWithReadLineOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabet = "ab\r\n \t";
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string input;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) {
      // Code 26 is rare, so that most texts run to their end.
      input += random() % 40 == 0 ? '\x1a' : alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE(::testing::PrintToString(input));
    for (std::size_t size : {1, 2, 7}) {
      EXPECT_EQ(ScanLines(input, size, size), ReadLines(input));
    }
  }
}

std::vector<std::string> BlockLines(const std::string& input, std::size_t blockSize) {
  std::vector<std::string> lines;
  auto reader = ReaderOver(input, 3);
  LineBlocks blocks(*reader, blockSize);
  std::string block;
  while (blocks.Next(block)) {
    EXPECT_FALSE(block.empty());
    // A block ends after a line end, or with the text.
    VisitBlockLines(block, [&](std::string_view line) { lines.emplace_back(line); });
  }
  EXPECT_FALSE(blocks.Next(block));
  return lines;
}

TEST(LineBlocks, HoldWholeLinesByTheLineRules) {
  std::mt19937 random(5);
  const std::string alphabet = "ab\r\n \t";
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string input;
    const int length = static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i) {
      input += random() % 40 == 0 ? '\x1a' : alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE(::testing::PrintToString(input));
    // Texts run up to 79 bytes, so a line can be longer than a block of 1, 2 or 7 bytes; it must
    // still come whole.
    for (std::size_t size : {1, 2, 7, 64}) {
      EXPECT_EQ(BlockLines(input, size), ReadLines(input)) << "blocks of " << size;
    }
  }
}

// What Buffered() showed stays where it was, byte for byte, as long as Fills() is the same.
TEST(LineScanner, CountsEveryReadThatMayMoveTheBuffer) {
  std::mt19937 random(3);
  const std::string alphabet = "abc\r\n";
  for (int round = 0; round < testing::Rounds(100); ++round) {
    std::string input;
    for (std::size_t i = 0, n = random() % 200; i < n; ++i) {
      input += alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE(::testing::PrintToString(input));
    for (std::size_t chunk : {1, 2, 7}) {
      auto reader = ReaderOver(input, 3);
      LineScanner scanner(*reader, chunk);
      std::string_view line;
      std::uint64_t fills = scanner.Fills();
      std::string_view seen = scanner.Buffered();
      // A copy of the bytes, since the view alone would show whatever the memory holds later and
      // could not reveal a change.
      std::string seenBytes(seen);
      while (scanner.Next(line)) {
        if (scanner.Fills() == fills) {
          ASSERT_EQ(scanner.Buffered().data(), seen.data());
          // The buffer may show more than before, so only the part seen earlier is compared.
          ASSERT_EQ(scanner.Buffered().substr(0, seenBytes.size()), seenBytes);
        }
        fills = scanner.Fills();
        seen = scanner.Buffered();
        seenBytes.assign(seen);
        ASSERT_GE(line.data(), seen.data());
        ASSERT_LE(line.data() + line.size(), seen.data() + seen.size());
      }
    }
  }
}

TEST(ByteSet, FindsTheFirstMember) {
  std::mt19937 random(3);
  for (int members : {0, 1, 2, 3, 4, 5, 40}) {
    ByteSet set;
    std::vector<bool> in(256);
    for (int k = 0; k < members; ++k) {
      const auto b = static_cast<std::uint8_t>(random());
      set.Add(b);
      in[b] = true;
    }
    for (int round = 0; round < 50; ++round) {
      std::string text(random() % 70, '\0');
      for (char& c : text) c = static_cast<char>(random() % 8 == 0 ? random() : 'x' + random() % 3);
      const std::size_t from = text.empty() ? 0 : random() % text.size();
      // This plain loop gives the expected answer; without a member it stops at text.size(), which
      // is also what Find must return then, for instance with the empty set.
      std::size_t want = from;
      while (want < text.size() && !in[static_cast<std::uint8_t>(text[want])]) ++want;
      SCOPED_TRACE(std::to_string(members) + " members");
      EXPECT_EQ(set.Find(text.data(), from, text.size()),
                std::max(want, std::min(from, text.size())));
    }
  }
}

TEST(FindControlCode, FindsTheFirstCodeBelow32) {
  // Code 31 stands at 40 and the zero byte at 40 + 1 + 20 = 61. The 0xff bytes between them are
  // negative as signed char and must not count as below 32.
  const std::string text = std::string(40, 'a') + "\x1f" + std::string(20, '\xff') + '\0';
  EXPECT_EQ(FindControlCode(text.data(), 0, text.size()), 40u);
  EXPECT_EQ(FindControlCode(text.data(), 41, text.size()), 61u);
  // The range stops just before the code at 40, so the result is the end of the range and not a
  // find.
  EXPECT_EQ(FindControlCode(text.data(), 0, 40), 40u);
  const std::string high(33, '\x80');
  EXPECT_EQ(FindControlCode(high.data(), 0, high.size()), 33u);
}

}  // namespace
}  // namespace qv
