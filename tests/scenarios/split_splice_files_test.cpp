/*
 * Covers the four file functions behind one menu: splitting into numbered pieces, reuniting them,
 * dividing one file in two at markers, and splicing two files line by line. Most tests first stop
 * the script at a prompt to check its text, then run it to the end and compare the files. Pieces
 * go to the active directory under the fixed names ASC.nnn or BIN.nnn, so later runs in a test
 * meet the files of earlier ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "code_tools/split_files.h"
#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

class SplitSpliceRun : public Scenario {
 protected:
  // The first row that holds text, or 0.
  int RowWith(const std::string& text) const {
    // Rows count from 1, which leaves 0 free to mean that the text was not found.
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }
  void ExpectCancelled() const { EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key "); }
};

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// A code string of the given codes, confirmed.
std::string Codes(std::initializer_list<int> codes) {
  // The number of codes comes first, then each code. One code 35 gives 1<CR>35<CR>y, while an
  // empty list gives just 0<CR>, with no confirmation to answer.
  std::string keys = std::to_string(codes.size()) + "<CR>";
  for (const int code : codes) keys += std::to_string(code) + "<CR>";
  return keys + (codes.size() > 0 ? "y" : "");
}

TEST_F(SplitSpliceRun, MenuIIChoice5ShowsTheFunctions) {
  Keys("x75");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(4, 21, 40), " DIVIDE/SPLICE/SPLIT and REUNITE FILES  ");
  // Column 22 is read because the title begins with a blank in column 21.
  EXPECT_EQ(Fore(4, 22), Shell().cBright + Shell().cBrown);
  EXPECT_EQ(Text(7, 24, 42), "SPLIT FILE in up to 999 smaller Files  >S<");
  EXPECT_EQ(Text(8, 39, 27), "REUNITE splitted FILES  >R<");
  EXPECT_EQ(Text(10, 18, 48), "SPLICE 2 FILES LINE by LINE into a new COPY  >L<");
  EXPECT_EQ(Text(11, 57, 9), "QUIT  >Q<");
  EXPECT_EQ(Text(13, 54, 10), "Choice :  ");
  // Other keys ask again; Q returns to Menu II at once.
  Keys("zq");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  // One wait for z and one for q; a third would mean that leaving asks for another key.
  EXPECT_EQ(Waits(), 2u);
}

TEST_F(SplitSpliceRun, SplitsByLinesIntoAscPiecesInTheActiveDirectory) {
  Given("SUB/IN.TXT", Lines(4));
  Given("ASC.001", "old");
  // The new split does not reach number 009, so this older piece must survive; the check in
  // TearDown proves it.
  Given("ASC.009", "left from an earlier split");
  Keys(
      "x75"
      "s");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(8, 6, 65), "The SPLITTED FILE NAMES are <ASC.001 ASC.002 ASC.003 ... ASC.999>");
  EXPECT_EQ(Text(9, 31, 40), "or <BIN.001 BIN.001 BIN.003 ... BIN.999>");
  EXPECT_EQ(Text(15, 9, 49), "SPLIT according to LINE NUMBERS (ASCII FILE)  >A<");
  EXPECT_EQ(Text(17, 36, 22), "MARK   (ANY FILE)  >C<");
  EXPECT_EQ(Text(18, 47, 9), "CHOICE:  ");
  Keys(
      "s"
      "a");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(20, 12, 42), "PREEXISTING FILES >ASC.*< are OVERWRITTEN!");
  EXPECT_EQ(Text(21, 12, 50), "SPLIT after how many LINES  (1-10000) [>0< QUIT]: ");
  Keys(
      "s"
      "a"
      "2<CR>"
      "kSUB/IN.TXT<CR>");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(File("ASC.001"), "line 1\r\nline 2\r\n");
  EXPECT_EQ(File("ASC.002"), "line 3\r\nline 4\r\n");
  // Four lines at two per piece fill two files exactly, and the split still ends with an empty
  // third one, which the message below counts.
  EXPECT_EQ(File("ASC.003"), "");
  const int row = RowWith("SPLITTED into");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row, 5, 48), "<SUB\\IN.TXT> SPLITTED into <ASC.001> - <ASC.003>");
  EXPECT_EQ(Text(row + 1, 5, 50), "<QUAR-VELO> can automatically REUNITE these FILES!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  // Records the new contents as the expected ones; otherwise TearDown would compare ASC.001 with
  // "old" and fail.
  Given("ASC.001", "line 1\r\nline 2\r\n");
  Given("ASC.002", "line 3\r\nline 4\r\n");
  Given("ASC.003", "");
}

TEST_F(SplitSpliceRun, SplitsByKilobytesAndByControlCode) {
  // The input consists of code 26 bytes, so a split that took that code as the end of the file
  // would yield no data.
  Given("IN.BIN", std::string(2500, '\x1a'));
  Keys(
      "s"
      "b"
      "1<CR>"
      "kIN.BIN<CR>"
      "k");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  // A kilobyte counts as 1000 bytes here, so 2500 bytes give pieces of 1000, 1000 and 500.
  EXPECT_EQ(File("BIN.001").size(), 1000u);
  EXPECT_EQ(File("BIN.002").size(), 1000u);
  EXPECT_EQ(File("BIN.003"), std::string(500, '\x1a'));
  Given("IN.TXT", "a\r\nb\r\n");
  Keys(
      "s"
      "c");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(20, 12, 42), "PREEXISTING FILES >BIN.*< are OVERWRITTEN!");
  EXPECT_EQ(Text(21, 19, 36), "CONTROL SPLITTING by CODE (1-255) : ");
  Keys(
      "s"
      "c"
      "13<CR>"
      "kIN.TXT<CR>"
      "k");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  // The splitting code stays at the end of its piece. Cutting after each 13 leaves the 10 to open
  // the next piece.
  EXPECT_EQ(File("BIN.001"), "a\r");
  EXPECT_EQ(File("BIN.002"), "\nb\r");
  EXPECT_EQ(File("BIN.003"), "\n");
}

TEST_F(SplitSpliceRun, BadChoicesAndValuesCancel) {
  Given("IN.TXT", "a\r\n");
  struct Case {
    const char* keys;
    const char* name;
  };
  for (const Case c : {Case{"sx", "another way"},
                       {"sa0<CR>", "no lines"},
                       {"sbx<CR>", "no KB"},
                       {"sc256<CR>", "code above 255"},
                       {"sc0<CR>", "code 0"},
                       {"sa5<CR>k<Esc>", "no source"}}) {
    SCOPED_TRACE(c.name);
    Keys(c.keys);
    const std::string ending = RunProcedure(SplitSpliceFiles);
    // Leaving the file dialog with Esc ends the run by exception, so there is no cancel message to
    // look for.
    if (ending == "esc") continue;  // the file-open dialog left with Esc
    EXPECT_EQ(ending, "end of keys");
    ExpectCancelled();
    EXPECT_FALSE(Exists("ASC.001"));
    EXPECT_FALSE(Exists("BIN.001"));
  }
  Keys("sq");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(18, 56, 1), "Q");
  // 256 is a readable number outside the range and merely cancels; 40000 does not fit 16 bits and
  // raises error 6.
  Keys("sc40000<CR>");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "error 6");
}

TEST_F(SplitSpliceRun, ReunitesThePiecesAppendingToAnExistingTarget) {
  Given("ASC.001", "a\r\n");
  Given("ASC.002", "b\x1a\r\n");
  // Joining stops at the first missing number. ASC.003 does not exist, so this piece is left out.
  Given("ASC.004", "not joined");
  Keys(
      "ra"
      "k");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  EXPECT_EQ(File("ASC.NEW"), "a\r\nb\x1a\r\n");
  EXPECT_EQ(Text(20, 5, 31), "FILES are REUNITED into ASC.NEW");
  EXPECT_EQ(Text(22, 14, 50), "FILE <ASC.NEW> CREATED using <ASC.001> - <ASC.002>");
  Keys("ra");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(20, 5, 39), "FILE ASC.NEW exists ... DATA are ADDED!");
  // The target from the first run is extended, not replaced, so its contents appear twice.
  EXPECT_EQ(File("ASC.NEW"), "a\r\nb\x1a\r\na\r\nb\x1a\r\n");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(SplitSpliceRun, ReunitingWithoutAFirstPieceCreatesNothing) {
  // Pieces are looked for from 001 upwards, so a lone 002 is not enough. The ways b and c share
  // the BIN names.
  Given("BIN.002", "x");
  for (const char* way : {"b", "c"}) {
    Keys(std::string("r") + way);
    EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
    EXPECT_NE(RowWith("FILE <BIN.001> NOT FOUND in active DIRECTORY!"), 0);
    ExpectCancelled();
    EXPECT_FALSE(Exists("BIN.NEW"));
  }
}

TEST_F(SplitSpliceRun, ReunitingRefusesAPieceThatIsTheTarget) {
  Given("ASC.001", "a");
  Given("ASC.NEW", "b");
  // A hard link makes ASC.002 the same file as the target under another name, so comparing names
  // could not reveal it.
  ASSERT_EQ(::link((Dir() + "/ASC.NEW").c_str(), (Dir() + "/ASC.002").c_str()), 0);
  Keys("ra");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "error 55");
  // Sets and records new contents for the target, so that TearDown does not compare it with "b".
  Given("ASC.NEW", "ba");
}

constexpr const char* kDivideFiles =
    "kIN.TXT<CR>ONE.TXT<CR>ay"
    "k"
    "TWO.TXT<CR>ay";

TEST_F(SplitSpliceRun, DividesAtEqualMarkersAndDeletesThem) {
  Given("IN.TXT", "first#second#third#");
  Keys("d");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(15, 10, 43), "Original FILE will be copied to 1. NEW FILE");
  EXPECT_EQ(Text(18, 29, 25), "MARKERS may be IDENTICAL!");
  // The second marker is left empty, so the first one switches in both directions.
  Keys("dk" + Codes({35}) + Codes({}));
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(1, 10, 21), "ASCII-CODE 2. MARKER:");
  EXPECT_NE(RowWith("MARKER will switch between FILE 1+2"), 0);
  const int row = RowWith("DELETE MAKERS if found");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row, 65, 11), "(Yes/No) ? ");
  Keys("dk" + Codes({35}) + Codes({}) + "yn" + kDivideFiles + "k");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  // Copying starts in the first file and each # changes sides: first, then second to the other
  // file, then third back again. Nothing follows the last #. The answer y removed the markers.
  EXPECT_EQ(File("ONE.TXT"), "firstthird");
  EXPECT_EQ(File("TWO.TXT"), "second");
}

TEST_F(SplitSpliceRun, DividesWithTwoMarkersAndANewOne) {
  Given("IN.TXT", "a<<b>>c\r\n");
  Keys("dk" + Codes({60, 60}) + Codes({62, 62}) + "ny" + Codes({42}) + "n" + kDivideFiles);
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  // Markers are kept and the new one, code 42, is written before them. Each old marker moves to
  // the file that is switched to, so << opens the second file and >> continues the first.
  EXPECT_EQ(File("ONE.TXT"), "a*>>c\r\n");
  EXPECT_EQ(File("TWO.TXT"), "*<<b");
  EXPECT_NE(RowWith("IN.TXT copied to ONE.TXT + TWO.TXT"), 0);
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(SplitSpliceRun, DivideRefusesAMissingMarkerAndOneFileForBoth) {
  Given("IN.TXT", "a#b");
  Keys("dk" + Codes({}));
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  const int row = RowWith("MARKER missing!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Text(row, 34, 6), "MARKER");
  ExpectCancelled();
  // Builds the full DOS spelling of the same file, with drive C and backslashes, so the second
  // round gives one file under two different names.
  std::string absolute = "C:" + Dir() + "/ONE.TXT";
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  for (const std::string& second : {std::string("ONE.TXT"), absolute}) {
    SCOPED_TRACE(second);
    Keys("dk" + Codes({35}) + Codes({}) + "yn" + "kIN.TXT<CR>ONE.TXT<CR>ay" + "k" + second +
         "<CR>ay");
    EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
    EXPECT_EQ(Text(20, 20, 37), "The 2 NEW FILES need DIFFERENT NAMES!");
    ExpectCancelled();
    // The names are compared before either file is created.
    EXPECT_FALSE(Exists("ONE.TXT"));
  }
  // No at a confirmation cancels too.
  Keys("dk" + Codes({35}) + Codes({}) + "yn" + "kIN.TXT<CR>ONE.TXT<CR>an");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  ExpectCancelled();
}

TEST_F(SplitSpliceRun, SplicesTwoFilesLineByLine) {
  Given("A.TXT", "a1\r\na2\r\na3\r\n");
  Given("B.TXT", "b1\r\n");
  Keys("l");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(15, 10, 66), "From 1. FILE x LINE(s) will be copied, then y LINE(s) from 2. FILE");
  EXPECT_EQ(Text(17, 18, 16), ">x< (1-32000) : ");
  Keys("l1<CR>1<CR>");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  EXPECT_EQ(Text(20, 10, 41), "ADD LINES, if lines are missing in 2.FILE");
  Keys(
      "l1<CR>1<CR>y"
      "kA.TXT<CR>"
      "kB.TXT<CR>"
      "OUT.TXT<CR>ay");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  // One line is taken from each file in turn. The second file has a single line, so after a2 and
  // a3 an empty line is added in its place.
  EXPECT_EQ(File("OUT.TXT"), "a1\r\nb1\r\na2\r\n\r\na3\r\n\r\n");
  EXPECT_NE(RowWith("        2 FILES have been spliced into ONE"), 0);
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(SplitSpliceRun, SpliceCancelsOnZeroAndLeavesQuietly) {
  Given("A.TXT", "a\r\n");
  // The zero cancels after both numbers have been entered.
  Keys("l0<CR>1<CR>");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "end of keys");
  ExpectCancelled();
  // The same file may serve as both sources. Here n at the copy's confirmation returns directly,
  // without the cancel message and its key wait.
  Keys(
      "l1<CR>1<CR>y"
      "kA.TXT<CR>"
      "kA.TXT<CR>"
      "OUT.TXT<CR>an");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "return");
  EXPECT_FALSE(Exists("OUT.TXT"));
  Keys("l40000<CR>");
  EXPECT_EQ(RunProcedure(SplitSpliceFiles), "error 6");
}

}  // namespace
}  // namespace qv::testing
