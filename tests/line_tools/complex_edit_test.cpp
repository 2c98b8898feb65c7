/*
 * Checks edits of a single line against literal results, and the rule that decides whether a
 * marker follows a line. A table row starts from default options, lets its setter change only what
 * the row is about, runs the edit with two buffers owned by the caller and compares the joined
 * result. Several rows combine options so that another order of steps would give another string,
 * which makes the order itself part of the test. The marker table runs no edit and builds its
 * lines by hand.
 */
#include "line_tools/complex_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

struct Case {
  std::string name;
  std::function<void(ComplexEditOptions&)> set;
  std::string line;
  std::string expected;
};

TEST(EditComplexLine, RunsTheStepsInTheirOrder) {
  const std::vector<Case> cases = {
      {"nothing asked", [](ComplexEditOptions&) {}, "  a\tb  ", "  a\tb  "},
      {"all leading blanks", [](ComplexEditOptions& o) { o.removeAllLeading = true; }, "   ab ",
       "ab "},
      {"at most 2 leading blanks", [](ComplexEditOptions& o) { o.leadingLimit = 2; }, "    ab",
       "  ab"},
      {"trailing blanks", [](ComplexEditOptions& o) { o.trailing = TrailingRemoval::kBlanks; },
       "ab\t  ", "ab\t"},
      {"trailing blanks and TABs: a line of them becomes empty",
       [](ComplexEditOptions& o) { o.trailing = TrailingRemoval::kBlanksAndTabs; }, " \t \t ", ""},
      {"3 blanks per TAB",
       [](ComplexEditOptions& o) {
         o.replaceTab = true;
         // The count is fixed per TAB and does not depend on the column: the second TAB, after "
         // a", also gives 3 blanks, where stops every 3 columns would give 2.
         o.tabBlanks = 3;
       },
       "\ta\tb", "   a   b"},
      {"TABs deleted",
       [](ComplexEditOptions& o) {
         o.replaceTab = true;
         // Zero deletes the TAB rather than leaving it in place.
         o.tabBlanks = 0;
       },
       "\ta\tb", "ab"},
      {"trimmed again after the replacement",
       [](ComplexEditOptions& o) {
         o.removeAllLeading = true;
         o.trailing = TrailingRemoval::kBlanks;
         o.replaceTab = true;
         o.tabBlanks = 2;
         // The first trim takes the blank but stops at the TAB, and the closing TAB shields the
         // end. Replacement gives "  a b  ", so only this second trim reaches "a b".
         o.trimStartAfterTab = true;
         o.trimEndAfterTab = true;
       },
       " \ta b\t", "a b"},
      {"leading blanks counted before the TABs turn into blanks",
       [](ComplexEditOptions& o) {
         // The limit cuts "  \tx" to " \tx", then the TAB adds 2 blanks, giving 3. With the TAB
         // replaced first, the limit would leave just 1.
         o.leadingLimit = 1;
         o.replaceTab = true;
         o.tabBlanks = 2;
       },
       "  \tx", "   x"},
      {"cut 2, add 4",
       [](ComplexEditOptions& o) {
         // Cutting comes first: "cdef" then gets 4 blanks. Adding first would let the cut eat 2 of
         // the new blanks.
         o.cutStart = 2;
         o.addStart = 4;
       },
       "abcdef", "    cdef"},
      {"cut at the end", [](ComplexEditOptions& o) { o.cutEnd = 2; }, "abcdef", "abcd"},
      {"cut more than the line", [](ComplexEditOptions& o) { o.cutEnd = 6; }, "abcdef", ""},
      {"cut at both ends overlapping",
       [](ComplexEditOptions& o) {
         // Four from the start leave "ef" and two from the end take that, so nothing remains.
         o.cutStart = 4;
         o.cutEnd = 2;
       },
       "abcdef", ""},
      {"blanks added at the end", [](ComplexEditOptions& o) { o.addEnd = 2; }, "ab", "ab  "},
      {"minimum length", [](ComplexEditOptions& o) { o.minLength = 5; }, "ab", "ab   "},
      {"minimum length of a longer line", [](ComplexEditOptions& o) { o.minLength = 2; }, "abc",
       "abc"},
      {"added blanks count for the range",
       [](ComplexEditOptions& o) {
         // The range is tested on the finished length: 2 + 3 = 5 just reaches rangeMin. Measured
         // before the blanks are added, 3 would empty the line.
         o.addStart = 2;
         o.lengthRange = true;
         o.rangeMin = 5;
         o.rangeMax = 10;
       },
       "abc", "  abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComplexEditOptions o;
    c.set(o);
    // The buffer starts with text in it, so a result that still carried earlier content would
    // differ from the expected one.
    std::string work = "old";
    std::string spare;
    EXPECT_EQ(EditComplexLine(o, c.line, work, spare).Joined(), c.expected);
  }
}

TEST(EditComplexLine, LengthRangeEmptiesLinesOutsideIt) {
  ComplexEditOptions o;
  o.lengthRange = true;
  o.rangeMin = 5;
  o.rangeMax = 10;
  // Both bounds belong to the range: lengths 5 and 10 stay, 3 and 11 give an empty line.
  for (const auto& [line, expected] :
       std::vector<std::pair<std::string, std::string>>{{"abc", ""},
                                                        {"abcdefghijk", ""},
                                                        {"abcdefgh", "abcdefgh"},
                                                        {"abcde", "abcde"},
                                                        {"abcdefghij", "abcdefghij"}}) {
    SCOPED_TRACE(line);
    std::string work;
    std::string spare;
    EXPECT_EQ(EditComplexLine(o, line, work, spare).Joined(), expected);
  }
}

TEST(MarkerFollows, TestsTheLineJustWritten) {
  struct MarkerCase {
    MarkerCondition condition;
    // The values are blanks in front, text, and blanks behind. Counted blanks make a line
    // non-empty even without text, and {1, "7", 0} does not start with a digit because its first
    // character is a blank.
    ComplexLine line;
    bool follows;
  };
  const std::vector<MarkerCase> cases = {
      {MarkerCondition::kAlways, {}, true},
      {MarkerCondition::kAlways, {0, "x", 0}, true},
      {MarkerCondition::kAfterEmpty, {}, true},
      {MarkerCondition::kAfterEmpty, {0, " ", 0}, false},
      {MarkerCondition::kAfterEmpty, {0, "", 2}, false},
      {MarkerCondition::kAfterNonEmpty, {}, false},
      {MarkerCondition::kAfterNonEmpty, {0, "x", 0}, true},
      {MarkerCondition::kAfterNonEmpty, {1, "", 0}, true},
      {MarkerCondition::kAfterDigit, {0, "7 x", 0}, true},
      {MarkerCondition::kAfterDigit, {0, "0", 3}, true},
      {MarkerCondition::kAfterDigit, {0, " 7", 0}, false},
      {MarkerCondition::kAfterDigit, {1, "7", 0}, false},
      {MarkerCondition::kAfterDigit, {}, false},
      {MarkerCondition::kAfterDigit, {0, "", 4}, false},
      {MarkerCondition::kAfterDigit, {0, "x1", 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.condition)) + " '" + c.line.Joined() + "'");
    EXPECT_EQ(MarkerFollows(c.condition, c.line), c.follows);
  }
}

}  // namespace
}  // namespace qv
