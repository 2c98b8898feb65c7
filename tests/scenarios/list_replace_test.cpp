/*
 * Tests replacing by a search list in both its forms: the dialogue, played through RunProcedure,
 * and the batch job that Run starts from a command line. Both read a list with the search text in
 * positions 1 to 40 and the replacement from 41 on. A marker code can end the search text early so
 * that its trailing blanks count. The last test starts the real program as a process of its own.
 */
#include "search_replace/list_replace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using ListReplaceRun = Scenario;

// A list line: search text padded to 40 positions, then the replacement.
std::string Entry(const std::string& search, const std::string& replacement) {
  // The search text may have at most 40 characters. A longer one would make the unsigned
  // subtraction wrap to a huge count, and the string constructor would throw.
  return search + std::string(40 - search.size(), ' ') + replacement + "\r\n";
}

// "#" is code 35, the marker the tests pass; it keeps the blank after THE as part of the search
// text. The REM line has no effect on the results.
const std::string kTheList = "REM the article\r\n" + Entry(" THE #", " A ");

TEST_F(ListReplaceRun, InteractiveRunWithMarkerAndSimulation) {
  Given("SEARCH.LST", kTheList);
  Given("IN.TXT", "THE THE END\r\n\r\nthe other\r\n");
  // Default list, explanation yes, marker 35, case not matched, simulation yes, no condition.
  Keys("n");
  EXPECT_EQ(RunProcedure(ListReplace), "end of keys");
  EXPECT_EQ(Text(3, 27, 28), " SEARCH + REPLACE with LIST ");
  EXPECT_EQ(Text(11, 8, 23), "Found FILE <SEARCH.LST>");
  EXPECT_EQ(Text(13, 3, 56), "if FOUND, REPLACED by the STRING starting at POSITION 41");
  Keys(
      "n"
      "y"
      "35<CR>"
      "n"
      "y"
      "n");
  EXPECT_EQ(RunProcedure(ListReplace), "end of keys");
  // Searches the whole screen, so the row and column of this question do not matter here.
  const std::string screen = ScreenDump();
  EXPECT_NE(screen.find("SEARCH TEXT at Position 1-40 ends before CODE > 35 <"), std::string::npos);
  Keys(
      "n"
      "y"
      "35<CR>"
      "n"
      "y"
      "n"
      "kIN.TXT<CR>OUT<CR><CR>y"
      "k");
  EXPECT_EQ(RunProcedure(ListReplace), "return");
  // The search text " THE " has a blank on both sides, yet it is found at the line start because
  // blanks are simulated there. In "THE THE END" the blank between the two words serves both
  // matches. "the" matches as well, since case is not distinguished.
  EXPECT_EQ(File("OUT.ASC"), "A A END\r\n\r\nA other\r\n");
}

TEST_F(ListReplaceRun, ConditionCaseFollowsTheCaseAnswer) {
  Given("SEARCH.LST", Entry("a", "b"));
  Given("IN.TXT", "a KEY\r\na key\r\n");
  // Exact case, no simulation, condition "key".
  Keys(
      "n"
      "y"
      "<CR>"
      "y"
      "n"
      "ykey<CR>"
      "kIN.TXT<CR>OUT<CR><CR>y"
      "k");
  EXPECT_EQ(RunProcedure(ListReplace), "return");
  // Exact case holds for the condition too: "KEY" does not fulfil "key", so the first line stays
  // as it is.
  EXPECT_EQ(File("OUT.ASC"), "a KEY\r\nb key\r\n");
}

TEST_F(ListReplaceRun, NamedListAndMissingList) {
  Given("MY.LST", Entry("x", "y"));
  Given("IN.TXT", "xx\r\n");
  Keys(
      "y"
      "my.lst<CR>"
      "y"
      "<CR>"
      "n"
      "n"
      "n"
      "kIN.TXT<CR>OUT<CR><CR>y"
      "k");
  EXPECT_EQ(RunProcedure(ListReplace), "return");
  EXPECT_EQ(File("OUT.ASC"), "yy\r\n");
  // "n" asks for the default list SEARCH.LST, which this test has not created.
  Keys("n");
  EXPECT_EQ(RunProcedure(ListReplace), "end of keys");
  EXPECT_EQ(Text(12, 33, 15), "FILE NOT FOUND!");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Tones(), std::vector<std::string>{"beep"});
}

