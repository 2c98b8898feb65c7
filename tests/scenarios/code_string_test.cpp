/*
 * Asks for a string by its byte codes and checks both the value returned and what the dialog
 * shows. The dialog takes a count, then that many codes, then a confirmation; a code above 255 or
 * a No leads back to the count. Ask passes the string out through a pointer, since the return
 * value of RunProcedure tells how the run ended.
 */
#include "shell/code_string.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "scenarios/scenario.h"

namespace qv::testing {
namespace {

class CodeString : public Scenario {
 protected:
  // Runs the dialog from row 3; "end of keys" leaves result unset.
  std::string Ask(std::string* result) {
    TheScreen().Locate(3, 1);
    return RunProcedure([&] { *result = AskCodeString(); });
  }
  // Finds a text on the screen; the row, or 0.
  int RowWith(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }
};

TEST_F(CodeString, TakesAnyByteValueAndShowsItPrintable) {
  Keys("3<CR>65<CR>0<CR>200<CR>y");
  std::string result;
  EXPECT_EQ(Ask(&result), "return");
  // The length is given because the string holds a zero byte, at which the plain literal would
  // end.
  EXPECT_EQ(result, std::string("A\0\xc8", 3));
  EXPECT_EQ(Text(4, 6, 37), "How many consecutive ASCII CODE Signs");
  EXPECT_EQ(Text(4, 62, 14), "(0-99) : > 3 <");
  EXPECT_EQ(Text(5, 20, 19), " 1 . CODE (0-255) :");
  EXPECT_EQ(Text(5, 50, 4), ">65<");
  EXPECT_EQ(Text(6, 50, 4), ">0< ");
  EXPECT_EQ(Text(7, 20, 4), " 3 .");
  const int shown = RowWith("Printable CODE STRING >");
  ASSERT_GT(shown, 7);
  EXPECT_EQ(Text(shown, 6, 27), "Printable CODE STRING >A.╚<");
  EXPECT_EQ(Text(shown + 1, 39, 13), "INPUT alright");
  EXPECT_EQ(Text(shown + 1, 65, 12), "(Yes/No) ? Y");
}

TEST_F(CodeString, ZeroCodesGiveTheEmptyStringAtOnce) {
  for (const char* count : {"0", "", "x"}) {
    SCOPED_TRACE(count);
    Keys(std::string(count) + "<CR>");
    std::string result = "unset";
    EXPECT_EQ(Ask(&result), "return");
    EXPECT_EQ(result, "");
    EXPECT_EQ(RowWith("INPUT alright"), 0);
  }
}

TEST_F(CodeString, MoreThan99CodesAsksFor99) {
  std::string keys = "150<CR>";
  // 150 is cut to 99, so the codes run from 100 to 198; the last Enter alone accepts the string.
  for (int k = 0; k < 99; ++k) keys += std::to_string(k + 100) + "<CR>";
  Keys(keys + "<CR>");
  std::string result;
  EXPECT_EQ(Ask(&result), "return");
  ASSERT_EQ(result.size(), 99u);
  EXPECT_EQ(static_cast<unsigned char>(result[98]), 198);
  EXPECT_NE(RowWith(" 99 . CODE (0-255) :"), 0);
}

TEST_F(CodeString, ACodeAbove255StartsTheWholeStringAgain) {
  // The 65 already given is lost with the 256; x passes the message, and the new count of 1 takes
  // 66 alone.
  Keys("2<CR>65<CR>256<CR>x1<CR>66<CR>y");
  std::string result;
  EXPECT_EQ(Ask(&result), "return");
  EXPECT_EQ(result, "B");
  Keys("2<CR>65<CR>300<CR>");
  EXPECT_EQ(Ask(&result), "end of keys");
  EXPECT_NE(RowWith("REPEAT because of INPUT ERROR!"), 0);
  EXPECT_EQ(Text(RowWith("REPEAT because"), 6, 6), "REPEAT");
}

TEST_F(CodeString, NoAtTheConfirmationStartsAgain) {
  Keys("1<CR>65<CR>n2<CR>9<CR>13<CR><CR>");
  std::string result;
  EXPECT_EQ(Ask(&result), "return");
  EXPECT_EQ(result, "\t\r");
  EXPECT_NE(RowWith("Printable CODE STRING >..<"), 0);
}

// Thirty prompts exceed the 25 rows. A prompt that scrolls the screen moves up with it, so an
// answer placed by the row taken before would miss its prompt.
TEST_F(CodeString, KeepsEachAnswerOnItsRowWhenTheScreenScrolls) {
  std::string keys = "30<CR>";
  for (int k = 0; k < 30; ++k) keys += "97<CR>";
  Keys(keys);
  std::string result;
  EXPECT_EQ(Ask(&result), "end of keys");
  // The last rows hold code prompts each with its own answer.
  for (int r = 5; r <= 20; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Text(r, 50, 4), ">97<");
    EXPECT_EQ(Text(r, 24, 14), ". CODE (0-255)");
  }
}

TEST_F(CodeString, TheValueShownReplacesAllThatWasTyped) {
  // Leading blanks and zeros and the text after the number are dropped: 000002 is 2, and 66 x is
  // 66. What is left of the typed text has to be blanked.
  Keys("  000002<CR>0065<CR>66 x<CR>y");
  std::string result;
  EXPECT_EQ(Ask(&result), "return");
  EXPECT_EQ(result, "AB");
  EXPECT_EQ(Text(4, 71, 10), "> 2 <     ");
  EXPECT_EQ(Text(5, 50, 31), ">65<" + std::string(27, ' '));
  EXPECT_EQ(Text(6, 50, 31), ">66<" + std::string(27, ' '));
}

TEST_F(CodeString, NumbersBeyond16BitsAreAnOverflow) {
  std::string result;
  // 40000 exceeds 32767, so it fails as a number before the limit of 99 can apply; 99999 as a code
  // fails the same way instead of asking for a repeat.
  Keys("40000<CR>");
  EXPECT_EQ(Ask(&result), "error 6");
  Keys("1<CR>99999<CR>");
  EXPECT_EQ(Ask(&result), "error 6");
}

}  // namespace
}  // namespace qv::testing
