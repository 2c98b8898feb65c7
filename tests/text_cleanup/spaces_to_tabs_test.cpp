/*
 * Checks the compression of blanks to TABs against tables of short lines with their expected
 * copies, and against a model that works on one whole line at a time. The tables go through
 * RunCases and Compress, which varies the chunk size from run to run. The comparison with the
 * model builds long random texts, splits them with the reader's own ReadLine and joins the model's
 * lines with CR LF to get the expected copy.
 */
#include "text_cleanup/spaces_to_tabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "text_cleanup/spaces_to_tabs_model.h"

namespace qv {
namespace {

using testing::ExpectEscPassesThrough;
using testing::kBufferSizes;
using testing::RunEngine;

struct TabCase {
  const char* name;
  std::string input;
  SpacesToTabsOptions options;
  std::string expected;
};

std::string Compress(const std::string& input, SpacesToTabsOptions options) {
  // The engine reads in chunks of the runner's buffer sizes too, one size a run in their order.
  std::size_t run = 0;
  return RunEngine(input, [&](ByteReader& source, ByteWriter& copy, const LineProgress&) {
    options.chunkSize = kBufferSizes[run++];
    RunSpacesToTabs(options, source, copy);
  });
}

void RunCases(const std::vector<TabCase>& cases) {
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(c.input, c.options), c.expected);
  }
}

// Both constants name only what differs from the defaults, which keep a blank that alone reaches a
// stop, drop codes, trim line ends and empty blank lines.
constexpr SpacesToTabsOptions kEveryBlank = {.keepSingleBlanks = false};
constexpr SpacesToTabsOptions kNothingRemoved = {
    .dropCodes = false, .trimEnd = false, .blankLinesEmpty = false};

// Stops lie every 8 columns, and a run of blanks becomes a TAB when it reaches one. After abc the
// distance is 8 - 3 = 5, so five blanks turn into a TAB and four stay. After abcdefg it is 1: the
// first of nine blanks is kept as a single one, yet the count starts again there, and the other
// eight make a TAB.
TEST(SpacesToTabs, ReplacesBlanksThatReachATabStop) {
  RunCases({
      {"abc and 5 blanks reach column 9", "abc     x\r\n", {}, "abc\tx\r\n"},
      {"4 blanks after abc stay", "abc    x\r\n", {}, "abc    x\r\n"},
      {"8 leading blanks", "        x\r\n", {}, "\tx\r\n"},
      {"9 leading blanks", "         x\r\n", {}, "\t x\r\n"},
      {"17 blanks", std::string(17, ' ') + "x\r\n", {}, "\t\t x\r\n"},
      {"a single blank reaching the stop stays", "abcdefg x\r\n", {}, "abcdefg x\r\n"},
      {"or becomes a TAB", "abcdefg x\r\n", kEveryBlank, "abcdefg\tx\r\n"},
      {"a blank kept still counts as the stop", "abcdefg         x\r\n", {}, "abcdefg \tx\r\n"},
      {"a TAB after three blanks absorbs them", "   \tx\r\n", {}, "\tx\r\n"},
      {"a TAB resets the columns", "ab\t      x\r\n", {}, "ab\t      x\r\n"},
      {"after a TAB 8 more blanks", "ab\t        x\r\n", {}, "ab\t\tx\r\n"},
      {"past a long line the stops still count",
       std::string(40000, 'x') + "        y\r\n",
       {},
       std::string(40000, 'x') + "\ty\r\n"},
  });
}

// The first printed character switches the replacement off for the rest of the line, but trimming
// at the end still takes blanks and TABs.
TEST(SpacesToTabs, AtTheStartOnly) {
  RunCases({
      {"blanks after the first character stay",
       "        a        b\r\n",
       {.startOnly = true},
       "\ta        b\r\n"},
      {"TABs after it too", "  \ta \t  b\r\n", {.startOnly = true}, "\ta \t  b\r\n"},
      {"trailing blanks and TABs still trimmed", "a  \t \r\n", {.startOnly = true}, "a\r\n"},
  });
}

