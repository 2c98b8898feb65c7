/*
 * Drives the search and replace of byte codes through its three forms: a table that maps single
 * codes, a string that replaces another, and a marker that gives way to running numbers. A full
 * run types the menu choice, the codes, the confirmations and the file names in that order, and
 * the copy is then compared byte by byte. The keys are cut short where a screen has to be read
 * before the next one covers it.
 */
#include "code_tools/code_search_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

class CodeSearchReplaceRun : public Scenario {
 protected:
  void ExpectCancelled() const { EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key "); }
  // The first row that holds text, or 0.
  int RowWith(const std::string& text) const {
    // Rows count from 1, which leaves 0 free to say that nothing was found.
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }
};

constexpr const char* kFiles = "kIN.TXT<CR>OUT.TXT<CR>ay";  // source, copy, its confirmation

// A code string of the given codes, confirmed.
std::string Codes(std::initializer_list<int> codes) {
  // The number of codes comes first: Codes({13, 10}) types 2, 13, 10 and y, Codes({}) only 0. With
  // no codes there is no confirmation, and a y would be left over for the next question.
  std::string keys = std::to_string(codes.size()) + "<CR>";
  for (const int code : codes) keys += std::to_string(code) + "<CR>";
  return keys + (codes.size() > 0 ? "y" : "");
}

TEST_F(CodeSearchReplaceRun, TableSwapsTwoLettersThroughMenuII) {
  // The literal is split because \x1aA would be read as one escape. The A behind code 26 must be
  // replaced too: the copy does not stop at an end-of-file sign.
  Given("IN.TXT",
        "ABBA\r\nC\x1a"
        "A");
  Keys("x73");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(3, 25, 30), "SEARCH and REPLACE ASCII CODES");
  EXPECT_EQ(Text(8, 10, 60), "REPLACE up to 256 different CODE SIGNS simultaneously .... 1");
  EXPECT_EQ(Text(14, 41, 28), " Choice   [<0>= QUIT] ..... ");
  // Two pairs swap 65 and 66, then 256 in place of a search code ends the table.
  Keys(
      "x73"
      "1"
      "65<CR>66<CR>"
      "66<CR>65<CR>"
      "256<CR>");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(10, 5, 36), " 1.   SEARCH for CODE     (0-255) : ");
  EXPECT_EQ(Text(10, 42, 4), " 65 ");
  EXPECT_EQ(Text(11, 15, 27), " REPLACE by CODE (0-255) : ");
  EXPECT_EQ(Text(11, 48, 4), " 66 ");
  EXPECT_EQ(Back(11, 48), Shell().cRed);
  EXPECT_EQ(Back(10, 42), Shell().cMagenta);
  EXPECT_EQ(Row(14).find_first_not_of(' '), std::string::npos);  // the ending row is blanked
  EXPECT_EQ(Text(25, 15, 17), " INPUT alright ? ");
  EXPECT_EQ(Text(25, 40, 13), "[>Q< to QUIT]");
  Keys(
      "x73"
      "1"
      "65<CR>66<CR>"
      "66<CR>65<CR>"
      "256<CR>"
      "y" +
      std::string(kFiles));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("OUT.TXT"),
            "BAAB\r\nC\x1a"
            "B");
  EXPECT_EQ(Text(11, 9, 23), "COPY <OUT.TXT> CREATED!");
  // Four letters of ABBA and the A after code 26. A byte already replaced is not looked up again,
  // or the swap would undo itself.
  EXPECT_EQ(Text(13, 9, 19), "Number of HITS:  5 ");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(CodeSearchReplaceRun, TableEntryScrollsByOnePairBelowRow22) {
  std::string keys = "1";
  // Pairs take two rows each from row 10 on, so the ninth prompt would fall on row 26. Scrolled,
  // it stands on row 22, with the pair 7 to 107 on the two rows above.
  for (int k = 0; k < 8; ++k) keys += std::to_string(k) + "<CR>" + std::to_string(k + 100) + "<CR>";
  Keys(keys);
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(25, 28, 25), "[INPUT > 255  --->  QUIT]");
  EXPECT_EQ(Text(22, 5, 5), " 9.  ");
  EXPECT_EQ(Text(20, 42, 3), " 7 ");
  EXPECT_EQ(Text(21, 48, 5), " 107 ");
}

