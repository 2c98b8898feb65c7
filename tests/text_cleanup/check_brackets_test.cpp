/*
 * Tests the bracket checker in two ways. Most cases send a text through RunCheckBrackets and look
 * at what is left in the checker: the number of signs, those still open, the place of an error and
 * the history. The last test drives two checkers line by line with CheckLine and CutHistory, one
 * of them with the plain scan, and expects the same state after each line. Lines and positions
 * count from 1.
 */
#include "text_cleanup/check_brackets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

struct Outcome {
  bool passed = true;
  std::int64_t found = 0;
  SignPlace error;
  std::string open;  // the signs still open
  std::int64_t lines = 0;
};

// Runs a fresh checker at each buffer size and returns the Outcome of size 1, the first in the
// list. The found count and the open signs of the later sizes are held against it. The order in
// open is that of Open(), so "({" means that ( was opened first.
Outcome Check(const std::string& text, const CheckBracketsOptions& options = {}) {
  Outcome first;
  for (const std::size_t size : testing::kBufferSizes) {
    BracketChecker checker(options);
    auto source = ReaderOver(text, size);
    Outcome o;
    o.passed = RunCheckBrackets(checker, *source, nullptr);
    o.found = checker.Found();
    o.error = checker.Error();
    for (const SignPlace& place : checker.Open()) o.open += place.sign;
    o.lines = checker.Lines();
    if (size == testing::kBufferSizes[0]) first = o;
    EXPECT_EQ(o.found, first.found) << "buffer size " << size;
    EXPECT_EQ(o.open, first.open) << "buffer size " << size;
  }
  return first;
}

TEST(CheckBrackets, PassesOrStopsAtTheFirstUnmatchedClosingSign) {
  struct Case {
    const char* name;
    std::string text;
    bool passed;
    std::int64_t found;
    std::int64_t line, position;  // of the error
  };
  // The closing sign that fails is not counted: in "a(b]c" only ( is, so found is 1 while the
  // error stands at position 4. In the case with code 26 the ) behind it is no longer read, so
  // found is 1, and the open ( still passes.
  const std::vector<Case> cases = {
      {"nested pairs", "a(b[c]d)e\r\n", true, 4, 0, 0},
      {"wrong partner", "a(b]c\r\n", false, 1, 1, 4},
      {"closing sign with nothing open", "x)\r\n", false, 0, 1, 2},
      {"across lines", "(\r\n\r\n\r\n\r\n)\r\n", true, 2, 0, 0},
      {"error on a later line", "{\r\n(]\r\n", false, 2, 2, 2},
      {"no brackets", "plain text\r\n", true, 0, 0, 0},
      {"empty file", "", true, 0, 0, 0},
      {"the text ends at code 26", "(\x1a)\r\n", true, 1, 0, 0},
      {"binary bytes around the signs", std::string("\0(\xff)\0", 5), true, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Check(c.text);
    EXPECT_EQ(o.passed, c.passed);
    EXPECT_EQ(o.found, c.found);
    if (!c.passed) {
      EXPECT_EQ(o.error.line, c.line);
      EXPECT_EQ(o.error.position, c.position);
    }
  }
}

TEST(CheckBrackets, TheExtraPairIsCheckedWithTheBrackets) {
  const CheckBracketsOptions angles{.extraPair = true, .startSign = '<', .closeSign = '>'};
  // The ) comes before the > and finds < as the last open sign, so the check stops at position 3.
  const Outcome crossed = Check("(<)>\r\n", angles);
  EXPECT_FALSE(crossed.passed);
  EXPECT_EQ(crossed.error.position, 3);
  EXPECT_EQ(crossed.error.sign, ')');
  EXPECT_TRUE(Check("<(a)>\r\n", angles).passed);
  EXPECT_EQ(Check("<(a)>\r\n", angles).found, 4);
  EXPECT_TRUE(Check("(<)>\r\n").passed);  // without the pair < and > are plain characters
  const Outcome unmatched = Check("a>\r\n", angles);
  EXPECT_FALSE(unmatched.passed);
  EXPECT_EQ(unmatched.error.position, 2);
}

TEST(CheckBrackets, ABlankStartSignFindsNothingOpenOnAnEmptyStack) {
  // The stack's bottom is no open sign, whatever the further pair is.
  const CheckBracketsOptions blank{.extraPair = true, .startSign = ' ', .closeSign = 'x'};
  EXPECT_FALSE(Check(")\r\n", blank).passed);
  EXPECT_FALSE(Check("x\r\n", blank).passed);
  EXPECT_TRUE(Check(" x\r\n", blank).passed);
}

TEST(CheckBrackets, TellsWhichSignsAreStillOpenAtTheEnd) {
  const Outcome o = Check("(a\r\n[b]\r\n  {\r\n");
  // Signs left open do not fail the check. The [ is closed on its own line and so is missing from
  // open.
  EXPECT_TRUE(o.passed);
  EXPECT_EQ(o.open, "({");
  BracketChecker checker({});
  auto source = ReaderOver("(a\r\n  {\r\n");
  RunCheckBrackets(checker, *source, nullptr);
  // The size is asserted because element 1 is read next. Two blanks before the { put it at
  // position 3.
  ASSERT_EQ(checker.Open().size(), 2u);
  EXPECT_EQ(checker.Open()[1].line, 2);
  EXPECT_EQ(checker.Open()[1].position, 3);
}

TEST(CheckBrackets, CutsTheHistoryButCountsEverySign) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "()\r\n";
  BracketChecker checker({});
  auto source = ReaderOver(text);
  int cuts = 0;
  std::size_t longest = 0;
  RunCheckBrackets(checker, *source, [&](const BracketChecker& c, const BracketLine& line) {
    if (line.historyCut) ++cuts;
    longest = std::max(longest, c.History().size());
  });
  EXPECT_EQ(checker.Found(), 600);
  EXPECT_LE(longest, BracketChecker::kHistoryLimit);
  // Each line adds two signs and a cut takes 140, so one cut for a line is enough and counting the
  // flagged lines counts the cuts. What remains plus 140 for each cut must give the 600 signs
  // found.
  EXPECT_EQ(checker.History().size() + 140u * cuts, 600u);
  EXPECT_EQ(checker.History().substr(0, 4), "()()");
}

