/*
 * Tests the tool that replaces or removes control codes, from its questions to the bytes of the
 * copy. The answers come in a fixed order: other codes, TAB, LF, CR, two on empty lines, FF, EOF,
 * EOF to CR LF and WordStar. Some answers make later questions drop out, so the length of a script
 * depends on its contents. Then come the file names and, after the copying, the question about a
 * closing EOF.
 */
#include "text_cleanup/printer_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/text_scenario.h"

namespace qv::testing {
namespace {

using PrinterCodesRun = TextScenario;

constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR>ay";  // source, copy, its confirmation

TEST_F(PrinterCodesRun, MenuIIFourLimitsEmptyLinesAndClosesWithEof) {
  Given("IN.TXT", "a\r\n\r\n\r\nb\r\n");
  // Other codes, TAB, LF, CR: no; no empty lines: yes; FF, EOF, EOF to CR LF, WordStar: no.
  Keys("x74");
  EXPECT_EQ(Run(), 0);
  ExpectText(3, 18, "REPLACE or ELIMINATE PRINTER CODES in ASCII-FILES");
  ExpectText(12, 2, "ELIMINATE/REPLACE ALL ASCII CODES < 32 EXCEPT 9,10,12,13,26 :");
  Keys(std::string("x74") + "nnnnynnnn" + kFiles);
  EXPECT_EQ(Run(), 0);
  ExpectText(22, 10, " CLOSE FILE with <EOF> [CODE 26]");
  Keys(std::string("x74") + "nnnnynnnn" + kFiles + "y");
  EXPECT_EQ(Run(), 0);
  // Three line ends in a row shrink to one, and the "y" at the end adds the EOF byte.
  EXPECT_EQ(File("OUT.ASC"), "a\r\nb\r\n\x1a");
  ExpectText(11, 9, "COPY <OUT.ASC> CREATED!");
  // The question about the closing EOF has to be wiped from its row once answered.
  EXPECT_EQ(Text(22, 1, 80), std::string(80, ' '));
  ExpectText(25, 34, "PRESS any KEY ");
  EXPECT_EQ(Tones().back(), "rising");
  // "n" writes no EOF, "k" leaves the final screen and "9" goes back to the main menu.
  Keys(std::string("x74") + "nnnnynnnn" + kFiles + "nk9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("OUT.ASC"), "a\r\nb\r\n");
  ExpectText(22, 49, " Choice ( 1 - 9 ) ");
}

TEST_F(PrinterCodesRun, ShowsTheChosenReplacements) {
  Given("IN.TXT", "a\x01\tb\r\n");
  // 13 as the replacement stands for the pair CR LF, and 4 is the number of blanks for a TAB.
  Keys("y13<CR>y4<CR>");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  ExpectText(13, 1, "   ENTER    <0>  to  ELIMINATE ASCII-Code < 32 (except 9,10,12,13,26)");
  ExpectText(17, 4, "ALL ASCII CODES < 32 EXCEPT 9,10,12,13,26 will be REPLACED by <CR>+<LF>");
  ExpectText(18, 1, " ELIMINATE <TAB> [CODE 9] or REPLACE with <SPACES>");
  ExpectText(20, 17, "<TAB> will be REPLACED with 4 SPACES!");
  Keys(std::string("y65<CR>y0<CR>nnnnnnnn") + kFiles + "n");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  // Code 1 becomes "A" (65); the TAB, answered with 0, is removed.
  EXPECT_EQ(File("OUT.ASC"), "aAb\r\n");
  // 300 is not taken as a replacement and counts as no change.
  Keys("y300<CR>");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  ExpectText(17, 4, "*** NO CHANGES CHOSEN ***");
}

TEST_F(PrinterCodesRun, NoOptionChosenCancelsWithoutAFileDialog) {
  Given("IN.TXT", "a\r\n");
  // Ten answers, since "n" to the first question on empty lines brings a second one; "y" there, as
  // in the first test, makes it nine.
  Keys("nnnnnnnnnn");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  ExpectText(25, 25, "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.ASC"));
  // R = 1000 switches the other codes off: still no option.
  Keys("y1000<CR>nnnnnnnnn");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  ExpectText(25, 25, "Process CANCELLED *** Push Key ");
}

TEST_F(PrinterCodesRun, BothLineEndsGoneSkipsTheEmptyLineQuestions) {
  Given("IN.TXT", "a\r\nb\x1a\x1a");
  // Other codes, TAB: no; LF, CR: yes; FF, EOF: no; EOF to CR LF: yes; WordStar: no.
  Keys(std::string("nnyynnyn") + kFiles + "nk");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "return");
  // CR and LF of the source are removed, but the CR LF made from EOF stays, and the two EOF bytes
  // give only one.
  EXPECT_EQ(File("OUT.ASC"), "ab\r\n");
}

TEST_F(PrinterCodesRun, NoAtTheConfirmationAsksAgainAndQuitStops) {
  Given("IN.TXT",
        "a\x0c"
        "b");
  // The seventh answer, FF, is the only "y". "n" at the confirmation starts the questions again
  // from the top, so the next script gives all ten answers twice.
  Keys(
      "nnnnnnynnn"
      "kIN.TXT<CR>OUT<CR>an");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "end of keys");
  ExpectText(3, 18, "REPLACE or ELIMINATE PRINTER CODES in ASCII-FILES");
  Keys(
      "nnnnnnynnn"
      "kIN.TXT<CR>OUT<CR>an"
      "nnnnnnynnn"
      "kIN.TXT<CR>OUT<CR>aq");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "return");
  EXPECT_FALSE(Exists("OUT.ASC"));
  // Compares the last two tones only. Both iterators must belong to one container, so Tones has to
  // return a reference, and it must hold at least two entries.
  EXPECT_EQ(std::vector<std::string>(Tones().end() - 2, Tones().end()),
            (std::vector<std::string>{"falling", "falling"}));
  Keys(
      "nnnnnnynnn"
      "kIN.TXT<CR>OUT<CR>ay"
      "nk");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "return");
  EXPECT_EQ(File("OUT.ASC"), "ab");
}

TEST_F(PrinterCodesRun, EscAtALineEndStopsThere) {
  Given("IN.TXT", "a\r\nb\r\nc\r\n");
  // The check for Esc between lines takes the scripted Esc at the first CR.
  Keys(std::string("nnnnnnynnn") + kFiles + "<Esc>");
  EXPECT_EQ(RunProcedure(ReplacePrinterCodes), "esc");
  // The line counter has already moved on to 2 when Esc is noticed after the first line.
  ExpectText(11, 9, "FILE <IN.TXT>  :  LINE # 2 ");
}

}  // namespace
}  // namespace qv::testing