TEST_F(CodeSearchReplaceRun, AnEmptyTableOrAQuitCancels) {
  Given("IN.TXT", "A");
  Keys(
      "1"
      "300<CR>"
      "k");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  ASSERT_FALSE(Tones().empty());
  EXPECT_EQ(Tones().front(), "falling");
  Keys(
      "1"
      "300<CR>");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  Keys(
      "1"
      "65<CR>66<CR>"
      "1<CR>999<CR>"
      "q"
      "k");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  // No at "INPUT alright" enters the table again from pair 1.
  Keys(
      "1"
      "65<CR>66<CR>"
      "300<CR>"
      "n"
      "65<CR>67<CR>"
      "300<CR>"
      "y" +
      std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  // The second entry counts: 65 went to 67, not to the 66 given before the n.
  EXPECT_EQ(File("OUT.TXT"), "C");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(CodeSearchReplaceRun, SequenceWithoutReplacementDeletes) {
  Given("IN.TXT", "one\r\ntwo\r\n");
  Keys("2" + Codes({13, 10}) + Codes({}));
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  const int row = RowWith("If SEARCH CODE is FOUND it will be deleted");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row, 6, 10), "If SEARCH ");
  EXPECT_EQ(Text(1, 10, 42), "INPUT STRING to REPLACE the SEARCH STRING:");
  EXPECT_EQ(Back(1, 1), Shell().cCyan);
  Keys("2" + Codes({13, 10}) + Codes({}) + "k" + kFiles + "k");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  EXPECT_EQ(File("OUT.TXT"), "onetwo");
}

TEST_F(CodeSearchReplaceRun, AnEmptySearchStringIsRefused) {
  Keys("2" + Codes({}));
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(1, 10, 28), "ASCII CODE of SEARCH STRING:");
  EXPECT_EQ(Back(1, 80), Shell().cMagenta);
  const int row = RowWith("NO EMPTY SEARCH STRING allowed!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row, 26, 3), "NO ");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
}

TEST_F(CodeSearchReplaceRun, NumberingPutsNumbersBetweenTheTexts) {
  Given("IN.TXT", "a@b@c@");
  // Marker @, then # before the number, a blank after it, and 7 as the first number: the first @
  // becomes #7 and a blank, the next marker gets 8.
  Keys("3k" + Codes({64}) + Codes({35}) + Codes({32}) + "7<CR>");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(1, 10, 58), "INPUT Text [CODE] at SITE after NUMBERING (± SEARCH CODE):");
  const int row = RowWith("In PLACE of the SEARCH CODE FOUND");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row + 1, 42, 18), "after 1 CODE SIGNS");
  EXPECT_EQ(Text(row + 2, 30, 29), "NUMBERING starting with > 7 <");
  EXPECT_EQ(Text(row + 3, 42, 16), "and 1 CODE SIGNS");
  EXPECT_EQ(Text(row + 4, 42, 15), "will be placed.");
  Keys("3k" + Codes({64}) + Codes({35}) + Codes({32}) + "7<CR>k" + kFiles + "k");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  EXPECT_EQ(File("OUT.TXT"), "a#7 b#8 c#9 ");
}

TEST_F(CodeSearchReplaceRun, TheMarkerPromptComesFirstForNumbering) {
  Keys("3");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(14, 69, 1), "3");
  EXPECT_EQ(Text(20, 10, 44), "INPUT CODE of MARKER where to PUT NUMBERING!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(CodeSearchReplaceRun, OtherKeysRedrawTheMenuAndZeroReturns) {
  Keys("x<F1>0");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "return");
  // One wait for each key: 0 returns without a closing prompt.
  EXPECT_EQ(Waits(), 3u);
}

TEST_F(CodeSearchReplaceRun, LeavingTheFilesOrRefusingTheConfirmation) {
  Given("IN.TXT", "A");
  // The source dialog left: back at once, no message.
  Keys("165<CR>66<CR>300<CR>yk<Esc>");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "esc");
  Keys("165<CR>66<CR>300<CR>ykIN.TXT<CR>OUT.TXT<CR>an");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.TXT"));
}

TEST_F(CodeSearchReplaceRun, TheStatusRowCountsTheCrsOfTheSource) {
  Given("IN.TXT", "a\rb\rc\r");
  Keys("113<CR>0<CR>300<CR>y" + std::string(kFiles) + "<Esc>");
  EXPECT_EQ(RunProcedure(CodeSearchReplace), "esc");
  // Each of the three CRs in the source adds a line to the starting 1, although the copy gets code
  // 0 in their place.
  EXPECT_NE(RowWith("FILE <IN.TXT>  :  LINE # 4 "), 0);
}

}  // namespace
}  // namespace qv::testing
