/*
 * Checks the cleaned copy of a text and the merge sort that runs on it. The in-memory tests pass
 * strings to RunCleanedCopy through RunEngine and compare the copy, the line count and the
 * progress counts with fixed results or with CleanByLines, a simple model of the same rules. The
 * file tests write IN.TXT, clean it into OUT.ASC and sort that file in place, so a ScratchDir must
 * exist before their first write. The last test takes the system's sort as its reference.
 */
#include "word_lists/line_sort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/streams.h"
#include "test_support.h"
#include "word_lists/merge_sort.h"

namespace qv {
namespace {

using testing::ExpectEscPassesThrough;
using testing::RunEngine;
using testing::ScratchDir;

struct CleanCase {
  const char* name;
  std::string input;
  bool removeLeading;
  std::string expected;
};

std::string CleanedCopy(const std::string& input, bool removeLeading, std::int64_t* lines) {
  return RunEngine(input, [&](ByteReader& source, ByteWriter& copy, const LineProgress&) {
    *lines = RunCleanedCopy({.removeLeading = removeLeading}, source, copy);
  });
}

TEST(LineSort, CleanedCopyDropsBlanksCodesAndEmptyLines) {
  // The NUL case gives its lengths explicitly, because a string built from a plain literal would
  // stop at the first NUL.
  const std::vector<CleanCase> cases = {
      {"trailing blanks, not a trailing TAB", "a  \r\nb\t \r\n", true, "a\r\nb\t\r\n"},
      {"leading blanks and codes up to the first character above 32", " \t\x0c\x01 x\x01y \r\n",
       true, "x\x01y\r\n"},
      {"leading blanks kept without the removal", "  x\r\n\tx\r\n", false, "  x\r\n\tx\r\n"},
      {"empty lines never written", "\r\n  \r\na\r\n\r\n", false, "a\r\n"},
      {"a line of codes only is empty with the removal", "\x01\t\x02\r\na", true, "a\r\n"},
      {"and kept without it", "\x01\t\x02\r\n", false, "\x01\t\x02\r\n"},
      {"text ends at code 26",
       "a\r\nb\x1a"
       "c\r\n",
       true, "a\r\nb\r\n"},
      {"NUL is a code too", std::string("\0a\0\r\n", 5), true, std::string("a\0\r\n", 4)},
  };
  for (const CleanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t lines = 0;
    EXPECT_EQ(CleanedCopy(c.input, c.removeLeading, &lines), c.expected);
  }
}

// The plain form of the cleaned copy, a line at a time through the reader.
std::string CleanByLines(const std::string& input, bool removeLeading, std::int64_t* lines) {
  auto source = ReaderOver(input, 7);
  std::string out;
  *lines = 0;
  for (std::string line; source->ReadLine(line);) {
    // Counted before any trimming, so lines that are then dropped still count.
    ++*lines;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::size_t start = 0;
    // The cast matters where char is signed: \xff would be negative there, compare below the blank
    // and be stripped as a code.
    while (removeLeading && start < line.size() && static_cast<std::uint8_t>(line[start]) <= ' ') {
      ++start;
    }
    // A line with nothing left is dropped: for "\x01\t\x02" with the removal, start reaches 3, the
    // line's size. A last line without a line end still gets CR LF.
    if (start < line.size()) out += line.substr(start) + "\r\n";
  }
  return out;
}

struct CleanRun {
  std::string copy;
  std::int64_t lines = 0;
  std::vector<std::int64_t> reports;
};

CleanRun CleanInChunks(const std::string& input, bool removeLeading, std::size_t chunk) {
  CleanRun run;
  run.copy = RunEngine(input, [&](ByteReader& source, ByteWriter& copy, const LineProgress&) {
    // Keeps the counts of one call only, should RunEngine call the lambda more than once.
    run.reports.clear();
    const LineProgress progress = [&](std::int64_t count) { run.reports.push_back(count); };
    run.lines = RunCleanedCopy({.removeLeading = removeLeading}, source, copy, progress, chunk);
  });
  return run;
}

// Lines of every length around the 64-byte copies, runs of blanks and codes at both ends, lines
// longer than the reads and than the copy's blocks, without and with the leading removal.
TEST(LineSort, CleanedCopyAgreesWithTheLineByLineModel) {
  std::mt19937 random(26);
  // The length 12 covers the literal's bytes, and the NUL is appended separately. Blank, CR and LF
  // each stand twice, so each is drawn 2 times in 13.
  const std::string bytes = std::string("aB  \t\x01\r\n\r\n\x1a\xff", 12) + std::string(1, '\0');
  for (int round = 0; round < testing::Rounds(200); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    const std::size_t length = round % 25 == 0 ? 150000 : random() % 1500;
    while (input.size() < length) {
      const char c = bytes[random() % bytes.size()];
      // In every 25th round an 'a' always starts a run of up to 70000 bytes, which can exceed even
      // the largest chunk of 65536.
      const bool run = random() % 3 == 0 || (round % 25 == 0 && c == 'a');
      input.append(run ? 1 + random() % (round % 25 == 0 ? 70000 : 150) : 1, c);
    }
    // The long rounds 0, 25, 50 alternate between even and odd, so both settings meet them.
    const bool removeLeading = round % 2 == 0;
    std::int64_t lines = 0;
    const std::string expected = CleanByLines(input, removeLeading, &lines);
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      const CleanRun run = CleanInChunks(input, removeLeading, chunk);
      EXPECT_EQ(run.copy, expected);
      EXPECT_EQ(run.lines, lines);
    }
  }
}

// The count at the first line of every block and at the last, so that the status row ends where
// a report per line leaves it.
TEST(LineSort, ReportsTheFirstLineOfEveryBlockAndTheLast) {
  struct ReportCase {
    int lines;
    std::vector<std::int64_t> reports;
  };
  // With 2049 lines the last line also opens the third block of 1024, yet it is reported once.
  const std::vector<ReportCase> cases = {
      {0, {}}, {1, {1}}, {2, {1, 2}}, {1024, {1, 1024}}, {1025, {1, 1025}}, {2049, {1, 1025, 2049}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string input;
    // Every second line is blank and never reaches the copy, so the expected counts hold only if
    // lines read are counted, not lines written.
    for (int i = 0; i < c.lines; ++i) input += i % 2 == 0 ? "x \r\n" : "  \r\n";
    const CleanRun run = CleanInChunks(input, true, 64);
    EXPECT_EQ(run.reports, c.reports);
    EXPECT_EQ(run.lines, c.lines);
  }
}

TEST(LineSort, CountsEveryLineReadOfABlankOnlySource) {
  std::int64_t lines = 0;
  // The fourth line is four blanks without a line end; it counts too.
  EXPECT_EQ(CleanedCopy("   \r\n\r\n  \r\n    ", false, &lines), "");
  EXPECT_EQ(lines, 4);
}

TEST(LineSort, LetsTheEscTrapThrough) {
  ExpectEscPassesThrough("a\r\nb\r\n", 2,
                         [](ByteReader& source, ByteWriter& copy, const LineProgress& progress) {
                           RunCleanedCopy({}, source, copy, progress);
                         });
}

void WriteCleanedCopy(const std::string& from, const std::string& to) {
  auto source = OpenInput(from);
  auto copy = OpenOutput(to);
  RunCleanedCopy({}, *source, *copy);
  // Closed before returning, since CleanAndSort next sorts the same file by name.
  copy->Close();
}

// The cleaned copy written to OUT.ASC and sorted there with the given budget.
std::string CleanAndSort(const std::string& input, int mode, std::uint64_t budget) {
  ScratchDir::Write("IN.TXT", input);
  WriteCleanedCopy("IN.TXT", "OUT.ASC");
  RunMergeSort({.mode = mode, .memoryBudget = budget}, "OUT.ASC");
  return ScratchDir::Read("OUT.ASC");
}

TEST(LineSort, SortsWithAndWithoutCaseInMemoryAndOnDisk) {
  ScratchDir dir;
  const std::string fruit = "cherry\r\n  Banana \r\napple\r\n";
  // The cleaned copy has 23 bytes, so a budget of 16 cannot hold it.
  for (const std::uint64_t budget : {kDefaultSortMemory, std::uint64_t{16}}) {
    SCOPED_TRACE(budget);
    EXPECT_EQ(CleanAndSort(fruit, 0, budget), "apple\r\nBanana\r\ncherry\r\n");
    EXPECT_EQ(CleanAndSort(fruit, 1, budget), "Banana\r\napple\r\ncherry\r\n");
    for (int k = 1; k <= 8; ++k) EXPECT_FALSE(ScratchDir::Exists("WSORT.$" + std::to_string(k)));
  }
  EXPECT_EQ(ScratchDir::Read("IN.TXT"), fruit);
}

// Mode 1 compared with the system's sort in the C locale, on a real text: the cleaned copy's
// lines without their CR, sorted by sort(1), against the sorted copy without CRs.
TEST(LineSort, ModeOneAgreesWithTheSystemSort) {
  const std::string data = std::string(QV_SOURCE_DIR) + "/data/";
  const std::string text =
      ScratchDir::Read(data + "QUARVELO.DOC") + ScratchDir::Read(data + "HELP.TXT");
  // Two empty texts would agree after any sort, so the test stops here unless there is real input.
  ASSERT_GT(text.size(), 10000u);
  ScratchDir dir;
  const std::string sorted = CleanAndSort(text, 1, std::uint64_t{1} << 14);
  // A second cleaned copy is needed because OUT.ASC is already sorted; it relies on the IN.TXT
  // that CleanAndSort left.
  WriteCleanedCopy("IN.TXT", "CLEAN.ASC");
  ASSERT_EQ(std::system("tr -d '\\r' <CLEAN.ASC | LC_ALL=C sort >SORTED.TXT"), 0);
  std::string ours;
  for (const char c : sorted) {
    if (c != '\r') ours.push_back(c);
  }
  EXPECT_EQ(ours, ScratchDir::Read("SORTED.TXT"));
}

}  // namespace
}  // namespace qv
