/*
 * Runs the flow text procedure on small files and compares the resulting copy byte by byte, along
 * with the screens of its option dialogue. A script gives the option answers first, then the file
 * names in kFiles, and a final k to leave the closing prompt. A run without enough keys stops with
 * "end of keys" and leaves its screen to be checked; the next run begins the dialogue again. The
 * last test reaches the procedure through the main menu.
 */
#include "search_replace/flow_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using FlowTextRun = Scenario;

// Covers both kinds of hyphen at a line end: before a small letter it is dropped and the word
// joined (longwinded), before a capital it is kept (East-West). The empty line ends the paragraph.
constexpr const char* kParagraph = "a long-\r\nwinded text for East-\r\nWest talks\r\n\r\n";
constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR><CR>y";  // source, copy, its confirmation

TEST_F(FlowTextRun, DefaultsJoinTheParagraph) {
  Given("IN.TXT", kParagraph);
  EXPECT_EQ(RunProcedure(FlowText), "end of keys");
  EXPECT_EQ(Text(3, 20, 42), " COMPLETELY UNFORMAT any ASCII TEXT FILE  ");
  EXPECT_EQ(Text(6, 6, 28), "ACCEPT DEFAULTS of PROCEDURE");
  EXPECT_EQ(Fore(3, 21), Shell().cBright + Shell().cBrown);
  Keys(std::string("y") + kFiles);
  EXPECT_EQ(RunProcedure(FlowText), "end of keys");
  // The added blank also follows the last line, hence the one after "talks". The copy closes with
  // an EOF sign.
  EXPECT_EQ(File("OUT.ASC"), "a longwinded text for East-West talks \r\n\r\n\x1a");
  EXPECT_EQ(Text(11, 9, 22), "FILE <IN.TXT> handled!");
  EXPECT_EQ(Text(12, 9, 23), "COPY <OUT.ASC> created!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  Keys(std::string("y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(FlowText), "return");
}

TEST_F(FlowTextRun, EscBetweenLinesStopsAtTheLineShown) {
  Given("IN.TXT", "one\r\ntwo\r\nthree\r\n");
  // Scripted keys other than Esc wait for the next read; an Esc is taken by the check between
  // lines, here the one at the first line.
  Keys(std::string("y") + kFiles + "<Esc>");
  EXPECT_EQ(RunProcedure(FlowText), "esc");
  EXPECT_EQ(Text(11, 9, 28), "FILE <IN.TXT>  :  LINE # 1  ");
  // A new run to the same copy name must produce the complete text, whatever the interrupted run
  // left.
  Keys(std::string("y") + kFiles + "k");
  EXPECT_EQ(RunProcedure(FlowText), "return");
  EXPECT_EQ(File("OUT.ASC"), "one two three \r\n\x1a");
}

TEST_F(FlowTextRun, ANoToAllLeadingBlanksLetsTheLimitWork) {
  // Four leading blanks with at most two to be removed leave two in the copy. A yes to removing
  // all of them in the first pass must not outlast the no in the second.
  Given("IN.TXT", "    abc\r\n");
  // First pass: all leading blanks yes, then "Input ALRIGHT" no repeats the dialog.
  Keys(
      "n"
      "y"
      "y"
      "y"
      "y"
      "y"
      "n"
      "y"
      "n");
  // Second pass: leading blanks no, at most 2; the added blank keeps its earlier yes.
  Keys(
      "n"
      "y"
      "n2<CR>"
      "y"
      "y"
      "n"
      "y"
      "y");
  // Keys adds to the script, so both passes and the file names are read by one run.
  Keys(std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(FlowText), "return");
  EXPECT_EQ(File("OUT.ASC"), "  abc \r\n\x1a");
}

TEST_F(FlowTextRun, OptionScreenShowsTheChosenValues) {
  Given("IN.TXT", "x\r\n");
  // Paragraph sign to CR LF, no leading blank removed, TABs to 4 blanks.
  Keys(
      "n"
      "n"
      "y"
      "n0<CR>"
      "y"
      "y"
      "y4<CR>"
      "y");
  EXPECT_EQ(RunProcedure(FlowText), "end of keys");
  EXPECT_EQ(Text(9, 9, 48), "REPLACE PARAGRAPH SIGN by <CR>+<LF> [CODE 13+10]");
  EXPECT_EQ(Text(13, 12, 17), "Remove NO spaces.");
  EXPECT_EQ(Text(20, 12, 37), "<TAB> will be REPLACED by 4 SPACE(S)!");
  EXPECT_EQ(Text(25, 12, 28), "Input ALRIGHT  [>Q< to QUIT]");
  // The new run starts with the question about the defaults, which this y answers, not the ALRIGHT
  // prompt left open above.
  Keys("y" + std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(FlowText), "return");
  EXPECT_EQ(File("OUT.ASC"), "x \r\n\r\n\x1a");
}

TEST_F(FlowTextRun, QuitAtTheLastQuestionCancels) {
  Given("IN.TXT", "x\r\n");
  Keys(
      "n"
      "y"
      "y"
      "y"
      "y"
      "y"
      "n"
      "y"
      "q");
  EXPECT_EQ(RunProcedure(FlowText), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Shell().copyName, "");
  // The options come before the file names, so no copy has been created yet.
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(FlowTextRun, PrePassAsksNoOptions) {
  Given("IN.TXT", kParagraph);
  // No y stands before the file names, because this entry skips the question about the defaults;
  // the result equals theirs.
  Keys(std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(FlowTextPrePass), "return");
  EXPECT_EQ(File("OUT.ASC"), "a longwinded text for East-West talks \r\n\r\n\x1a");
  EXPECT_EQ(Shell().callMode, CallMode::kIdle);
}

TEST_F(FlowTextRun, ANumberAbove32767IsAnOverflow) {
  Given("IN.TXT", "x\r\n");
  Keys(
      "n"
      "y"
      "n40000<CR>");
  // The run ends with an error instead of limiting the number or asking again.
  EXPECT_EQ(RunProcedure(FlowText), "error 6");
}

TEST_F(FlowTextRun, MainMenuChoiceThree) {
  Given("IN.TXT", "x\r\n");
  // The keys after k lead back out through the main menu, so that Run can end with 0.
  Keys(std::string("<Space>3y") + kFiles + "k9x");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(File("OUT.ASC"), "x \r\n\r\n\x1a");
}

}  // namespace
}  // namespace qv::testing
