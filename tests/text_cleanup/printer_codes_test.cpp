/*
 * Checks the printer-code engine in two ways: with tables of small texts and the copy each must
 * give, and with random texts on which the vector filter and the plain code must agree. The tables
 * go through RunCases to Copy, which runs the engine at the runner's buffer sizes. Copy hands no
 * progress callback on, so the tests of line counts and of the Esc trap call the engine
 * themselves.
 */
#include "text_cleanup/printer_codes.h"

#include <gtest/gtest.h>

#include <random>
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

// options comes by value because each run changes its chunkSize. The count of runs is the index
// into kBufferSizes, so RunEngine may call the lambda at most once for each entry.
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

// Codes below 32 are copied but do not end a run of line ends. In the row with TAB and code 1 the
// first CR LF uses up the one allowed, so both later ones go and b follows code 1 directly. A
// blank in that place starts the count again, and one more CR LF stays.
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

// Eliminated line ends still count towards the limit. In the last row the CR LF after a is not
// written but uses up the one allowed, so the two codes 26 behind it give nothing. Then b ends the
// run, and the final code 26 gives its CR LF.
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

// A CR LF made from code 26 joins the run before it: after a and its CR LF the first of three
// codes 26 makes the one empty line allowed, and the other two are dropped.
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
  // Replacement 13 writes CR LF, not a bare CR, and the pair falls under the same limits as the
  // line ends of the text. Codes 1 and 2 after a CR LF therefore give nothing with noEmptyLines
  // and one pair with atMostOneEmptyLine.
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

// Bit 7 goes before the other rules see the byte: 141 (128 + 13) is limited as a CR, 137 (128 + 9)
// is expanded as a TAB, and 160 (128 + 32) ends a run as a blank.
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

// The count starts at 1 and each CR adds one, even when eliminateCr keeps it out of the copy and
// when no text follows it. The three CRs here report 2, 3 and 4, and the last is also the result.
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

// The vector filter (where the processor has it) against the plain code, for every option set
// and vectors, reads and code runs of every length: the same copy and the same line counts.
TEST(PrinterCodes, VectorFilterAgreesWithThePlainCode) {
  std::mt19937 random(4);
  const std::string codes = std::string("\0\t\n\r\x0c\x1a\x8d\x89\x1f ax\xe4", 13);
  // The engine's result goes to the end of shown, behind the counts reported on the way, so
  // comparing two such vectors covers both. Close comes before the return because the writer may
  // still hold bytes.
  auto run = [](const std::string& input, const PrinterCodesOptions& o,
                std::vector<std::int64_t>& shown) {
    std::string out;
    auto source = ReaderOver(input, o.chunkSize);
    auto copy = WriterInto(&out, 5);
    shown.push_back(
        RunPrinterCodes(o, *source, *copy, [&](std::int64_t n) { shown.push_back(n); }));
    copy->Close();
    return out;
  };
  for (int round = 0; round < testing::Rounds(600); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    // Round 0 and every fiftieth after it get a text of 100000 bytes or more. The length is a
    // lower bound, as the last run added may go past it.
    const std::size_t length = round % 50 == 0 ? 100000 + random() % 200 : random() % 400;
    while (input.size() < length) {
      // Runs of one kind, so that vectors of text only and of codes only come too.
      input.append(1 + random() % 70, codes[random() % codes.size()]);
      if (random() % 2 == 0) input.push_back(static_cast<char>(random() % 256));
    }
    const unsigned flags = random();
    PrinterCodesOptions o;
    o.otherCodes = flags & 1;
    o.replacement = std::vector<int>{0, 1, 32, 200, kNoChange}[random() % 5];
    o.tab = flags & 2;
    o.tabWidth = static_cast<int>(random() % 3);
    o.eliminateLf = flags & 4;
    o.eliminateCr = flags & 8;
    o.eliminateFf = flags & 16;
    o.eliminateEof = flags & 32;
    o.eofToCrLf = flags & 64;
    o.wordStar = flags & 128;
    o.chunkSize = std::vector<std::size_t>{1, 2, 7, 63, 64, 65, 4096}[random() % 7];
    std::vector<std::int64_t> vectorLines;
    const std::string vectorCopy = run(input, o, vectorLines);
    // Nothing but this switch changes between the two runs, the chunk size included, so a
    // difference comes from the filter and not from where the reads end.
    o.wideVectors = false;
    std::vector<std::int64_t> plainLines;
    EXPECT_EQ(vectorCopy, run(input, o, plainLines));
    EXPECT_EQ(vectorLines, plainLines);
  }
}

TEST(PrinterCodes, LetsTheEscTrapThrough) {
  ExpectEscPassesThrough("a\rb\rc\r", 3,
                         [](ByteReader& source, ByteWriter& copy, const LineProgress& progress) {
                           RunPrinterCodes({.tab = true}, source, copy, progress);
                         });
}

}  // namespace
}  // namespace qv
