/*
 * Runs RunCodeSearchReplace in its three forms: a table of byte pairs, a searched sequence, and a
 * sequence replaced by a running number between two texts. Table, Sequence and Numbering build the
 * options, and Replace runs them with each buffer size and insists on equal results, so a test
 * that goes through it also covers the borders between buffers. Fixed cases state the rules;
 * random inputs are then held against a byte map for the table and against WindowReference for the
 * sequences.
 */
#include "code_tools/code_search_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

struct Outcome {
  std::string copy;
  CodeSearchReplaceResult result;
  std::vector<std::int64_t> lines;  // the progress reports
};

// Runs with every buffer size; all must give the same copy and counts.
Outcome Replace(const CodeSearchReplaceOptions& options, const std::string& input) {
  Outcome first;
  for (const std::size_t size : kBufferSizes) {
    Outcome run;
    auto source = ReaderOver(input, size);
    auto copy = WriterInto(&run.copy, size);
    run.result = RunCodeSearchReplace(options, *source, *copy,
                                      [&](std::int64_t line) { run.lines.push_back(line); });
    // Must come before the comparisons, which read the string the writer fills.
    copy->Close();
    // The run with the first size is the reference for the others, which must also give the same
    // progress reports.
    if (size == kBufferSizes[0]) {
      first = run;
      continue;
    }
    EXPECT_EQ(run.copy, first.copy) << "buffer size " << size;
    EXPECT_EQ(run.result.hits, first.result.hits) << "buffer size " << size;
    EXPECT_EQ(run.lines, first.lines) << "buffer size " << size;
  }
  return first;
}

CodeSearchReplaceOptions Table(std::vector<CodePair> pairs) {
  CodeSearchReplaceOptions o;
  o.pairs = std::move(pairs);
  return o;
}

CodeSearchReplaceOptions Sequence(std::string search, std::string replacement) {
  CodeSearchReplaceOptions o;
  // Table leaves this flag alone, so the default is what selects the pairs.
  o.table = false;
  o.search = std::move(search);
  o.replacement = std::move(replacement);
  return o;
}

CodeSearchReplaceOptions Numbering(std::string search, std::string before, std::string after,
                                   std::int64_t start) {
  // The replacement serves as the text before the number. With "#", " " and start 7, the first hit
  // becomes "#7 " and the next "#8 ".
  CodeSearchReplaceOptions o = Sequence(std::move(search), std::move(before));
  o.numbering = true;
  o.after = std::move(after);
  o.nextNumber = start;
  return o;
}

struct Case {
  const char* name;
  CodeSearchReplaceOptions options;
  std::string input;
  std::string copy;
  std::int64_t hits;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Replace(c.options, c.input);
    EXPECT_EQ(run.copy, c.copy);
    EXPECT_EQ(run.result.hits, c.hits);
  }
}

TEST(CodeSearchReplace, TableReplacesEachByteOnceByTheFirstPair) {
  using namespace std::string_literals;
  // A replaced byte is not looked up again, or 65 to 66 would be turned back by the second pair.
  // In the high codes, 255 becomes 128 and stays, while the 128 of the source is deleted;
  // deletions count as hits, which makes 3. The s suffix keeps the NUL in the literal.
  RunCases({
      {"65 and 66 swap", Table({{65, 66}, {66, 65}}), "ABBA C", "BAAB C", 4},
      {"a duplicate search code: the first pair wins", Table({{97, 49}, {97, 50}}), "aXa", "1X1",
       2},
      {"code 0 deletes", Table({{13, 0}}), "a\r\nb\r\n", "a\nb\n", 2},
      {"NUL and code 26 are ordinary bytes", Table({{0, 26}, {26, 48}}), "\0x\x1ay"s, "\x1ax0y", 2},
      {"high codes", Table({{255, 128}, {128, 0}}), "\xff\x80\xff", "\x80\x80", 3},
      {"nothing to replace", Table({{1, 2}}), "plain text", "plain text", 0},
      {"empty source", Table({{65, 66}}), "", "", 0},
      {"no line end is added", Table({{65, 66}}), "A", "B", 1},
  });
}

