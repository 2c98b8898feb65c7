/*
 * Tests the engine that shortens runs of equal bytes and closes its output with code 26. Tables of
 * fixed cases go through RunCases and Limit, which runs each at every buffer size. Random inputs
 * are checked against Reference, a second statement of the same rules, so a change of the rules
 * has to be made there too. The last tests look at the line count, the progress reports and the
 * Esc trap.
 */
#include "text_cleanup/limit_consecutive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace qv {
namespace {

using testing::RunEngine;

struct LimitCase {
  const char* name;
  std::string input;
  LimitConsecutiveOptions options;
  std::string expected;
};

std::string Limit(const std::string& input, const LimitConsecutiveOptions& options) {
  return RunEngine(input, [&](ByteReader& source, ByteWriter& sink, const LineProgress& p) {
    RunLimitConsecutive(options, source, sink, p);
  });
}

void RunCases(const std::vector<LimitCase>& cases) {
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Limit(c.input, c.options), c.expected);
  }
}

constexpr LimitConsecutiveOptions AllTo(int limit) { return {.limit = limit}; }

// The cast keeps a sign above 127 from turning negative where char is signed. A mark of 0 stands
// for no mark.
constexpr LimitConsecutiveOptions SignTo(int limit, char sign, int mark = 0) {
  return {.limit = limit,
          .allCharacters = false,
          .sign = static_cast<unsigned char>(sign),
          .mark = mark};
}

TEST(LimitConsecutive, CutsRunsOfAllCharacters) {
  RunCases({
      {"aaaa----b with limit 2", "aaaa----b", AllTo(2), "aa--b\x1a"},
      {"limit 1", "aabbbcd", AllTo(1), "abcd\x1a"},
      {"empty source gets the closing code", "", AllTo(3), "\x1a"},
      {"CR LF CR LF is no run", "\r\n\r\n", AllTo(1), "\r\n\r\n\x1a"},
      {"a run of CRs is cut", std::string(50, '\r'), AllTo(2), "\r\r\x1a"},
      {"NUL and high bytes are bytes like others", std::string("\0\0\0\xff\xff", 5), AllTo(1),
       std::string("\0\xff\x1a", 3)},
      {"an EOF already there is followed by another", "ab\x1a\x1a", AllTo(1), "ab\x1a\x1a"},
  });
}

TEST(LimitConsecutive, CutsRunsOfOneSignWithAMark) {
  RunCases({
      {"ten hyphens to three and a tilde", std::string(10, '-'), SignTo(3, '-', 126), "---~\x1a"},
      {"other runs stay", "aaaa----", SignTo(2, '-'), "aaaa--\x1a"},
      {"one mark for each cut run", "---x---", SignTo(1, '-', '!'), "-!x-!\x1a"},
      {"no mark where nothing was cut", "--x", SignTo(2, '-', '!'), "--x\x1a"},
  });
}

TEST(LimitConsecutive, SingleBlanksAndEofToCrLf) {
  auto blanks = SignTo(5, 'x');
  blanks.singleBlanks = true;
  // Limit 9 alone would leave the four blanks of its case as they are; it is singleBlanks that
  // brings them down to one.
  auto allBlanks = AllTo(9);
  allBlanks.singleBlanks = true;
  // With limit 1 the second code 26 is dropped as a repeat and the first becomes CR LF. The
  // closing code is not converted.
  auto eof = AllTo(1);
  eof.eofToCrLf = true;
  RunCases({
      {"single blanks with another sign", "a   b xxxxxxx", blanks, "a b xxxxx\x1a"},
      {"single blanks in the all-characters mode", "a    b", allBlanks, "a b\x1a"},
      {"EOF to CR LF, the closing code after it", "a\x1a\x1a", eof, "a\r\n\x1a"},
  });
}

TEST(LimitConsecutive, TheRunGoesOnCountingAfterADrop) {
  // The dropped bytes still count: the run of 6 "a" gives 2, and the next "a" after a "b" starts
  // a new run.
  RunCases({{"run counted through drops", "aaaaaabaaa", AllTo(2), "aabaa\x1a"}});
  // A run far longer than any 16-bit count still gets one mark.
  EXPECT_EQ(Limit(std::string(100000, '-'), SignTo(2, '-', '~')), "--~\x1a");
}