TEST_F(ListReplaceRun, RefusedExplanationCancels) {
  Given("SEARCH.LST", Entry("x", "y"));
  Keys(
      "n"
      "n");
  EXPECT_EQ(RunProcedure(ListReplace), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
}

TEST_F(ListReplaceRun, CommandLineBatchRunEndsTheProgram) {
  Given("LIST.TXT", kTheList);
  Given("IN.TXT", "THE THE END\r\nthe key\r\n");
  // The arguments are list, source, copy, marker code, case and blank simulation. "N" lets "the"
  // match THE, and "Y" lets the search text match at the line start.
  EXPECT_EQ(Run("LIST.TXT IN.TXT OUT.TXT 35 N Y"), 0);
  // The batch job must not wait for a key, or it could not run unattended.
  EXPECT_EQ(Waits(), 0u);
  EXPECT_EQ(File("OUT.TXT"), "A A END\r\nA key\r\n");
  EXPECT_EQ(Text(9, 8, 22), "FILE <LIST.TXT> found!");
  EXPECT_EQ(Text(11, 8, 30), "FILE NAME for OUTPUT <OUT.TXT>");
  EXPECT_EQ(Text(13, 12, 15), "MARKER = > 35 <");
  EXPECT_EQ(Text(14, 12, 27), "MATCH UPPER/lower CASE: YES");
  EXPECT_EQ(Text(15, 12, 19), "<SPACE>-Option: Yes");
  EXPECT_EQ(Text(16, 12, 13), "Condition: ><");
  EXPECT_EQ(Text(18, 9, 23), "FILE <OUT.TXT> CREATED!");
}

// A list whose editor padded an empty line with blanks: the blank line is skipped, interactive
// and in the batch job alike, instead of emptying every line.
TEST_F(ListReplaceRun, AListLineOfBlanksIsSkipped) {
  const std::string list = std::string(72, ' ') + "\r\n" + Entry("world", "there");
  Given("SEARCH.LST", list);
  Given("IN.TXT", "hello world\r\n");
  Keys(
      "n"
      "y"
      "<CR>"
      "y"
      "n"
      "n"
      "kIN.TXT<CR>OUT<CR><CR>y"
      "k");
  EXPECT_EQ(RunProcedure(ListReplace), "return");
  EXPECT_EQ(File("OUT.ASC"), "hello there\r\n");
  // The same list and source through the command line; 0 stands for the empty marker answer of the
  // dialogue.
  EXPECT_EQ(Run("SEARCH.LST IN.TXT BATCH.TXT 0 Y N"), 0);
  EXPECT_EQ(File("BATCH.TXT"), "hello there\r\n");
}

TEST_F(ListReplaceRun, CommandLineConditionIsComparedWithoutCase) {
  Given("LIST.TXT", Entry("a", "b"));
  Given("IN.TXT", "a KEY\r\na key\r\na\r\n");
  // A slash and a double blank separate names just as a single blank does. The last argument is
  // the condition: it accepts "KEY" and "key", and the third line has neither.
  EXPECT_EQ(Run("LIST.TXT/IN.TXT  OUT.TXT 0 Y N KEY"), 0);
  EXPECT_EQ(File("OUT.TXT"), "b KEY\r\nb key\r\na\r\n");
  EXPECT_EQ(Text(14, 12, 27), "MATCH UPPER/lower CASE: NO!");
  EXPECT_EQ(Text(16, 12, 16), "Condition: >KEY<");
}

TEST_F(ListReplaceRun, CommandLineWithMissingFilesWritesNothing) {
  Given("IN.TXT", "x\r\n");
  EXPECT_EQ(Run("NOLIST.TXT IN.TXT"), 0);
  EXPECT_EQ(Text(9, 8, 28), "FILE <NOLIST.TXT> NOT found!");
  EXPECT_EQ(Text(10, 8, 20), "FILE <IN.TXT> found!");
  EXPECT_EQ(Text(11, 8, 29), "FILE NAME for OUTPUT missing!");
  // One beep for the missing list and one for the missing output name.
  EXPECT_EQ(Tones(), (std::vector<std::string>{"beep", "beep"}));
  // After the key the banner follows, and the menu later runs the dialog.
  Keys(
      "k"
      "<Space>1L");
  EXPECT_EQ(Run("NOLIST.TXT IN.TXT"), 0);
  EXPECT_EQ(Text(9, 8, 30), "ENTER NAME of SEARCH LIST FILE");
  EXPECT_EQ(Shell().errorCount, 1);
}

TEST_F(ListReplaceRun, EscInTheBatchRunLeavesTheCommandLineUsed) {
  Given("LIST.TXT", kTheList);
  Given("IN.TXT", "THE END\r\n");
  Keys(
      "<Esc>"
      "1L");
  EXPECT_EQ(Run("LIST.TXT IN.TXT OUT.TXT 35 N Y"), 0);
  // Esc leads to the menu, where "1L" opens the dialogue. It asks for a list name because the
  // command line is not carried out a second time.
  EXPECT_EQ(Text(9, 8, 30), "ENTER NAME of SEARCH LIST FILE");
}

TEST_F(ListReplaceRun, SwitchesOnTheCommandLine) {
  EXPECT_EQ(Run("/C=0"), 0);
  EXPECT_EQ(Shell().colorMode, 0);
  EXPECT_EQ(Text(10, 35, 11), "<QUAR-VELO>");
  Keys("k");
  // The switch letter works in lower case as well.
  EXPECT_EQ(Run("/s=0"), 0);
  EXPECT_EQ(Shell().soundOn, 0);
  EXPECT_EQ(Run("   "), 0);
  EXPECT_EQ(Text(10, 35, 11), "<QUAR-VELO>");
  EXPECT_EQ(Shell().errorCount, 0);  // a tail of blanks is no command line
}

// The real program, started with the batch form of the command line.
TEST_F(ListReplaceRun, HeadlessBinaryRunsTheBatchAndExits) {
  Given("LIST.TXT", kTheList);
  Given("IN.TXT", "THE THE END\r\n");
  // The file names are relative, so the child process finds them only if the test's current
  // directory is the one Given writes to.
  const std::string command = std::string(QV_BINARY) + " --headless LIST.TXT IN.TXT OUT.TXT 35 N Y";
  const int status = std::system(command.c_str());
  // The exit status can be read only after a normal exit, so this check has to stop the test.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(File("OUT.TXT"), "A A END\r\n");
}

}  // namespace
}  // namespace qv::testing
