#include "text_cleanup/printer_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

using testing::ExpectEscPassesThrough;
using testing::kBufferSizes;
using testing::RunEngine;

struct PrinterCase {
  const char* name;
  std::string input;
  PrinterCodesOptions options;
  std::string expected;
};

std::string Copy(const std::string& input, PrinterCodesOptions options) {
  // The engine reads in chunks of the runner's buffer sizes too, one size a run in their order.
  std::size_t run = 0;
  return RunEngine(input, [&](ByteReader& source, ByteWriter& copy, const LineProgress&) {
    options.chunkSize = kBufferSizes[run++];
    RunPrinterCodes(options, source, copy);
  });
}

void RunCases(const std::vector<PrinterCase>& cases) {
  for (const PrinterCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Copy(c.input, c.options), c.expected);
  }
}

const std::string kEmptyLines = "a\r\n\r\n\r\n\r\nb\r\n";

TEST(PrinterCodes, LimitsRunsOfLineEnds) {
  RunCases({
      {"no limit keeps every line end", kEmptyLines, {.eliminateFf = true}, kEmptyLines},
      {"no empty lines", kEmptyLines, {.noEmptyLines = true}, "a\r\nb\r\n"},
      {"at most one empty line", kEmptyLines, {.atMostOneEmptyLine = true}, "a\r\n\r\nb\r\n"},
      {"a line of codes below 32 counts as empty",
       "a\r\n\t\x01\r\n\r\nb",
       {.noEmptyLines = true},
       "a\r\n\t\x01"
       "b"},
      {"a blank ends the run", "a\r\n \r\n\r\nb", {.noEmptyLines = true}, "a\r\n \r\nb"},
      {"CR and LF limited each by its own run",
       "a\r\r\r\n\n\nb",
       {.atMostOneEmptyLine = true},
       "a\r\r\n\nb"},
      {"a file of line ends only", std::string(70000, '\r'), {.noEmptyLines = true}, "\r"},
  });
}

TEST(PrinterCodes, EliminatesLineEnds) {
  RunCases({
      {"LF", "a\r\nb\r\n", {.eliminateLf = true}, "a\rb\r"},
      {"CR", "a\r\nb\r\n", {.eliminateCr = true}, "a\nb\n"},
      {"both join the lines", "a\r\nb\r\nc", {.eliminateLf = true, .eliminateCr = true}, "abc"},
      {"then the limit only meets code 26 turned into CR LF",
       "a\r\n\x1a\x1a"
       "b\x1a",
       {.eliminateLf = true, .eliminateCr = true, .noEmptyLines = true, .eofToCrLf = true},
       "ab\r\n"},
  });
}

TEST(PrinterCodes, ReplacesTabsFormFeedsAndEndOfFileSigns) {
  RunCases({
      {"TAB width 4 whatever the column",
       "a\tbcdef\t\tg",
       {.tab = true, .tabWidth = 4},
       "a    bcdef        g"},
      {"TAB width 0 eliminates", "a\tb", {.tab = true, .tabWidth = 0}, "ab"},
      {"TAB kept without its option", "a\tb\x01", {.otherCodes = true}, "a\tb"},
      {"FF eliminated", "a\x0c\r\nb\x0c", {.eliminateFf = true}, "a\r\nb"},
      {"code 26 is an ordinary byte",
       "a\x1a"
       "b\x1a",
       {.eliminateFf = true},
       "a\x1a"
       "b\x1a"},
      {"code 26 eliminated",
       "a\x1a"
       "b\x1a",
       {.eliminateEof = true},
       "ab"},
      {"code 26 to CR LF",
       "a\x1a"
       "b",
       {.eofToCrLf = true},
       "a\r\nb"},
      {"code 26 to CR LF within the limit",
       "a\r\n\x1a\x1a\x1a"
       "b",
       {.atMostOneEmptyLine = true, .eofToCrLf = true},
       "a\r\n\r\n"
       "b"},
      {"eliminating wins over CR LF", "a\x1a", {.eliminateEof = true, .eofToCrLf = true}, "a"},
  });
}

TEST(PrinterCodes, ReplacesTheOtherCodes) {
  const std::string codes = std::string("a\x00\x01\x1b\x1f", 5) + "b\x09\x0a\x0c\x0d\x1a";
  RunCases({
      {"eliminated, 9 10 12 13 26 kept",
       codes,
       {.otherCodes = true, .replacement = 0},
       "ab\x09\x0a\x0c\x0d\x1a"},
      {"replaced by a code",
       codes,
       {.otherCodes = true, .replacement = 46},
       "a....b\x09\x0a\x0c\x0d\x1a"},
      {"replaced by a code above 127", "\x01", {.otherCodes = true, .replacement = 255}, "\xff"},
      {"no change with 1000", codes, {.otherCodes = true, .replacement = kNoChange}, codes},
      {"replaced by CR LF",
       "a\x01"
       "b",
       {.otherCodes = true, .replacement = 13},
       "a\r\nb"},
      {"CR LF after a line end is dropped without empty lines",
       "a\r\n\x01\x02"
       "b",
       {.otherCodes = true, .replacement = 13, .noEmptyLines = true},
       "a\r\nb"},
      {"CR LF after a line end makes one empty line at most",
       "a\r\n\x01\x02"
       "b",
       {.otherCodes = true, .replacement = 13, .atMostOneEmptyLine = true},
       "a\r\n\r\nb"},
  });
}

TEST(PrinterCodes, ConvertsWordStarFirst) {
  RunCases({
      {"bit 7 cleared",
       "\xe1\xe2"
       "c\xa0"
       "d",
       {.wordStar = true},
       "abc d"},
      {"141 and 138 are CR and LF and follow their rules",
       "a\x8d\x8a\x8d\x8a\x8d\x8a"
       "b",
       {.noEmptyLines = true, .wordStar = true},
       "a\r\nb"},
      {"137 is a TAB",
       "a\x89"
       "b",
       {.tab = true, .tabWidth = 2, .wordStar = true},
       "a  b"},
      {"a cleared blank ends a run of line ends",
       "a\r\n\xa0\r\n",
       {.noEmptyLines = true, .wordStar = true},
       "a\r\n \r\n"},
  });
}

TEST(PrinterCodes, CopiesEveryByteWithoutOptions) {
  std::string all;
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  }
  EXPECT_FALSE(ChangesAnything({}));
  EXPECT_EQ(Copy(all, {}), all);
  EXPECT_EQ(Copy("", {.eliminateCr = true}), "");
}

TEST(PrinterCodes, CountsLinesAtEveryCarriageReturn) {
  std::vector<std::int64_t> shown;
  std::string out;
  auto source = ReaderOver("a\rb\r\nc\r", 2);
  auto copy = WriterInto(&out, 2);
  const std::int64_t lines = RunPrinterCodes({.eliminateCr = true, .chunkSize = 3}, *source, *copy,
                                             [&](std::int64_t n) { shown.push_back(n); });
  EXPECT_EQ(shown, (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_EQ(lines, 4);
}

TEST(PrinterCodes, LetsTheEscTrapThrough) {
  ExpectEscPassesThrough("a\rb\rc\r", 3,
                         [](ByteReader& source, ByteWriter& copy, const LineProgress& progress) {
                           RunPrinterCodes({.tab = true}, source, copy, progress);
                         });
}

}  // namespace
}  // namespace qv
