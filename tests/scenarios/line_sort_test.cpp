/*
 * Checks the line sort, which works in two stages: a cleaned copy is written first, then the copy
 * is sorted if the user agrees. The first test goes through the menus with Run, the others call
 * SortTextLines directly. Scripts that end between the stages show the copy while it is still in
 * source order.
 */
#include "word_lists/line_sort.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/text_scenario.h"

namespace qv::testing {
namespace {

using LineSortRun = TextScenario;

constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR>ay";  // source, copy, its confirmation
// Five lines, two of them blank, with trailing blanks at "cherry" and a leading TAB at "Banana".
// The words stand in falling order, so a missing sort shows.
const std::string kFruit = "cherry  \r\n\r\n\t Banana\r\n  \r\napple\r\n";

TEST_F(LineSortRun, UtilitiesTwoCleansAndSortsWithoutCase) {
  Given("IN.TXT", kFruit);
  // "x" passes the banner, "8" opens the utilities and "2" picks the sort.
  Keys("x82");
  EXPECT_EQ(Run(), 0);
  ExpectText(4, 28, "SORT TEXT in any ASCII FILE");
  EXPECT_EQ(Text(3, 12, 2), "░░");
  ExpectText(9, 25, "ACCORDING to VALUES in ASCII TABLE");
  ExpectText(13, 6, "REMOVE all PRINTER CODES + SPACES at START of LINE");
  Keys(std::string("x82") + "y" + kFiles);
  EXPECT_EQ(Run(), 0);
  ExpectText(11, 9, "FILE <IN.TXT> contains 5 LINES!");
  ExpectText(12, 9, "COPY <OUT.ASC> CREATED!");
  ExpectText(15, 6, "SORT the COPY now LINE by LINE");
  // Not sorted yet: blank lines and outer blanks are gone, but the order is that of the source.
  EXPECT_EQ(File("OUT.ASC"), "cherry\r\nBanana\r\napple\r\n");
  Keys(std::string("x82") + "y" + kFiles + "yn");
  EXPECT_EQ(Run(), 0);
  ExpectText(16, 6, "DISTINGUISH between UPPER/lower CASE");
  ExpectText(18, 9, "<OUT.ASC> SORTED successfully!");
  ExpectText(25, 34, "PRESS any KEY ");
  EXPECT_EQ(File("OUT.ASC"), "apple\r\nBanana\r\ncherry\r\n");
  EXPECT_EQ(Tones().back(), "rising");
}

TEST_F(LineSortRun, DistinguishesCaseAndKeepsLeadingBlanksWhenAsked) {
  Given("IN.TXT", kFruit);
  Keys(std::string("n") + kFiles + "yyk");
  EXPECT_EQ(RunProcedure(SortTextLines), "return");
  // By code value TAB (9) comes before "a" (97). In the next run the TAB is removed and "B" (66)
  // still comes before "a".
  EXPECT_EQ(File("OUT.ASC"), "\t Banana\r\napple\r\ncherry\r\n");
  Keys(std::string("y") + kFiles + "yyk");
  EXPECT_EQ(RunProcedure(SortTextLines), "return");
  EXPECT_EQ(File("OUT.ASC"), "Banana\r\napple\r\ncherry\r\n");
}

TEST_F(LineSortRun, NoSortLeavesTheCleanedCopy) {
  Given("IN.TXT", "  \r\n\r\n   ");
  Keys(std::string("y") + kFiles + "n");
  // Declining the sort returns at once; no key is needed for a final screen.
  EXPECT_EQ(RunProcedure(SortTextLines), "return");
  EXPECT_EQ(File("OUT.ASC"), "");
  // The last line counts although no CR LF ends it.
  ExpectText(11, 9, "FILE <IN.TXT> contains 3 LINES!");
}

TEST_F(LineSortRun, AnythingButYesAtTheEndReturns) {
  Given("IN.TXT", kFruit);
  Keys("ykIN.TXT<CR>OUT<CR>aq");
  EXPECT_EQ(RunProcedure(SortTextLines), "return");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

// The sort's work files lie in the current directory; a source of one of those names would be
// overwritten and then deleted by them.
TEST_F(LineSortRun, ASourceNamedLikeASortWorkFileIsKept) {
  Given("WSORT.$3", kFruit);
  Keys("ykWSORT.$3<CR>OUT<CR>ayyn");
  EXPECT_EQ(RunProcedure(SortTextLines), "error 55");
  EXPECT_EQ(File("WSORT.$3"), kFruit);
  // The copy is finished before the sort starts, so the refused sort leaves it cleaned and in
  // source order.
  EXPECT_EQ(File("OUT.ASC"), "cherry\r\nBanana\r\napple\r\n");
}

}  // namespace
}  // namespace qv::testing
