/*
 * Runs the seven-way line menu from scripted keys and checks screens, tones and written files. A
 * script starts with the menu digit, goes on with that tool's answers and then with the file
 * names; one more key leaves the final screen. Left out, that key makes the run end as "end of
 * keys" with the final screen still readable. Other endings are "return", "esc" and "error" with a
 * number. The tools covered are trim, copy, cut, insert, complex edit and table.
 */
#include "line_tools/line_manipulations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using LineManipulationsRun = Scenario;

// Source IN.TXT, copy OUT.ASC, its confirmation.
constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR><CR>y";
// Stands on row 25 when a tool gives up and waits for a key, so such a run ends with "end of keys"
// and not with "return".
constexpr const char* kCancelled = "Process CANCELLED *** Push Key ";

// Ends each line with CR LF, the last one too, as the expected copies have it.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

TEST_F(LineManipulationsRun, MenuRefusesOtherKeysAndSevenReturns) {
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(4, 29, 23), "  LINE MANIPULATIONS   ");
  EXPECT_EQ(Text(8, 7, 67), "REMOVE all SPACES [± CODE < 32] at START and END of LINE .......  1");
  EXPECT_EQ(Text(12, 7, 67),
            "CUT PART of LINE and COPY DELETED TEXT to \"DELETE.ASC\" .........  3");
  EXPECT_EQ(Text(20, 7, 67), "CANCEL Procedure and RETURN to MAIN MENU .......................  7");
  EXPECT_EQ(Text(22, 57, 16), "ENTER 1 - 7  :  ");
  EXPECT_EQ(Fore(4, 31), Shell().cBright + Shell().cBrown);
  EXPECT_EQ(Fore(22, 57), Shell().cBright + Shell().cMagenta);
  // "9" and "x" are refused with one falling tone each; "7" leaves without a tone.
  Keys("9x7");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "falling"}));
}

