/*
 * Checks that TextLines splits a text into the same lines as the reader's ReadLine, on fixed texts
 * at the shared buffer sizes and on random texts at small chunks. Lines gives the chunk size to
 * both the reader and TextLines, while ReadLines leaves the reader at its default, so the
 * reference does not vary with the chunk.
 */
#include "text_cleanup/text_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const std::string& text, std::size_t chunk) {
  auto source = ReaderOver(text, chunk);
  TextLines lines(*source, chunk);
  std::vector<std::string> out;
  // The view is copied into a string before Next is called again, so the result does not depend on
  // how long the view stays valid.
  std::string_view line;
  while (lines.Next(line)) out.emplace_back(line);
  return out;
}

// The reader's own line rules are the reference, at every chunk size.
std::vector<std::string> ReadLines(const std::string& text) {
  auto source = ReaderOver(text);
  std::vector<std::string> out;
  std::string line;
  while (source->ReadLine(line)) out.push_back(line);
  return out;
}

TEST(TextLines, SplitsLikeTheReaderAtEveryChunkSize) {
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "a\r\n",
                                          "a\rb\nc\r\n\r\n",
                                          "\r\n",
                                          "\r",
                                          "ab\r\n\x1a",
                                          "ab\x1a"
                                          "cd\r\n",
                                          "\x1a",
                                          "x\r\n\x1a\r\n",
                                          std::string("a\0b\r\nc", 6),
                                          "one\r\ntwo"};
  for (const std::string& text : texts) {
    for (const std::size_t chunk : testing::kBufferSizes) {
      SCOPED_TRACE(::testing::PrintToString(text) + " chunk " + std::to_string(chunk));
      EXPECT_EQ(Lines(text, chunk), ReadLines(text));
    }
  }
  std::mt19937 random(5);
  // Only six characters, three of them CR, LF and code 26, so that line ends and ends of text meet
  // the borders of chunks of 1 to 8 bytes in many ways.
  const std::string alphabet = "ab\r\n\x1a ";
  for (int round = 0; round < testing::Rounds(2000); ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(Lines(text, 1 + random() % 8), ReadLines(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace qv