// A dropped code takes no column, a kept one does: with FF dropped five blanks after ab fall short
// of the distance 6, with FF kept the distance is 5 and they become a TAB. An unfinished last line
// gets its CR LF, while an empty text stays empty.
TEST(SpacesToTabs, TreatsCodesLineEndsAndBlankLines) {
  RunCases({
      {"FF dropped", "ab\x0c     x\r\n", {}, "ab     x\r\n"},
      {"FF kept counts one column", "ab\x0c     x\r\n", kNothingRemoved, "ab\x0c\tx\r\n"},
      {"trailing blanks and TABs", "a  \t  \r\n", {}, "a\r\n"},
      {"kept when not trimmed", "a       \t  \r\n", {.trimEnd = false}, "a\t\t  \r\n"},
      {"blank line becomes empty", "   \t  \r\nx\r\n", {}, "\r\nx\r\n"},
      {"also when only trimmed", "   \t  \r\n", {.blankLinesEmpty = false}, "\r\n"},
      {"with neither its pending TABs and run", "   \t  \r\n", kNothingRemoved, "\t  \r\n"},
      {"a line of codes only is blank", "\x01\x02\r\n", {}, "\r\n"},
      {"last line without line end", "a\r\nb", {}, "a\r\nb\r\n"},
      {"LF alone inside a line dropped", "a\nb\r\n", {}, "ab\r\n"},
      {"text ends at code 26",
       "a\r\nb\x1a"
       "c\r\n",
       {},
       "a\r\nb\r\n"},
      {"nothing after a line end and code 26", "a\r\n\x1a\r\n", {}, "a\r\n"},
      {"no end-of-file sign added", "", {}, ""},
      {"CR without LF ends a line", "a\rb\r\n\r\n", {}, "a\r\nb\r\n\r\n"},
      {"NUL dropped", std::string("a\0b\r\n", 5), {}, "ab\r\n"},
  });
}

// Lines are reported as they start, so the first gives 1 and the last counts without a line end.
// Reads of two bytes divide the text into a CR, LF CR and LF b, which separates each CR from its
// LF.
TEST(SpacesToTabs, CountsLinesAsTheyStart) {
  std::vector<std::int64_t> shown;
  std::string out;
  auto source = ReaderOver("a\r\n\r\nb", 2);
  auto copy = WriterInto(&out, 2);
  const std::int64_t lines = RunSpacesToTabs({.chunkSize = 2}, *source, *copy,
                                             [&](std::int64_t n) { shown.push_back(n); });
  EXPECT_EQ(shown, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(lines, 3);
}

// Texts of megabytes against the line model, so that lines, blank runs and pending TABs lie on
// the borders of the reads ahead and of the blocks written behind.
TEST(SpacesToTabs, LongTextsAgreeWithTheLineModel) {
  std::mt19937 random(8);
  const std::vector<std::string> pieces = {" ", "  ",   "        ", "\t", "word",
                                           "a", "\r\n", "\r",       "\n", std::string(1, '\0')};
  for (int round = 0; round < testing::Rounds(4); ++round) {
    std::string input;
    while (input.size() < 2500000) input += pieces[random() % pieces.size()];
    SpacesToTabsOptions o;
    // The two low bits of the round choose the options, so rounds 0 to 3 go through all four
    // combinations.
    o.startOnly = round & 1;
    o.keepSingleBlanks = round & 2;
    // At 65536 bytes a read, a text of 2500000 bytes takes 39 reads, and this size stays the same
    // for every run of the engine.
    o.chunkSize = 1 << 16;
    std::string expected;
    auto lines = ReaderOver(input);
    for (std::string line; lines->ReadLine(line);)
      expected += SpacesToTabsModelLine(o, line) + "\r\n";
    SCOPED_TRACE(round);
    EXPECT_EQ(RunEngine(input, [&](ByteReader& source, ByteWriter& copy,
                                   const LineProgress&) { RunSpacesToTabs(o, source, copy); }),
              expected);
  }
}

TEST(SpacesToTabs, LetsTheEscTrapThrough) {
  ExpectEscPassesThrough("a\r\nb\r\nc\r\n", 2,
                         [](ByteReader& source, ByteWriter& copy, const LineProgress& progress) {
                           RunSpacesToTabs({}, source, copy, progress);
                         });
}

}  // namespace
}  // namespace qv
