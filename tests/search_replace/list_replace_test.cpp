/*
 * Tests the parsing of list lines and the replacement run built on it. Replace is the centre of
 * the table tests: it runs the same list and input through RunList with many buffer sizes, without
 * the vector filter and with the list streamed, and demands one result from all of them before
 * RunCases compares it with the expected text. The tests on batches call RunListReplace directly,
 * because they look at the progress reports, the output left behind by an Esc trap and the errors
 * raised by failing channels.
 */
#include "search_replace/list_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/text_case.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::FailsAfter;
using testing::FullAfter;

// A list line: search text padded to 40 positions, then the replacement.
std::string Entry(const std::string& search, const std::string& replacement) {
  // The search text may have at most 40 characters; with more, the unsigned subtraction would wrap
  // and the string constructor would throw.
  return search + std::string(40 - search.size(), ' ') + replacement + "\r\n";
}

// Without simulation no blanks are put around the line, so the expected texts follow from the
// entries alone.
ListReplaceOptions Plain() {
  ListReplaceOptions o;
  o.simulate = false;
  return o;
}

std::string RunList(const std::string& list, const std::string& input,
                    const ListReplaceOptions& options, std::size_t buffer) {
  std::string out;
  auto listReader = ReaderOver(list, buffer);
  auto source = ReaderOver(input, buffer);
  auto sink = WriterInto(&out, buffer);
  // The list, the source and the sink share one buffer size, so small sizes cut list entries as
  // well as source lines.
  RunListReplace(options, *listReader, *source, *sink, nullptr);
  sink->Close();
  return out;
}

// The same result with every buffer size and with the list streamed one entry at a time.
std::string Replace(const std::string& list, const std::string& input, ListReplaceOptions o) {
  // The run with the large buffer is the reference for the others; a table entry then needs only
  // one expected text.
  const std::string indexed = RunList(list, input, o, 4096);
  for (std::size_t size : testing::kBufferSizes) {
    EXPECT_EQ(RunList(list, input, o, size), indexed) << "buffer size " << size;
  }
  // The options came by value, so these changes stay here. They add up: the streamed run below
  // also has the vector filter off.
  o.vectorFilter = false;
  EXPECT_EQ(RunList(list, input, o, 2), indexed) << "two-byte starts";
  // A budget of one byte is too small to index a list, and blocks of 5 bytes are shorter than a
  // padded entry, so entries reach over block ends.
  o.indexBudget = 1;
  o.streamBlockBytes = 5;
  EXPECT_EQ(RunList(list, input, o, 7), indexed) << "streamed";
  return indexed;
}

struct ListCase {
  const char* name;
  std::string list;
  std::string input;
  ListReplaceOptions options;
  std::string expected;
};

void RunCases(const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Replace(c.list, c.input, c.options), c.expected);
  }
}

