/*
 * Runs the program from start-up with a number too large for 16 bits and checks what the error
 * leaves behind: a message, then the menu with the file names emptied. A complete flow text run
 * comes before or after the error, to show which names survive.
 */
#include <gtest/gtest.h>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using RunTimeError = Scenario;

// Flow text with its own options, answering the limit of leading blanks with a number that does
// not fit 16 bits.
constexpr const char* kOverflowingEntry =
    "3"
    "n"
    "y"
    "n"
    "40000<CR>";
// Starts with the menu choice and ends with the key that returns to the menu, so other menu keys
// can follow it directly.
constexpr const char* kFlowTextRun =
    "3"
    "y"
    "k"
    "in.txt<CR>"
    "out<CR>"
    "a"
    "y"
    "k";

TEST_F(RunTimeError, ShowsItsMessageThenTheMenuWithEmptySlots) {
  Given("In.txt", "some text\r\n");
  Keys(std::string("x") + kFlowTextRun + kOverflowingEntry);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(25, 5, 69),
            "ILLEGAL FUNCTION CALL (e.g. number>32000)! *** Continue with any KEY!");
  EXPECT_EQ(Tones().back(), "falling");
  EXPECT_EQ(Shell().errorCount, 1);

  // The first run used up its keys, so the whole path is typed again, plus one key to dismiss the
  // message. The flow text run comes first because it fills the names that must be empty
  // afterwards.
  Keys(std::string("x") + kFlowTextRun + kOverflowingEntry + "k");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), " Choice ( 1 - 9 ) ");
  EXPECT_EQ(Shell().sourceName, "");
  EXPECT_EQ(Shell().copyName, "");
  EXPECT_EQ(Shell().lastSourceName, "");
}

TEST_F(RunTimeError, TheClosingScreenNoLongerNamesTheProcessedFile) {
  Given("In.txt", "some text\r\n");
  Keys(std::string("x") + kFlowTextRun + "9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(10, 24, 32), "FILE >IN.TXT< has been processed");

  // Here the error comes first and a good run follows it, yet the closing screen still leaves the
  // file out.
  Keys(std::string("x") + kOverflowingEntry + "k" + kFlowTextRun + "9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(4, 34, 11), "<QUAR-VELO>");
  EXPECT_EQ(Row(10).find("has been processed"), std::string::npos);
}

}  // namespace
}  // namespace qv::testing