TEST(CheckBrackets, ALineOfManySignsIsCutUntilTheHistoryFits) {
  BracketChecker checker({});
  auto source = ReaderOver(std::string(1000, '(') + "\r\n");
  RunCheckBrackets(checker, *source, nullptr);
  EXPECT_EQ(checker.Found(), 1000);
  // After three cuts 580 signs would be left, after four 440, so this single line needs several
  // cuts. The open signs are not shortened with the history: all 1000 remain.
  EXPECT_EQ(checker.History().size(), 1000u - 4 * 140);
  EXPECT_EQ(checker.Open().size(), 1000u);
}

TEST(CheckBrackets, LetsTheEscTrapThrough) {
  BracketChecker checker({});
  auto source = ReaderOver("(\r\n)\r\n");
  EXPECT_THROW(RunCheckBrackets(checker, *source,
                                [](const BracketChecker&, const BracketLine&) { throw EscTrap{}; }),
               EscTrap);
}

// The scan that skips to the next sign against the one that looks at every byte: random lines
// of text, brackets, the extra pair (also one that shares a sign with the brackets), signs at
// every position of a 16-byte block and bytes above 127.
TEST(CheckBrackets, SkippingScanAgreesWithTheByteScan) {
  std::mt19937 random(1234);
  const std::string signs = "()[]{}<>";
  for (int round = 0; round < testing::Rounds(2000); ++round) {
    CheckBracketsOptions options;
    options.extraPair = random() % 2 == 0;
    const std::string extras[] = {"<>", "\x80\xfe", "([", "!?"};
    const std::string extra = extras[random() % std::size(extras)];
    options.startSign = extra[0];
    options.closeSign = extra[1];
    BracketChecker skipping(options);
    // Set only after skipping is built. Set earlier, it would give both checkers the plain scan,
    // and the test would compare that scan with itself.
    options.plainScan = true;
    BracketChecker plain(options);
    SCOPED_TRACE("round " + std::to_string(round));
    for (int l = 0; l < 20; ++l) {
      // Up to 69 bytes, so lines range from empty to four full 16-byte blocks and a rest. About
      // three bytes in sixteen are then drawn anew; the others stay "a", which is no sign in any
      // of the pairs.
      std::string line(random() % 70, 'a');
      for (char& c : line) {
        const unsigned pick = random() % 16;
        if (pick == 0) c = signs[random() % signs.size()];
        if (pick == 1) c = extra[random() % 2];
        if (pick == 2) c = static_cast<char>(random() % 256);
      }
      // Open signs only, now and then, so that the checks go on over many lines.
      if (random() % 3 == 0) std::erase_if(line, [](char c) { return c == ')' || c == ']'; });
      const bool passed = skipping.CheckLine(line);
      ASSERT_EQ(passed, plain.CheckLine(line)) << line;
      // RunCheckBrackets is not used here, so the test itself has to cut both histories after each
      // line.
      ASSERT_EQ(skipping.CutHistory(), plain.CutHistory());
      EXPECT_EQ(skipping.History(), plain.History());
      EXPECT_EQ(skipping.Found(), plain.Found());
      EXPECT_EQ(skipping.Lines(), plain.Lines());
      ASSERT_EQ(skipping.Open().size(), plain.Open().size());
      for (std::size_t i = 0; i < plain.Open().size(); ++i) {
        EXPECT_EQ(skipping.Open()[i].sign, plain.Open()[i].sign);
        EXPECT_EQ(skipping.Open()[i].line, plain.Open()[i].line);
        EXPECT_EQ(skipping.Open()[i].position, plain.Open()[i].position);
      }
      if (!passed) {
        EXPECT_EQ(skipping.Error().sign, plain.Error().sign);
        EXPECT_EQ(skipping.Error().line, plain.Error().line);
        EXPECT_EQ(skipping.Error().position, plain.Error().position);
        // Both checkers have stopped at an unmatched sign, so the round ends; the next one starts
        // with new checkers.
        break;
      }
    }
  }
}

}  // namespace
}  // namespace qv