TEST(CodeSearchReplace, SequencesAreReplacedWithoutOverlapping) {
  // The scan goes on after the end of a hit, but only one byte further after a failed match. So
  // "aaa" gives one hit and a rest of "a", and in "aaab" giving up the first "a" still finds
  // "aab".
  RunCases({
      {"97 97 on aaa: one hit, one a left", Sequence("aa", "X"), "aaa", "Xa", 1},
      {"97 97 98 on aaab: the occurrence at the second byte", Sequence("aab", "X"), "aaab", "aX",
       1},
      {"an occurrence that ends in the last byte", Sequence("end", "<>"), "the end", "the <>", 1},
      {"a partial occurrence at the end stays", Sequence("end", "<>"), "the en", "the en", 0},
      {"an empty replacement deletes", Sequence("\r\n", ""), "a\r\nb\r\n", "ab", 2},
      {"longer replacement", Sequence("x", "xyz"), "xx", "xyzxyz", 2},
      {"one-byte search", Sequence("\x1a", "EOF"), "a\x1a\x1a", "aEOFEOF", 2},
      {"source shorter than the search", Sequence("abc", "X"), "ab", "ab", 0},
      {"empty source", Sequence("abc", "X"), "", "", 0},
      {"occurrences across a long run", Sequence("ab", "-"), "abababab", "----", 4},
  });
}

TEST(CodeSearchReplace, NumbersEachOccurrenceBetweenTwoTexts) {
  // The marker itself is dropped unless one of the texts repeats it, and a marker at the very end
  // gets its number too.
  RunCases({
      {"#7 #8 #9", Numbering("@", "#", " ", 7), "a@b@c@", "a#7 b#8 c#9 ", 3},
      {"the marker stays where the texts hold it", Numbering("\r\n", "\r\n", ". ", 1), "x\r\ny\r\n",
       "x\r\n1. y\r\n2. ", 2},
      {"empty texts leave the bare number", Numbering("ab", "", "", 0), "abab", "01", 2},
      {"carries into more digits", Numbering("a", "", ",", 99), "aa", "99,100,", 2},
  });
}

TEST(CodeSearchReplace, CountsTheLinesAtEveryCrOfTheSource) {
  const Outcome deleted = Replace(Table({{13, 0}}), "a\rb\r\nc\r");
  // The count is one more than the CRs read: three here, so 4, although the table removes them all
  // from the copy.
  EXPECT_EQ(deleted.result.lines, 4);
  EXPECT_EQ(deleted.lines, (std::vector<std::int64_t>{4}));
  EXPECT_EQ(Replace(Sequence("\r", ""), "\r\r").result.lines, 3);
  EXPECT_EQ(Replace(Table({}), "no line end").lines, (std::vector<std::int64_t>{}));
  // Reported as the chunks are read: rising, and at last the whole count.
  std::string lines;
  // 300000 bytes, enough for more than one report; the 30000 CRs make the final count 30001.
  for (int i = 0; i < 30000; ++i) lines += "line nine\r";
  for (const CodeSearchReplaceOptions& o : {Table({{97, 98}}), Sequence("ne", "")}) {
    const Outcome run = Replace(o, lines);
    ASSERT_GT(run.lines.size(), 1u);
    EXPECT_TRUE(std::is_sorted(run.lines.begin(), run.lines.end()));
    EXPECT_EQ(run.lines.back(), 30001);
    EXPECT_EQ(run.result.lines, 30001);
  }
}

TEST(CodeSearchReplace, AnEmptySearchStringFindsNothing) {
  // A general find would match an empty string at every position; here the text must come out
  // unchanged.
  EXPECT_EQ(Replace(Sequence("", "X"), "abc").copy, "abc");
}

TEST(CodeSearchReplace, EscFromTheProgressPassesThrough) {
  for (const bool table : {true, false}) {
    std::string copy;
    auto source = ReaderOver("a\rb\rc\r", 2);
    auto sink = WriterInto(&copy, 2);
    CodeSearchReplaceOptions o = table ? Table({{97, 98}}) : Sequence("b", "c");
    EXPECT_THROW(RunCodeSearchReplace(o, *source, *sink,
                                      [](std::int64_t line) {
                                        // The source has three CRs, so the count reaches 4 and the
                                        // callback is sure to throw, in table mode and in sequence
                                        // mode.
                                        if (line > 1) throw EscTrap{};
                                      }),
                 EscTrap);
  }
}

