/*
 * Runs the bracket check on small files and reads the result from the screen: the history of
 * signs, their number, and the place of an error or of signs left open. The keys first answer
 * whether an extra pair is wanted, n or y with its two signs, then pass a prompt and name the
 * file. A run without a file name stops at the questions, which is how the input checks are seen.
 */
#include "text_cleanup/check_brackets.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using CheckBracketsRun = Scenario;

TEST_F(CheckBracketsRun, APassingFileShowsTheHistoryAndTheCount) {
  Given("IN.TXT", "a(b[c]d)e\r\n{\r\n}\r\n");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(4, 32, 18), "     BRACHETS     ");
  EXPECT_EQ(Text(2, 1, 3), "║[[");
  EXPECT_EQ(Text(6, 40, 3), "[]]");
  EXPECT_EQ(Text(14, 5, 51), "Also CHECK further TYPS of BRACKETS, e.g. \"<\" + \">\"");
  Keys("nkIN.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(10, 22, 28), " NO Error Found in BRACKETS:");
  EXPECT_EQ(Text(11, 5, 7), "([]){} ");
  EXPECT_EQ(Fore(11, 5), Shell().cBright + Shell().cRed);
  EXPECT_EQ(Text(8, 21, 31), " NUMBER of BRACKETS TESTED : 6 ");
  EXPECT_EQ(Text(4, 31, 19), " <IN.TXT> CHECKED! ");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(CheckBracketsRun, AnErrorShowsTheLineWithTheFaultySign) {
  Given("IN.TXT", "(ok)\r\na(b]c\r\n");
  Keys("nkIN.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(9, 13, 39), "ERROR found in LINE # 2 at POSITION 4 :");
  EXPECT_EQ(Text(11, 5, 6), "a(b]c ");
  // The line is shown from column 5, so position 4 is column 8; the faulty sign differs in colour
  // from its neighbour.
  EXPECT_EQ(Fore(11, 8), Shell().cBright + Shell().cBrown);
  EXPECT_EQ(Fore(11, 7), Shell().cBright + Shell().cMagenta);
  // After the error the history follows without the line that says there was none.
  EXPECT_EQ(Row(12).find("NO Error"), std::string::npos);
  // The ] that failed is neither in the history nor in the count: ( ) ( makes 3.
  EXPECT_EQ(Text(13, 5, 4), "()( ");
  EXPECT_EQ(Text(8, 21, 31), " NUMBER of BRACKETS TESTED : 3 ");
}

TEST_F(CheckBracketsRun, NoBracketsAndSignsLeftOpen) {
  Given("A.TXT", "plain\r\n");
  Keys("nkA.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(8, 25, 28), " NO BRACKETS in this FILE ! ");
  Given("B.TXT", "(a\r\n[b]\r\n  {\r\n");
  Keys("nkB.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(19, 13, 36), "NOT CLOSED at END of FILE: 2 SIGN(S)");
  EXPECT_EQ(Text(20, 13, 30), "<(> in LINE # 1 at POSITION 1 ");
  EXPECT_EQ(Text(21, 13, 30), "<{> in LINE # 3 at POSITION 3 ");
  EXPECT_EQ(Tones().back(), "falling");
}

TEST_F(CheckBracketsRun, TheExtraPairAndInvalidSigns) {
  Given("IN.TXT", "(<)>\r\n");
  // A blank is no valid sign; Q there returns without a check.
  Keys("y<Space>x");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(20, 10, 61), "Enter a VALID SIGN! *** Continue with any KEY  [>Q< to QUIT] ");
  Keys("y<Space>xq");
  EXPECT_EQ(RunProcedure(CheckBrackets), "return");
  Keys("yaa");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(20, 10, 19), "Enter a VALID SIGN!");
  Keys("y<lt>>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(17, 13, 34), "Additional STARTING SIGN    :    <");
  EXPECT_EQ(Text(20, 33, 22), "ALRIGHT  [>Q< to QUIT]");
  Keys("y<lt>>ykIN.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  // With < and > as a pair, the ) at position 3 meets an open < instead of the (, though the round
  // brackets alone would match.
  EXPECT_EQ(Text(9, 13, 39), "ERROR found in LINE # 1 at POSITION 3 :");
  Keys("y<lt>>q");
  EXPECT_EQ(RunProcedure(CheckBrackets), "return");
}

// A row holds 70 signs, so the 380 left after the cut fill rows 11 to 15 and put 30 on row 16,
// while the number shown is still 800.
TEST_F(CheckBracketsRun, ALongHistoryIsCutButEverySignCounted) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "()\r\n";
  Given("IN.TXT", text);
  Keys("nkIN.TXT<CR>");
  EXPECT_EQ(RunProcedure(CheckBrackets), "end of keys");
  EXPECT_EQ(Text(8, 21, 33), " NUMBER of BRACKETS TESTED : 800 ");
  // 800 - 3 * 140 signs are left: five rows and 30 signs.
  EXPECT_EQ(Text(16, 5, 32), "()()()()()()()()()()()()()()()  ");
  EXPECT_EQ(Text(17, 5, 10), "          ");
}

}  // namespace
}  // namespace qv::testing
