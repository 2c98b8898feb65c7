/*
 * Plays the dialogues of the text manipulations with queued keys, calling the procedure directly
 * or, in two tests, going through Menu II. A run that uses up its keys gives "end of keys" and
 * leaves the current dialogue on the screen for checking, while "return" means that the procedure
 * came back by itself. Runs that write a file are judged by the exact bytes of the copy.
 */
#include "text_cleanup/text_manipulations.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using TextManipulationsRun = Scenario;

// OUT is typed without an extension, but the copy is OUT.ASC. The last key answers the
// confirmation.
constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR>ay";  // source, copy, its confirmation

TEST_F(TextManipulationsRun, MenuShowsTheChoicesAndRefusesOtherKeys) {
  Keys("x");
  EXPECT_EQ(RunProcedure(TextManipulations), "end of keys");
  EXPECT_EQ(Text(3, 31, 18), "TEXT MANIPULATIONS");
  // The label's 32 characters, 39 dots and 2 for the number make the 73 cells.
  EXPECT_EQ(Text(7, 6, 73), "- Transform UPPER to LOWER case " + std::string(39, '.') + " 1");
  EXPECT_EQ(Text(19, 1, 78),
            "║ REPLACE TEXT with SAME Number of DIFFERENT CHARACTERS (PATCH any FILE) ... 8");
  EXPECT_EQ(Text(21, 3, 76), std::string(15, '*') + "  RETURN to MAIN MENU of <QUAR-VELO>  " +
                                 std::string(21, '*') + " 9");
  EXPECT_EQ(Text(5, 1, 3), "╠══");
  EXPECT_EQ(Text(24, 31, 22), "CHOICE   ( 1 - 9 ) : x");
  EXPECT_EQ(Fore(3, 31), Shell().warnFore);
  EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
  Keys("9");
  EXPECT_EQ(RunProcedure(TextManipulations), "return");
}