TEST_F(LineManipulationsRun, TrimWithDefaultsThroughTheWholeFrame) {
  // The literal is split because a hex escape takes in all hex digits that follow: "\xffa" and
  // "\x01b" would be read as one escape each.
  Given("IN.TXT",
        " \t  word \t\r\n\t\t\r\n\xff"
        "a\x01"
        "b\r\n");
  Keys("1");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(2, 18, 43), "REMOVE all SPACES at START and END of LINE!");
  Keys(std::string("1yyyy") + kFiles);
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(11, 9, 22), "FILE <IN.TXT> handled!");
  EXPECT_EQ(Text(12, 9, 23), "COPY <OUT.ASC> CREATED!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  // Blanks, TABs and the byte FF go at the line ends, code 1 goes even inside the line, and a line
  // of TABs stays as an empty line.
  EXPECT_EQ(File("OUT.ASC"), Lines({"word", "", "ab"}));
  Keys(std::string("1yyyy") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
}

TEST_F(LineManipulationsRun, EscBetweenLinesStopsTheRun) {
  Given("IN.TXT", Lines(std::vector<std::string>(3000, " x ")));
  Keys(std::string("1yyyy") + kFiles + "<Esc>");
  EXPECT_EQ(RunProcedure(LineManipulations), "esc");
  EXPECT_EQ(Text(11, 9, 27), "FILE <IN.TXT>  : LINE # 1  ");
  // The waiting "k" is not Esc, so all 3000 lines are handled and the key is still there for the
  // final screen.
  Keys(std::string("1yyyy") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"), Lines(std::vector<std::string>(3000, "x")));
}

TEST_F(LineManipulationsRun, TheDialogueShowsItsQuestionsAndNAsksForTheMenu) {
  Given("IN.TXT", "x\r\n");
  // "n" to the first question brings four answers before the request to proceed; "y" brings only
  // three, as in the script "1yyyq" below.
  Keys("1nyny");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(5, 6, 26), "REPLACE <TAB> with <SPACE>");
  EXPECT_EQ(Text(5, 65, 12), "(Yes/No) ? N");
  EXPECT_EQ(Text(6, 6, 37), "DELETE <TAB> at START and END of LINE");
  EXPECT_EQ(Text(8, 6, 24), "ELIMINATE all CODES < 32");
  EXPECT_EQ(Text(11, 16, 32), "ALRIGHT to PROCEED [>Q< to QUIT]");
  EXPECT_EQ(Fore(11, 16), Shell().warnFore);
  // "N" goes back to the menu, "7" leaves it; "Q" cancels.
  Keys("1nynyn7");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  Keys("1yyyq");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), kCancelled);
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(LineManipulationsRun, CopyMovesThePartWithinTheLine) {
  Given("IN.TXT", "ABCDEFG\r\nAB\r\n");
  // Menu 2 with positions 3 to 5 makes a part of 3 signs; the allowed paste columns leave out just
  // these positions.
  Keys("23<CR>5<CR>yyn");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(7, 9, 53), "In each LINE 3 SIGNS are copied: STARTING Position 3 ");
  EXPECT_EQ(Text(14, 7, 50), "ENTER LINE POSITION for PASTING (1-2 or 6-10000): ");
  Keys(std::string("23<CR>5<CR>yyn1<CR>y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  // "CDE" moves in front of "AB". The line "AB" has nothing at positions 3 to 5, so its part
  // counts as three blanks.
  EXPECT_EQ(File("OUT.ASC"), Lines({"CDEABFG", "   AB"}));
  // The positions come in reverse order, 5 and then 3, and mean the same part. Paste column 7 is
  // counted in the uncut line: "CDE" lands in front of "G", the old column 7. The short line is
  // filled to three places and then gets its three blanks.
  Keys(std::string("25<CR>3<CR>yyn7<CR>y") + "y" + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"), Lines({"ABFCDEG", "AB    "}));
}

TEST_F(LineManipulationsRun, CopyRefusesAPasteColumnInsideThePart) {
  Given("IN.TXT", "ABCDEFG\r\n");
  // Column 4 lies within the part 3 to 5 that is being moved.
  Keys("23<CR>5<CR>yyn4<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(15, 12, 24), "FORBIDDEN ZONE for PASTE");
  EXPECT_EQ(Text(25, 25, 31), kCancelled);
  // Positions count from 1, so a start of 0 cancels.
  Keys("20<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), kCancelled);
}

TEST_F(LineManipulationsRun, CopyPastesIntoTheLinesOfAnotherFile) {
  Given("IN.TXT", Lines({"AB1", "CD2"}));
  Given("PASTE.TXT", Lines({"x", "y", "rest"}));
  Keys("21<CR>2<CR>yyy1<CR>ykPASTE.TXT<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(15, 14, 30), "INPUT FILE NAME to COPY from !");
  Keys(std::string("21<CR>2<CR>yyy1<CR>ykPASTE.TXT<CR>") + "kIN.TXT<CR>OUT<CR><CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(8, 9, 37), "Name of WORD LIST FILE    >PASTE.TXT<");
  Keys(std::string("21<CR>2<CR>yyy1<CR>ykPASTE.TXT<CR>") + kFiles);
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(14, 9, 30), "FILE <PASTE.TXT> handled, too!");
  // The part, columns 1 and 2 of a source line, goes in front of the line with the same number in
  // the other file. That file has one line more than the source, and "rest" is copied unchanged.
  EXPECT_EQ(File("OUT.ASC"), Lines({"ABx", "CDy", "rest"}));
  // The dialogue shows the paste file as the word list, so the name in the shared shell state must
  // be empty again after the run.
  EXPECT_EQ(Shell().wordListName, "");
}

TEST_F(LineManipulationsRun, ThePasteFileIsNeverReplacedByTheCopy) {
  Given("IN.TXT", Lines({"AB"}));
  Given("PASTE.TXT", Lines({"x"}));
  Keys("21<CR>2<CR>yyy1<CR>ykPASTE.TXT<CR>kIN.TXT<CR>PASTE.TXT<CR><CR>y");
  EXPECT_EQ(RunProcedure(LineManipulations), "error 55");
  // The shared name is cleared when the run ends in an error, too.
  EXPECT_EQ(Shell().wordListName, "");
}

TEST_F(LineManipulationsRun, CutCollectsTheRemovedTextAcrossRuns) {
  Given("IN.TXT", "12\xa7One\r\nplain\r\n3\xa7Two\r\n");
  Keys("31");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(24, 18, 47), " DELETED PART will be COPIED to <DELETE.ASC> ! ");
  EXPECT_EQ(Text(22, 20, 40), " 1 : DELETE a certain RANGE in EACH LINE");
  EXPECT_EQ(Text(13, 5, 69),
            "To REMOVE LINE NUMBERS added by <QUAR-VELO> ENTER CODE 167 for >MARK<");
  Keys(std::string("31167<CR>y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"), Lines({"One", "plain", "Two"}));
  // Cutting takes the mark itself along: "12" and code 167 go to DELETE.ASC. A line without the
  // mark adds an empty line there, which keeps the two files in step line by line.
  EXPECT_EQ(File("DELETE.ASC"), Lines({"12\xa7", "", "3\xa7"}));
  // Choice 4 with 5 removes the last five characters: six-byte "12\xa7One" keeps "1", while the
  // two five-byte lines become empty.
  Keys(std::string("34") + "5<CR>y" + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"), Lines({"1", "", ""}));
  // The second run appends to DELETE.ASC; the three lines of the first run stay in front.
  EXPECT_EQ(File("DELETE.ASC"), Lines({"12\xa7", "", "3\xa7", "2\xa7One", "plain", "3\xa7Two"}));
  EXPECT_EQ(Text(14, 9, 28), "DELETED PART in >DELETE.ASC<");
}

TEST_F(LineManipulationsRun, CutEndsSilentlyOnAMarkCodeOutsideTheRange) {
  Given("IN.TXT", "x\r\n");
  // Choice 2 with mark code 0 goes back without a message or tone, whereas the unknown choice 5
  // below shows the cancel message.
  Keys("320<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_TRUE(Tones().empty());
  Keys("35");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), kCancelled);
}

TEST_F(LineManipulationsRun, CutRefusesACopyNamedLikeItsDeletedFile) {
  Given("IN.TXT", "abc\r\n");
  Given("DELETE.ASC", "kept\r\n");
  // DELETE.ASC takes the removed text, so it can be neither the copy nor, in the second script,
  // the source.
  Keys("341<CR>ykIN.TXT<CR>DELETE.ASC<CR><CR>y");
  EXPECT_EQ(RunProcedure(LineManipulations), "error 55");
  Keys("341<CR>ykDELETE.ASC<CR>OUT<CR><CR>y");
  EXPECT_EQ(RunProcedure(LineManipulations), "error 55");
  // The clash with the source must be found before the copy is created.
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(LineManipulationsRun, InsertPadsShortLinesWhenAsked) {
  Given("IN.TXT", Lines({"AB", "ABCDEF", ""}));
  Keys("4XY<CR>5<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(6, 6, 17), "INPUT INSERT >XY<");
  EXPECT_EQ(Text(11, 6, 45), "ADD SPACES to LINE if LINE is SHORTER than 5 ");
  Keys(std::string("4XY<CR>5<CR>y") + "y" + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  // Column 5 needs four characters in front of it: "AB" gets two blanks and the empty line four.
  EXPECT_EQ(File("OUT.ASC"), Lines({"AB  XY", "ABCDXYEF", "    XY"}));
  Keys(std::string("4XY<CR>5<CR>nn") + "y" + kFiles + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  // Without filling, a line that is too short gets the text at its end.
  EXPECT_EQ(File("OUT.ASC"), Lines({"ABXY", "ABCDXYEF", "XY"}));
  // An empty insert text cancels the tool.
  Keys("4<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), kCancelled);
}

TEST_F(LineManipulationsRun, ComplexEditWithMarkersAndTheEndSteps) {
  Given("IN.TXT", Lines({"abcdef", "1x", "", "yz"}));
  // No leading blanks (0), no trailing, no TABs, cut 2, add 4, no minimum, no range, empty
  // lines, a "*" after every second line.
  Keys(
      "5n0<CR>nn"
      "2<CR>0<CR>4<CR>0<CR>"
      "nny"
      "y2<CR>42<CR>a"
      "y");
  Keys(std::string(kFiles) + "yTHE END<CR>y3k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"),
            Lines({"    cdef", "    ", "*", "    ", "    ", "*", "THE END"}) + "\x1a\x1a\x1a");
}

TEST_F(LineManipulationsRun, ComplexEditDropsEmptyLinesAndTakesTheLengthRange) {
  Given("IN.TXT", Lines({"abc", "abcdefghijk", "abcdefgh", " \t "}));
  Keys(
      "5yyyn0<CR>0<CR>0<CR>0<CR>ny5<CR>10<CR>nn"
      "y");
  Keys(std::string(kFiles) + "nnk");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  // With the range 5 to 10, "abc" is too short and the line of 11 characters too long; the line of
  // blanks and a TAB is empty after trimming and is dropped.
  EXPECT_EQ(File("OUT.ASC"), Lines({"abcdefgh"}));
}

TEST_F(LineManipulationsRun, TableToolsWriteTheCopyAndTheTable) {
  Given("IN.TXT", Lines({"a;b", "x;yy;zzz;w"}));
  Keys("659<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "end of keys");
  EXPECT_EQ(Text(10, 32, 22), "MARKER = >;< [CODE 59]");
  const std::string run = "659<CR>n3<CR>ykIN.TXT<CR>RESULT<CR><CR>yyk";
  Keys(run);
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  // The entry 3 counts markers, not fields: "a;b" has one and gets two more, "x;yy;zzz;w" has
  // three already.
  EXPECT_EQ(File("RESULT.ASC"), Lines({"a;b;;", "x;yy;zzz;w"}));
  // Each column is as wide as its longest field, here 1, 2, 3 and 1.
  EXPECT_EQ(File("RESULT.TBL"), Lines({"a|b |   | |", "x|yy|zzz|w|"}));
  EXPECT_EQ(Text(11, 9, 26), "TABLE in FILE <RESULT.TBL>");
  // The same keys again: RESULT.TBL now exists, so the table goes to RESULT.TAB instead.
  Keys(run);
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(File("RESULT.TAB"), File("RESULT.TBL"));
}

TEST_F(LineManipulationsRun, TableToolsStopAtTooManyFields) {
  Given("IN.TXT", Lines({"a;b", std::string(99, ';'), "c"}));
  Keys("659<CR>n1<CR>y" + std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(LineManipulations), "return");
  EXPECT_EQ(Text(12, 12, 26), "Bisher 99 FELDER gefunden!");
  EXPECT_EQ(Text(13, 20, 27), "Min. 1 angegeben! - ABBRUCH");
  // The run stops at the line of 99 markers. The line before it is already in the copy, and "c" is
  // not reached.
  EXPECT_EQ(File("OUT.ASC"), Lines({"a;b"}));
}

TEST_F(LineManipulationsRun, TableNeverReplacesTheSource) {
  Given("R.TAB", "a;b\r\n");
  Given("R.TBL", "older table\r\n");
  // R.TBL exists, so the table would move on to R.TAB, which is the source here; the run must end
  // in an error instead.
  Keys("659<CR>n1<CR>ykR.TAB<CR>R<CR><CR>yy");
  EXPECT_EQ(RunProcedure(LineManipulations), "error 55");
}

TEST_F(LineManipulationsRun, AnEntryAboveTheRangeOfNumbersIsAnOverflow) {
  // "2" is the menu key and 40000 the start position. It ends in an error, unlike the position 0,
  // which only cancels.
  Keys("240000<CR>");
  EXPECT_EQ(RunProcedure(LineManipulations), "error 6");
}

}  // namespace
}  // namespace qv::testing