// Long inputs pass whole vectors, short tables through comparisons and long ones through the
// lookup; both must give what a plain byte map gives.
TEST(CodeSearchReplace, TableModeMatchesAByteMapOnLongInputs) {
  std::mt19937 random(42);
  for (int round = 0; round < testing::Rounds(60); ++round) {
    std::vector<CodePair> pairs(1 + random() % 12);
    // Only 8 search codes for up to 12 pairs, so duplicates are common and the first pair has to
    // win. The input also holds 8 and 9, which no pair matches.
    for (CodePair& pair : pairs)
      pair = {static_cast<int>(random() % 8), static_cast<int>(random() % 256)};
    // Makes deletion, rare among 256 random codes, turn up regularly; it has no effect when an
    // earlier pair has the same search code.
    if (round % 3 == 0) pairs.back().replacement = 0;
    std::string input(random() % 20000, '\0');
    for (char& c : input) c = static_cast<char>(random() % 10);
    std::string expected;
    std::int64_t hits = 0;
    for (const char c : input) {
      const auto b = static_cast<int>(static_cast<unsigned char>(c));
      const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                     [b](const CodePair& p) { return p.search == b; });
      if (pair == pairs.end()) {
        expected += c;
        continue;
      }
      ++hits;
      if (pair->replacement != 0) expected += static_cast<char>(pair->replacement);
    }
    SCOPED_TRACE(round);
    const Outcome run = Replace(Table(pairs), input);
    EXPECT_EQ(run.copy, expected);
    EXPECT_EQ(run.result.hits, hits);
  }
}

// The window of the sequence mode, byte by byte, as a reference.
std::string WindowReference(const CodeSearchReplaceOptions& o, const std::string& input) {
  std::string out;
  std::string window;
  std::int64_t number = o.nextNumber;
  for (const char b : input) {
    window += b;
    if (window.size() < o.search.size()) continue;
    // On a hit the window is emptied, so hits can't overlap; otherwise its first byte is final and
    // the window moves on by one. For "aab" on "aaab" it holds "aaa", puts out "a", then holds
    // "aab" and puts out the replacement.
    if (window == o.search) {
      out += o.replacement;
      if (o.numbering) out += std::to_string(number++) + o.after;
      window.clear();
    } else {
      out += window[0];
      window.erase(0, 1);
    }
  }
  // What is left is shorter than the search and belongs to the copy, such as "en" when "end" was
  // sought.
  return out + window;
}

TEST(CodeSearchReplace, SequenceModeMatchesTheByteWindow) {
  std::mt19937 random(15);
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string input(random() % 400, '\0');
    for (char& c : input) c = "ab\r\n\x1a"[random() % 5];
    std::string search(1 + random() % 4, '\0');
    for (char& c : search) c = "ab\r"[random() % 3];
    // In odd rounds the replacement contains the search itself, so replaced text that was searched
    // again would show as extra hits.
    CodeSearchReplaceOptions o =
        round % 2 ? Sequence(search, "<" + search + ">") : Numbering(search, "#", "", round);
    SCOPED_TRACE(input + " / " + search);
    EXPECT_EQ(Replace(o, input).copy, WindowReference(o, input));
  }
}

// Texts of several megabytes, so that occurrences and the bytes still undecided lie on the
// borders of the chunks read and of the blocks handed to the writing thread.
TEST(CodeSearchReplace, SequenceModeMatchesTheByteWindowAcrossBlocks) {
  std::mt19937 random(16);
  for (int round = 0; round < testing::Rounds(10); ++round) {
    std::string input(3000000 + random() % 100000, '\0');
    for (char& c : input) c = "abc\r\n"[random() % 5];
    // "abca" ends with the byte it begins with: "abcabca" has one hit and leaves "bca".
    const std::string search = round % 2 ? "ab" : "abca";
    // Divides by 3 where the search divides by 2, so rounds 0 to 3 already combine both searches
    // with both kinds of options.
    const CodeSearchReplaceOptions o =
        round % 3 ? Sequence(search, "<" + search + ">") : Numbering(search, "#", "", round);
    SCOPED_TRACE(round);
    EXPECT_EQ(Replace(o, input).copy, WindowReference(o, input));
  }
}

}  // namespace
}  // namespace qv
