/*
 * Plays the dialogue that shortens runs of equal characters and compares the questions on the
 * screen and the bytes of the copy. The limit comes first, then the choice between all characters
 * and one sign with a mark, then single blanks, the EOF change and the file names. A script
 * without file names stops at the file dialogue, where the questions can still be read.
 */
#include "text_cleanup/limit_consecutive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using LimitConsecutiveRun = Scenario;

// Follows the option answers. The copy is named without extension and becomes OUT.ASC.
constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR>ay";

TEST_F(LimitConsecutiveRun, OneSignWithAMark) {
  Given("IN.TXT", "----------\r\nab\r\n");
  // Limit 3, not all characters, sign 45, mark 126, no single blanks, no EOF change.
  Keys("3<CR>n45<CR>126<CR>nn");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "end of keys");
  EXPECT_EQ(Text(1, 1, 76),
            "  PROCEDURE will LIMIT NUMBER of CONSECUTIVE CHARACTERS in ANY (binary) FILE");
  EXPECT_EQ(Text(3, 5, 59), "ENTER upper LIMIT for CONSECUTIVE CHARACTER(s)   [1-99] : 3");
  EXPECT_EQ(Text(4, 6, 26), "Limit ALL CHARACTERS to 3 ");
  EXPECT_EQ(Text(5, 6, 52), "ASCII CODE for SIGN with LIMIT of > 3 < [1-255] : 45");
  Keys(std::string("3<CR>n45<CR>126<CR>nn") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "return");
  // Ten dashes shrink to the three allowed plus one mark, code 126 (~). The closing EOF byte is
  // added although the source has none.
  EXPECT_EQ(File("OUT.ASC"), "---~\r\nab\r\n\x1a");
  EXPECT_EQ(Text(11, 9, 23), "COPY <OUT.ASC> created!");
}

TEST_F(LimitConsecutiveRun, AllCharactersWithSingleBlanksAndEofToCrLf) {
  Given("IN.TXT", "aaaa----b   c\x1a");
  Keys(std::string("2<CR>yyy") + kFiles + "k");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "return");
  // Limit 2 cuts "aaaa" to "aa", but the three blanks become one, not two, because single blanks
  // were chosen. The source's EOF turns into CR LF before the closing EOF is written.
  EXPECT_EQ(File("OUT.ASC"), "aa--b c\r\n\x1a");
}

TEST_F(LimitConsecutiveRun, AnInvalidSignEndsAtOnceAndQuitFalls) {
  Given("IN.TXT", "x");
  Keys("3<CR>n0<CR>");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "return");
  Keys("3<CR>n256<CR>");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "return");
  EXPECT_TRUE(Tones().empty());
  Keys("200<CR>y");
  // Clearing first makes sure that the text checked below was drawn by this run. The entry 200 is
  // lowered to 99, the top of the range.
  EXPECT_EQ(RunProcedure([] {
              TheScreen().Clear();
              LimitConsecutive();
            }),
            "end of keys");
  EXPECT_EQ(Text(4, 6, 27), "Limit ALL CHARACTERS to 99 ");
  Keys("200<CR>ynnkIN.TXT<CR>OUT<CR>aq");
  EXPECT_EQ(RunProcedure(LimitConsecutive), "return");
  EXPECT_EQ(Tones().back(), "falling");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

}  // namespace
}  // namespace qv::testing