// REM marks a comment only with a blank after it, so "REMARK" and "REM" are entries. Code 35 is
// "#": in "AB #" the marker is taken off after the trailing blanks, which leaves "AB " with its
// blank, while a marker standing alone is the search text itself.
TEST(ParseListLine, SplitsSearchTextAndReplacement) {
  struct Case {
    const char* name;
    std::string line;
    int marker;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  const std::string forty(40, ' ');
  const std::vector<Case> cases = {
      {"empty line", "", 0, std::nullopt},
      {"comment", "REM a note", 0, std::nullopt},
      {"comment in any case", "rEm a note", 0, std::nullopt},
      {"REM without blank is an entry", "REMARK", 0, std::make_pair("REMARK", "")},
      {"REM alone is an entry", "REM", 0, std::make_pair("REM", "")},
      {"trailing blanks are not part of the search text", "AB   ", 0, std::make_pair("AB", "")},
      {"replacement from position 41, blanks kept", "AB" + std::string(38, ' ') + " x ", 0,
       std::make_pair("AB", " x ")},
      {"blank positions 1-40 give an empty search text", forty + "r", 0, std::make_pair("", "r")},
      {"a line of blanks only is skipped", "   ", 0, std::nullopt},
      {"also when padded past position 40", forty + "     ", 0, std::nullopt},
      {"marker keeps the blanks before it", "AB #", 35, std::make_pair("AB ", "")},
      {"marker alone stays", "#", 35, std::make_pair("#", "")},
      {"marker code 0 means none", "AB #", 0, std::make_pair("AB #", "")},
      {"marker only at the end", "A#B", 35, std::make_pair("A#B", "")},
      {"text up to position 40 is searched", std::string(40, 'x') + "yz", 0,
       std::make_pair(std::string(40, 'x'), "yz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ListEntry> e = ParseListLine(c.line, c.marker);
    // Stops the test when just one side has a value, so that past the next check both can be
    // dereferenced.
    ASSERT_EQ(e.has_value(), c.expected.has_value());
    if (!e) continue;
    EXPECT_EQ(std::string(e->search), c.expected->first);
    EXPECT_EQ(std::string(e->replacement), c.expected->second);
  }
}

// At each position the list decides by its order and not by length: with AB before ABC, "ABC"
// gives "1C", and with ABC first it gives "2". The search goes on behind the replaced text, so A
// to AA ends after one round. An empty search text fits everywhere and hides the entries after it,
// which is why "abc" becomes "---" and the entry for "a" is never used.
TEST(ListReplace, FirstEntryInListOrderWins) {
  RunCases({
      {"first entry wins", Entry("AB", "1") + Entry("ABC", "2"), "ABC", Plain(), "1C\r\n"},
      {"a longer entry first", Entry("ABC", "2") + Entry("AB", "1"), "ABC AB", Plain(), "2 1\r\n"},
      {"replaced text is not searched again", Entry("A", "AA"), "A", Plain(), "AA\r\n"},
      {"missing replacement deletes", "AB\r\n", "xAByAB", Plain(), "xy\r\n"},
      {"empty lines and comments are skipped", "\r\nREM AB\r\n" + Entry("AB", "x"), "AB", Plain(),
       "x\r\n"},
      {"an empty search text replaces every character", Entry("", "-") + Entry("a", "b"), "abc",
       Plain(), "---\r\n"},
      {"a line of blanks deletes nothing", std::string(60, ' ') + "\r\n" + Entry("o", "0"),
       "hello world", Plain(), "hell0 w0rld\r\n"},
      {"without case distinction", Entry("abc", "x") + Entry(Cp("ä"), "ae"), Cp("ABC Ä"), Plain(),
       "x ae\r\n"},
      {"empty lines stay empty, list text ends at 26", Entry("a", "b") + "\x1a" + Entry("c", "d"),
       "a\r\n\r\nc", Plain(), "b\r\n\r\nc\r\n"},
  });
  ListReplaceOptions exact = Plain();
  exact.caseSensitive = true;
  RunCases({{"exact comparison", Entry("abc", "x"), "ABC abc", exact, "ABC x\r\n"}});
}

// The search text is "AB " with its blank, so only the first AB of "AB ABAB" is hit; the blank
// goes with it.
TEST(ListReplace, MarkerEndsASearchTextWithBlanks) {
  ListReplaceOptions o = Plain();
  o.marker = 35;
  RunCases({{"AB and a blank", Entry("AB #", "x"), "AB ABAB", o, "xABAB\r\n"}});
}

// "THE THE END" is searched as " THE THE END ". The first hit takes the blank before the second
// THE, which may still match without its own leading blank because the replacement also ended in
// one: " A " and "A " give "A A END" once the outer blanks are removed. In the TAB case the bytes
// inside the hit turn into the blanks of the replacement, while the TAB between y and z is copied.
TEST(ListReplace, SimulatesBlanksAtLineEndsAndSharesThem) {
  ListReplaceOptions o;
  o.marker = 35;
  RunCases({
      {"simulated leading blank found and removed again", Entry(" X", " Y"), "X", o, "Y\r\n"},
      {"shared blank of consecutive hits", Entry(" THE #", " A "), "THE THE END", o, "A A END\r\n"},
      {"TAB and 255 compare as blanks, stay outside hits", Entry(" a #", " b "), "x\ta\xffy\tz", o,
       "x b y\tz\r\n"},
      {"a blank is not shared without blanks in the replacement", Entry(" THE #", "A"),
       "THE THE END", o, "ATHE END\r\n"},
  });
}

TEST(ListReplace, ProcessesOnlyLinesWithTheCondition) {
  ListReplaceOptions o;
  // Simulation stays on here, so the second line also shows that just the added blanks are removed
  // and its own blank at each end survives.
  o.condition = "key";
  ListReplaceOptions exact = o;
  exact.conditionCaseSensitive = true;
  RunCases({
      {"line without condition copied unchanged", Entry("a", "b"), "  a  \r\n a KEY ", o,
       "  a  \r\n b KEY \r\n"},
      {"condition compared exactly", Entry("a", "b"), "a KEY\r\na key", exact,
       "a KEY\r\nb key\r\n"},
  });
}

TEST(ListReplace, HandlesLongListLinesAndBinarySources) {
  const std::string huge(100000, 'r');
  // The replacement is far longer than the buffers, so it has to pass through them in many parts.
  EXPECT_EQ(Replace(Entry("x", huge), "axb", Plain()), "a" + huge + "b\r\n");
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // A LF alone stays in the line, CR alone ends it and is written as CR LF, and 26 ends the text,
  // so 27 to 255 do not appear. The length 17 is needed for the leading zero byte.
  EXPECT_EQ(Replace(Entry("\x01", "one"), binary, Plain()),
            std::string("\x00one\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\n", 17) +
                std::string("\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\r\n"));
}

TEST(ListReplace, LetsTheEscTrapThrough) {
  testing::ExpectEscPassesThrough("a\r\nb\r\nc\r\n", 2,
                                  [](ByteReader& s, ByteWriter& w, const LineProgress& p) {
                                    auto list = ReaderOver(Entry("a", "b"));
                                    RunListReplace(Plain(), *list, s, w, p);
                                  });
}

// Batches worked on in threads: the progress still comes line by line in order, and an Esc
// trap raised from it ends the run with the workers stopped.
TEST(ListReplace, ReportsEveryLineInOrderWhenWorkingInBatches) {
  // Each line has 18 bytes with its line end, 3600 in all, so batches of about 50 bytes give the
  // three threads many batches to put back in order.
  std::string input;
  for (int i = 0; i < 200; ++i) input += "a line with an a\r\n";
  ListReplaceOptions o = Plain();
  o.threads = 3;
  o.batchBytes = 50;
  // Line numbers begin at 1, so 0 stands for a run without Esc; 1 stops at the very first report.
  for (const std::int64_t escAt : {std::int64_t{0}, std::int64_t{1}, std::int64_t{97}}) {
    SCOPED_TRACE(escAt);
    std::vector<std::int64_t> reported;
    std::string out;
    auto list = ReaderOver(Entry("a", "b"));
    auto source = ReaderOver(input);
    auto sink = WriterInto(&out);
    const LineProgress progress = [&](std::int64_t line) {
      // Noted before the throw, so the line that raises the trap is counted too: Esc at 97 leaves
      // 97 reports.
      reported.push_back(line);
      if (line == escAt) throw EscTrap{};
    };
    if (escAt == 0) {
      EXPECT_EQ(RunListReplace(o, *list, *source, *sink, progress), 200);
    } else {
      EXPECT_THROW(RunListReplace(o, *list, *source, *sink, progress), EscTrap);
    }
    const std::int64_t lines = escAt == 0 ? 200 : escAt;
    // An assertion, as the loop below indexes reported up to this size.
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(lines));
    for (std::int64_t k = 0; k < lines; ++k) ASSERT_EQ(reported[k], k + 1);
    // Brings out what the writer still holds, so that the checks below see everything handed to it
    // before the trap.
    sink->Close();
    const std::string copy = RunList(Entry("a", "b"), input, Plain(), 4096);
    if (escAt == 0) {
      EXPECT_EQ(out, copy);
    } else {
      // Whole lines reported before the Esc, and none after it.
      const std::string line = "b line with bn b\r\n";
      EXPECT_EQ(out.size() % line.size(), 0u);
      // With Esc at 97 at most 96 lines may be in the output, with Esc at 1 none.
      EXPECT_LT(out.size() / line.size(), static_cast<std::size_t>(escAt));
      EXPECT_EQ(out, copy.substr(0, out.size()));
    }
  }
}

// Reading and writing run on threads of their own when working in batches: their failures
// still end the run with their error, the lines up to then reported in order.
TEST(ListReplace, RaisesReadAndWriteFailuresWhenWorkingInBatches) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += "a line with an a\r\n";
  ListReplaceOptions o = Plain();
  o.threads = 3;
  o.batchBytes = 50;
  for (const bool readFails : {true, false}) {
    SCOPED_TRACE(readFails ? "read" : "write");
    std::string out;
    auto list = ReaderOver(Entry("a", "b"));
    // In the read case the source gives out after 1000 of its 3600 bytes and the sink has no limit
    // that matters; in the write case the sink is full after 1000.
    ByteReader source(std::make_unique<FailsAfter>(input, readFails ? 1000 : input.size()), 7);
    ByteWriter sink(std::make_unique<FullAfter>(&out, readFails ? SIZE_MAX : 1000), 7);
    std::int64_t reported = 0;
    // A failed assertion leaves just this callback, and the run goes on; the test is still marked
    // as failed.
    const LineProgress progress = [&](std::int64_t line) { ASSERT_EQ(line, ++reported); };
    try {
      RunListReplace(o, *list, source, sink, progress);
      ADD_FAILURE() << "no failure raised";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), readFails ? kErrDeviceIo : kErrDiskFull);
    }
    // Only the lines read before the failure are reported; a write failure comes a few
    // batches late, or at the end.
    if (readFails) {
      EXPECT_LE(reported, 1000 / 18);
    }
  }
}

}  // namespace
}  // namespace qv
