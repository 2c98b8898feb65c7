/*
 * Checks how RunSplice merges two texts by taking blocks of lines from each in turn. Splice runs
 * one input with several buffer sizes and demands the same copy. Fixed cases pin down the edge
 * rules, SpliceModel rebuilds the result line by line for random texts, and CountedInput shows how
 * often the second source is read. The braces of SpliceOptions give firstLines, secondLines and
 * addMissing in that order.
 */
#include "code_tools/splice_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

std::string Splice(const SpliceOptions& options, const std::string& one, const std::string& two) {
  std::string firstCopy;
  for (const std::size_t size : kBufferSizes) {
    std::string copy;
    auto first = ReaderOver(one, size);
    auto second = ReaderOver(two, size);
    auto sink = WriterInto(&copy, size);
    RunSplice(options, *first, *second, *sink, nullptr);
    sink->Close();
    if (size == kBufferSizes[0]) firstCopy = copy;
    EXPECT_EQ(copy, firstCopy) << "buffer size " << size;
  }
  return firstCopy;
}

TEST(Splice, TakesBlocksOfLinesFromEachFileInTurn) {
  struct Case {
    const char* name;
    SpliceOptions options;
    std::string first;
    std::string second;
    std::string copy;
  };
  // The first file drives the copy. With 2/3 the blocks are a b, then 1 2 3, then c; the first
  // file ends inside its block, so the second gets no further turn: 4 is dropped and no empty
  // lines are added. In the CR row the LF between b and c stays inside one line, and what follows
  // code 26 is left out.
  const Case cases[] = {
      {"1/1 interleaves", {1, 1, true}, "a\r\nb\r\n", "1\r\n2\r\n", "a\r\n1\r\nb\r\n2\r\n"},
      {"1/1 with a shorter second file adds empty lines",
       {1, 1, true},
       "a\r\nb\r\nc\r\n",
       "1\r\n",
       "a\r\n1\r\nb\r\n\r\nc\r\n\r\n"},
      {"1/1 without adding", {1, 1, false}, "a\r\nb\r\nc\r\n", "1\r\n", "a\r\n1\r\nb\r\nc\r\n"},
      {"2/3 with the first file's rest at the end",
       {2, 3, true},
       "a\r\nb\r\nc\r\n",
       "1\r\n2\r\n3\r\n4\r\n",
       "a\r\nb\r\n1\r\n2\r\n3\r\nc\r\n"},
      {"a block made up partly",
       {1, 2, true},
       "a\r\nb\r\n",
       "1\r\n2\r\n3\r\n",
       "a\r\n1\r\n2\r\nb\r\n3\r\n\r\n"},
      {"lines left in the second file are not copied",
       {1, 1, true},
       "a\r\n",
       "1\r\n2\r\n",
       "a\r\n1\r\n"},
      {"an empty first file gives an empty copy", {1, 1, true}, "", "1\r\n", ""},
      {"an empty second file", {2, 1, true}, "a\r\nb\r\n", "", "a\r\nb\r\n\r\n"},
      {"lines end at CR, text at code 26",
       {1, 1, false},
       "a\rb\nc\x1a"
       "d\r\n",
       "1\r\n2\x1a",
       "a\r\n1\r\nb\nc\r\n2\r\n"},
      {"unterminated last lines get their line end", {1, 1, true}, "a", "1", "a\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Splice(c.options, c.first, c.second), c.copy);
  }
}

// Each block must go on where the previous one stopped in the second file: the result of
// reading it again from its start and skipping the lines taken before.
TEST(Splice, ReadsTheSecondFileOnAsIfReopenedForEveryBlock) {
  std::string one, two;
  for (int i = 0; i < 500; ++i) one += "a" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 300; ++i) two += "b" + std::to_string(i) + "\r\n";
  const SpliceOptions options{3, 2, true};
  std::string expected;
  int taken = 0;
  for (int i = 0; i < 500; ++i) {
    expected += "a" + std::to_string(i) + "\r\n";
    if ((i + 1) % 3 != 0) continue;
    // 500 lines in blocks of 3 give 166 full blocks, which ask for 332 lines of the second file:
    // 300 exist, so the last 32 are empty. Lines a498 and a499 form a partial block that nothing
    // follows.
    for (int k = 0; k < 2; ++k, ++taken) {
      expected += taken < 300 ? "b" + std::to_string(taken) + "\r\n" : "\r\n";
    }
  }
  EXPECT_EQ(Splice(options, one, two), expected);
}

