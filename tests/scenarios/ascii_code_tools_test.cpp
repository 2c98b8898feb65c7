/*
 * Plays the ASCII code menu with queued keys and then compares screen cells, tones, printer output
 * and files. RunProcedure tells how the run ended: "return" when the procedure came back, "end of
 * keys" when it still waited for a key, or an error number. Several tests therefore stop the keys
 * early, so that the screen they check is still up, and then run again with the rest of the keys.
 */
#include "code_tools/ascii_code_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "scenarios/scenario.h"
#include "shell/screen_routines.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using CodeTools = Scenario;

TEST_F(CodeTools, MenuTakesOnlyAToDAndAAborts) {
  Keys("xa");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  EXPECT_EQ(Text(3, 34, 13), "ASCII - CODES");
  EXPECT_EQ(Text(2, 11, 1), "╔");
  EXPECT_EQ(Text(4, 70, 1), "╝");
  EXPECT_EQ(Text(7, 15, 23), ">B<  BRING it to SCREEN");
  EXPECT_EQ(Text(13, 15, 20), ">A<  ABORT PROCEDURE");
  EXPECT_EQ(Text(16, 32, 17), "CHOICE (A-D) :  A");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  // Every question sounds the falling tone, the first one too.
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "falling"}));
}

TEST_F(CodeTools, ScreenTableShowsTenEntriesARowInTheirColours) {
  Keys("b");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  // Entries are eight columns wide and begin with code 32, so code c stands in row (c - 32) / 10 +
  // 1: 242 opens row 22, and 255, the last, starts at column 25 of row 23.
  EXPECT_EQ(Text(1, 1, 24), std::string(" 32     ") + " 33   ! " + " 34   \" ");
  EXPECT_EQ(Text(22, 1, 16), " 242  ≥  243  ≤ ");
  EXPECT_EQ(Text(22, 73, 8), " 251  √ ");
  EXPECT_EQ(Text(23, 1, 24), " 252  ⁿ  253  ²  254  ■ ");
  EXPECT_EQ(TheScreen().At(23, 31).ch, 255);
  EXPECT_EQ(Text(23, 33, 30), "                 PUSH any KEY!");
  EXPECT_EQ(Text(24, 1, 10), std::string(10, ' '));
  // The colour c % 7 + 1 runs from 1 to 7, so no entry is black on the black ground; code 32 gets
  // 5 and 255 gets 4.
  EXPECT_EQ(Fore(1, 2), 32 % 7 + 1);
  EXPECT_EQ(Fore(1, 10), 33 % 7 + 1);
  EXPECT_EQ(Fore(23, 25), 255 % 7 + 1);
  EXPECT_EQ(Back(1, 2), 0);
  EXPECT_EQ(Fore(23, 50), 4);
  EXPECT_EQ(Back(23, 50), 7);
  Keys("bk");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "return");
}

TEST_F(CodeTools, MonochromeScreenTableKeepsOneColour) {
  Shell().colorMode = 0;
  SetPalette(0);
  Keys("b");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  for (const auto& [row, col] : std::vector<std::pair<int, int>>{{1, 2}, {1, 10}, {23, 25}}) {
    EXPECT_EQ(Fore(row, col), 15);
    EXPECT_EQ(Back(row, col), 0);
  }
  EXPECT_EQ(Fore(23, 50), 0);
  EXPECT_EQ(Back(23, 50), 7);
}

TEST_F(CodeTools, PrinterGetsTheTable) {
  Keys("d");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  EXPECT_EQ(Text(21, 32, 19), "Make PRINTER Ready!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  // Nothing may reach the printer before a key has answered that it is ready.
  EXPECT_EQ(Printer(), "");
  Keys("dk");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  EXPECT_EQ(Printer(), PrinterTable());
  EXPECT_EQ(Text(21, 1, 80), std::string(30, ' ') + "OUTPUT successfull!" + std::string(31, ' '));
}

// The command behind the bar reads all of its input and then exits with 1, so the failure shows
// only in the exit status; it must still become an error.
TEST_F(CodeTools, FailingPrinterIsARunTimeError) {
  ::setenv("QUARVELO_PRINTER", "|cat >/dev/null; exit 1", 1);
  Keys("dkk");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "error 25");
}

TEST_F(CodeTools, CountWritesCountAscAndNamesItTheCopy) {
  Given("IN.TXT", "A");
  Keys("ckIN.TXT<CR>");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  const std::string count = File("COUNT.ASC");
  EXPECT_EQ(count.substr(0, 52), "ASCII CODE COUNT\r\nof FILE >IN.TXT<\r\nCODE *** COUNT\r\n");
  EXPECT_NE(count.find("\r\n 65 \t 1 \r\n 66 \t 0 \r\n"), std::string::npos);
  EXPECT_EQ(Shell().copyName, "COUNT.ASC");
  // "is handled..." stood on row 6, after an empty line below the file dialog's name.
  EXPECT_EQ(Text(6, 3, 74), std::string(74, ' ').replace(24, 26, "RESULT in FILE >COUNT.ASC<"));
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(CodeTools, CountOfAnEmptyFile) {
  Given("EMPTY.DAT", "");
  Keys("ckEMPTY.DAT<CR>k");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "return");
  // The header is 55 bytes, three more than for IN.TXT because EMPTY.DAT is three characters
  // longer, and one line follows for each of the 256 codes: 55 + 90 + 900 + 1716 = 2761.
  const std::string count = File("COUNT.ASC");
  // Lines of 9, 10 and 11 bytes for values of one, two and three digits.
  EXPECT_EQ(count.size(), 55 + 10 * 9 + 90 * 10 + 156 * 11);
  EXPECT_EQ(count.find(" 1 \r\n"), std::string::npos);
}

TEST_F(CodeTools, CancelledFileChoiceReturnsAtOnce) {
  Keys("ck<BS><CR>");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "return");
  EXPECT_FALSE(Exists("COUNT.ASC"));
}

TEST_F(CodeTools, CountAscItselfIsRefusedUnchanged) {
  Given("COUNT.ASC", "an earlier count\r\n");
  // The name is typed in small letters and must still be known as the result file, because writing
  // the count would replace the text that is to be counted.
  Keys("ckcount.asc<CR>");
  EXPECT_EQ(RunProcedure(AsciiCodeTools), "end of keys");
  EXPECT_EQ(Text(6, 9, 52), "FILE <COUNT.ASC> would be REPLACED by its own COUNT!");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Tones().back(), "falling");
  EXPECT_EQ(File("COUNT.ASC"), "an earlier count\r\n");
}

TEST_F(CodeTools, UtilitiesFourLeadsHereAndBack) {
  Keys("x84bk");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(2, 35, 9), "UTILITIES");
  Keys("x84b");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(23, 50, 13), "PUSH any KEY!");
}

}  // namespace
}  // namespace qv::testing
