/*
 * Checks the replacing of readable text inside a binary file, where each run of at least three
 * text characters is offered in turn and may be overwritten without changing the file size. The
 * tests feed a small made-up binary through the dialogs and answer yes, no or Q for the runs.
 * Bytes that aren't offered or aren't accepted must reach the copy unchanged.
 */
#include "text_cleanup/equal_length_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using EqualLengthReplaceRun = Scenario;

// The length of 20 counts the closing zero byte of the literal, so the data also holds a zero: 7
// bytes up to the second \x01, 10 up to \x02, 2 for "ok" and the zero. The literal is split after
// \x01 because a hex escape would otherwise take in the letters a, b and c.
const std::string kProgram = std::string(
    "\x01Hello\x01"
    "abc\r\ntail\x02"
    "ok",
    20);
constexpr const char* kFiles = "kIN.BIN<CR>OUT<CR>ay";

TEST_F(EqualLengthReplaceRun, PresentsEachRunAndKeepsTheSize) {
  Given("IN.BIN", kProgram);
  EXPECT_EQ(RunProcedure(EqualLengthReplace), "end of keys");
  EXPECT_EQ(Text(1, 13, 54), "ANY TEXT in ANY FILE of minimal LENGTH of 3 CHARACTERS");
  EXPECT_EQ(Text(3, 4, 71),
            "ALL CHARACTERS A-z, ÄÖÜäöüß, 0-9, SPACE and BRACKETS will be presented.");
  Keys(kFiles);
  EXPECT_EQ(RunProcedure(EqualLengthReplace), "end of keys");
  EXPECT_EQ(Text(20, 9, 43), "REPLACE the following TEXT  [>Q< to QUIT] :");
  EXPECT_EQ(Text(20, 58, 13), "(Yes/No/Q) ? ");
  EXPECT_EQ(Text(21, 1, 6), "Hello ");
  EXPECT_EQ(Fore(21, 1), Shell().cBright + Shell().cBrown);
  // The new text is shorter than "Hello" and is filled up to 5 characters with spaces. The next
  // run offered is "abc", which the line end after it closes.
  Keys(std::string(kFiles) + "yBye<CR>");
  EXPECT_EQ(RunProcedure(EqualLengthReplace), "end of keys");
  EXPECT_EQ(Text(17, 9, 23), "LAST ASCII-TEXT shown :");
  EXPECT_EQ(Text(18, 1, 6), "Bye   ");
  EXPECT_EQ(Text(21, 1, 4), "abc ");
  // Bye, abc kept, then Q: the rest unchanged.
  Keys(std::string(kFiles) + "yBye<CR>nq");
  EXPECT_EQ(RunProcedure(EqualLengthReplace), "end of keys");
  EXPECT_EQ(File("OUT.ASC"), std::string("\x01"
                                         "Bye  \x01"
                                         "abc\r\ntail\x02"
                                         "ok",
                                         20));
  EXPECT_EQ(Text(15, 30, 23), "USER has STOPPED Input!");
  EXPECT_EQ(Text(8, 9, 35), "Name of last COPY         >OUT.ASC<");
  EXPECT_EQ(Text(12, 9, 23), "COPY <OUT.ASC> created!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(EqualLengthReplaceRun, RefusedConfirmationCancels) {
  Given("IN.BIN", kProgram);
  // The same answers as in kFiles, but with n at the last question, so no copy is created.
  Keys("kIN.BIN<CR>OUT<CR>an");
  EXPECT_EQ(RunProcedure(EqualLengthReplace), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

}  // namespace
}  // namespace qv::testing