// Lines by ReadLine, blocks by counting: the copy the engine must make of any two texts.
std::string SpliceModel(const SpliceOptions& o, const std::string& one, const std::string& two) {
  auto first = ReaderOver(one);
  auto second = ReaderOver(two);
  std::string copy, line;
  bool secondEnded = false;
  for (int block = 1; first->ReadLine(line); ++block) {
    copy += line + "\r\n";
    if (block % o.firstLines != 0) continue;
    for (int k = 0; k < o.secondLines; ++k) {
      // Once ReadLine has failed, the flag keeps it from being called again; the places left get
      // an empty line or nothing, by addMissing.
      secondEnded = secondEnded || !second->ReadLine(line);
      if (!secondEnded) {
        copy += line + "\r\n";
      } else if (o.addMissing) {
        copy += "\r\n";
      }
    }
  }
  return copy;
}

// Texts of CR, LF and CR LF lines, code 26 and lines longer than the reads, in blocks of every
// shape, against the model.
TEST(Splice, AgreesWithTheStraightforwardModel) {
  std::mt19937 random(5);
  const std::string bytes = std::string("ab\r\n\r\n\x1a\t", 9) + std::string(1, '\0');
  auto text = [&] {
    std::string t;
    const std::size_t length = random() % 6 == 0 ? 70000 + random() % 100 : random() % 200;
    while (t.size() < length) {
      t.append(random() % 4 == 0 ? 1 + random() % 90 : 1, bytes[random() % bytes.size()]);
    }
    return t;
  };
  for (int round = 0; round < testing::Rounds(300); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Block sizes run from 1 to 3; a firstLines of 0 would divide by zero in SpliceModel.
    const SpliceOptions o{1 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 3),
                          random() % 2 == 0};
    const std::string one = text();
    const std::string two = text();
    EXPECT_EQ(Splice(o, one, two), SpliceModel(o, one, two));
  }
}

// Reads of the channel behind a reader, counted.
class CountedInput : public MemoryInput {
 public:
  CountedInput(std::string data, int* reads) : MemoryInput(std::move(data)), reads_(reads) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    ++*reads_;
    return MemoryInput::Read(buffer, n);
  }

 private:
  // Points to a counter owned by the test, because the input itself is handed to the ByteReader.
  // The counter must outlive that reader.
  int* reads_;
};

TEST(Splice, LeavesTheSecondFileAloneOnceItHasEnded) {
  int reads = 0;
  std::string one, copy;
  for (int i = 0; i < 1000; ++i) one += "line\r\n";
  auto first = ReaderOver(one, 1 << 16);
  ByteReader second(std::make_unique<CountedInput>("b\r\n", &reads), 16);
  auto sink = WriterInto(&copy);
  RunSplice({1, 1, true}, *first, second, *sink, nullptr);
  sink->Close();
  // The 16-byte buffer has room for the whole 3-byte file, so a few reads are enough to reach its
  // end; a new read for each of the 999 later blocks would go far past 3.
  EXPECT_LE(reads, 3);
  EXPECT_EQ(copy.size(), one.size() + 3 + 999 * 2);  // b, then empty lines
}

TEST(Splice, EscFromTheProgressPassesThrough) {
  std::string copy;
  auto first = ReaderOver("a\r\nb\r\nc\r\n", 2);
  auto second = ReaderOver("1\r\n", 2);
  auto sink = WriterInto(&copy, 2);
  EXPECT_THROW(RunSplice({1, 1, true}, *first, *second, *sink,
                         [](std::int64_t line) {
                           if (line == 2) throw EscTrap{};
                         }),
               EscTrap);
}

}  // namespace
}  // namespace qv