// The rules byte by byte, as plainly as they can be written.
std::string Reference(const std::string& input, const LimitConsecutiveOptions& o) {
  std::string out;
  // No byte equals -1, so the first one starts a run even if it is NUL.
  int last = -1;
  int run = 0;
  int cuts = 0;
  for (const char c : input) {
    const int b = static_cast<unsigned char>(c);
    bool dropped = false;
    if (b != last) {
      run = 1;
      cuts = 0;
    } else {
      ++run;
      if (o.allCharacters) dropped = run > o.limit;
      if (!o.allCharacters && b == o.sign && run > o.limit) {
        dropped = true;
        ++cuts;
      }
      // This drop does not raise cuts. With a blank as the sign, limit 3 and a mark, five blanks
      // give one blank and one mark: the second and third go silently, the fourth is the first cut
      // and brings the mark, the fifth is the second cut.
      if (o.singleBlanks && b == ' ') dropped = true;
    }
    if (!dropped) {
      // Here last takes the source byte even where CR LF is written for it, so a second code 26
      // still counts as a repeat.
      last = b;
      out += b == 26 && o.eofToCrLf ? std::string("\r\n") : std::string(1, c);
    } else if (cuts == 1 && o.mark > 0) {
      out += static_cast<char>(o.mark);
    }
  }
  return out + "\x1a";
}

TEST(LimitConsecutive, AgreesWithTheRulesOnLongRandomInput) {
  std::mt19937 random(6);
  constexpr char kAlphabet[] = "aab  --\r\n\x1a\0";
  // The literal holds a NUL of its own besides the one that ends it. Leaving off one byte keeps
  // the first of them in the alphabet.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < testing::Rounds(40); ++round) {
    LimitConsecutiveOptions o;
    o.limit = 1 + static_cast<int>(random() % 4);
    o.allCharacters = random() % 2;
    o.sign = o.allCharacters ? 0 : "a- "[random() % 3];
    // Gives 0, 126 or 252: no mark, one below 128 and one above.
    o.mark = o.allCharacters ? 0 : static_cast<int>(random() % 3) * 126;
    o.singleBlanks = random() % 2;
    o.eofToCrLf = random() % 2;
    o.chunkSize = 1 + random() % 40;  // chunk boundaries everywhere
    std::string input(2000 + random() % 1000, ' ');
    for (char& c : input) {
      // Long stretches of plain text, where the copy takes sixteen bytes at a time.
      c = random() % 4 == 0 ? alphabet[random() % alphabet.size()]
                            : static_cast<char>('c' + random() % 20);
    }
    ASSERT_EQ(Limit(input, o), Reference(input, o)) << round;
  }
}

TEST(LimitConsecutive, CountsLinesByCrAndReportsEveryBlockOfLines) {
  std::string input;
  for (int i = 0; i < 2100; ++i) input += i % 3 == 0 ? "a\r" : (i % 3 == 1 ? "b\r\n" : "c\n\r");
  std::vector<std::int64_t> lines;
  std::string out;
  auto source = ReaderOver(input);
  auto sink = WriterInto(&out);
  EXPECT_EQ(RunLimitConsecutive(AllTo(2), *source, *sink,
                                [&](std::int64_t line) { lines.push_back(line); }),
            2101);
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1025, 2049}));
}

TEST(LimitConsecutive, LetsTheEscTrapThrough) {
  // The trap needs a line that is reported at all, which in a text of this length means 1025 or
  // 2049.
  testing::ExpectEscPassesThrough(testing::CrLfLines(std::vector<std::string>(2100, "ab")), 1025,
                                  [](ByteReader& s, ByteWriter& w, const LineProgress& p) {
                                    RunLimitConsecutive(AllTo(1), s, w, p);
                                  });
}

}  // namespace
}  // namespace qv