TEST_F(TextManipulationsRun, UpperCaseWithAccentsAndSharpS) {
  Given("IN.TXT", Bytes("Straße â,è,ô,ú,î,ÿ\r\n"));
  // Special characters, sharp s, no umlaut pairs, accents, no trim, indent 2.
  Keys("2yynyn2<CR>");
  EXPECT_EQ(RunProcedure(TextManipulations), "end of keys");
  EXPECT_EQ(Text(4, 15, 39), "TEXT MANIPULATIONS: Lower to UPPER CASE");
  EXPECT_EQ(Text(11, 2, 36), "CHANGE  â,è,ô,ú,î,ÿ  to  A,E,O,U,I,Y");
  EXPECT_EQ(Text(14, 12, 42), " 2 SPACES are ADDED at Beginning of LINES!");
  // The first run stopped at the summary to leave it on the screen. This one repeats the answers,
  // accepts them with y and goes on to the files.
  Keys(std::string("2yynyn2<CR>y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(TextManipulations), "return");
  // The sharp s becomes SS and the indent adds two blanks, so 18 characters grow to 21. The
  // closing byte 1A is not counted as a line.
  EXPECT_EQ(File("OUT.ASC"), "  STRASSE A,E,O,U,I,Y\r\n\x1a");
  EXPECT_EQ(Text(11, 9, 39), "A TOTAL of 1 LINES have been PROCESSED.");
  EXPECT_EQ(Text(22, 9, 27), "FILE <IN.TXT> is UNCHANGED!");
  EXPECT_EQ(Text(23, 9, 23), "COPY <OUT.ASC> CREATED!");
  EXPECT_EQ(Tones().back(), "rising");
}

TEST_F(TextManipulationsRun, PunctuationThroughMenuII) {
  Given("IN.TXT", "Text . and so on,.;more\r\n( word )\r\n");
  // Menu II 1, choice 4: no special characters, no sharp s, no trim, no indent, no full stops.
  Keys(std::string("<Space>714nnn0<CR>ny") + kFiles + "k");
  EXPECT_EQ(Run(), 0);
  // The blank before the full stop goes and the next word gets a capital. Of ",.;" only the comma
  // stays, followed by a blank.
  EXPECT_EQ(File("OUT.ASC"), "Text. And so on, more\r\n(word)\r\n\x1a");
  EXPECT_EQ(Text(3, 11, 56), "       *****  MENU II:  >QUAR-VELO<  TOOLS  *****       ");
}

TEST_F(TextManipulationsRun, FirstLettersShowTheirQuestionsAndNoGoesBackToTheMenu) {
  Given("IN.TXT", Bytes("ärger hello WORLD\r\n"));
  Keys("3yny");
  EXPECT_EQ(RunProcedure(TextManipulations), "end of keys");
  EXPECT_EQ(Text(10, 1, 53), " 1. LETTER UPPER CASE after  /*,=()[]\\$%&!+;<>^_0-9#?");
  EXPECT_EQ(Text(11, 1, 53), " CHANGE <Ö>,<Ä>,<Ü> as FIRST LETTER to <Oe>,<Ae>,<Ue>");
  // No at "Alright" shows the menu again; then the run with the first-letter umlauts.
  Keys("3ynnnnnn0<CR>n");
  // Keys adds to the queue, so this sequence starts with 3 at the menu shown again. Its y after
  // two n answers the umlaut question, turning "ärger" into "Aerger".
  Keys(std::string("3ynnynnn0<CR>y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(TextManipulations), "return");
  EXPECT_EQ(File("OUT.ASC"), "Aerger Hello World\r\n\x1a");
}

TEST_F(TextManipulationsRun, QuitAndRefusalCancel) {
  Given("IN.TXT", "x\r\n");
  Keys("1nnnn0<CR>q");
  EXPECT_EQ(RunProcedure(TextManipulations), "return");
  EXPECT_FALSE(Exists("OUT.ASC"));
  Keys("1nnnn0<CR>ykIN.TXT<CR>OUT<CR>an");
  // Refusing the copy shows a message that waits for a key, so the keys end there, whereas q above
  // returns at once.
  EXPECT_EQ(RunProcedure(TextManipulations), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(TextManipulationsRun, ChoiceSevenHandsOverToTheUnprintableRemoval) {
  // The literal is split because a hex escape takes in every hex digit after it: "\x01cat" would
  // read c and a as part of the number.
  Given("IN.TXT", std::string("the\x01"
                              "cat\x02"
                              "sat on\r\n"));
  Keys("<Space>717");
  EXPECT_EQ(Run(), 0);
  // The removal's dialogue stands on the title screen of the choice: no menu in between.
  EXPECT_EQ(Text(4, 15, 46), "TEXT MANIPULATIONS: MAKE BINARY FILES READABLE");
  EXPECT_EQ(Text(10, 4, 75),
            "*** PROCEDURE to REMOVE all UNPRINTABLE CHARACTERS in ANY (binary) FILE ***");
  Keys("<Space>717ykIN.TXT<CR>OUT<CR>aynk9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("OUT.ASC"), " the cat sat");
  // The hand-over must leave no call mode behind in the shared shell state.
  EXPECT_EQ(Shell().callMode, CallMode::kIdle);
}

TEST_F(TextManipulationsRun, ChoicesFiveSixAndEightShowTheirTitles) {
  struct Case {
    const char* key;
    std::string title;
    int row;
    std::string first;  // the dialog's first text
  };
  for (const Case& c : {
           Case{"5", "LIMIT consecutive Characters", 8, "  PROCEDURE will LIMIT NUMBER"},
           Case{"6", "", 9, "BRACKETS are CHECKED in any ASCII FILE"},
           Case{"8", "PATCH Program Files", 8, "ANY TEXT in ANY FILE of minimal LENGTH"},
       }) {
    SCOPED_TRACE(c.key);
    Keys(c.key);
    EXPECT_EQ(RunProcedure(TextManipulations), "end of keys");
    // Choice 6 has no title to check here, only its first text.
    if (!c.title.empty()) {
      EXPECT_EQ(Text(4, 35, static_cast<int>(c.title.size())), c.title);
    }
    EXPECT_NE(Row(c.row).find(c.first), std::string::npos) << ScreenDump();
  }
}

}  // namespace
}  // namespace qv::testing
