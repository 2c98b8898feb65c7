/*
 * Plays the program from its start banner through the main menu to the closing screen. Run takes
 * the scripted keys and returns 0 when they are used up as well as after a regular end, so Waits,
 * the number of times a key was asked for, tells the two apart. The first key of a script passes
 * the banner.
 */
#include <gtest/gtest.h>

#include "scenarios/scenario.h"

namespace qv::testing {
namespace {

using MainMenu = Scenario;

TEST_F(MainMenu, BannerWaitsForAKey) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(10, 35, 11), "<QUAR-VELO>");
  EXPECT_EQ(Text(11, 18, 43), "The SWISS ARMY KNIFE for FILE MANIPULATIONS");
  EXPECT_EQ(Text(12, 34, 13), "Version 6.1 E");
  EXPECT_EQ(Text(21, 30, 21), "Continue with any Key");
  EXPECT_EQ(Text(1, 1, 3), "╔══");
  EXPECT_EQ(Text(2, 2, 3), "░░░");
  EXPECT_EQ(Fore(10, 35), 15);
  EXPECT_EQ(Back(10, 35), 1);
  EXPECT_EQ(Fore(21, 30), 14);
  EXPECT_EQ(Waits(), 1u);
}

TEST_F(MainMenu, ShowsItsChoices) {
  Keys("x");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(1, 34, 13), " Version 6.1 ");
  EXPECT_EQ(Text(3, 11, 55), "        MAIN MENU :     <QUAR-VELO>      TOOLS         ");
  EXPECT_EQ(Text(6, 10, 57), "   SEARCH + REPLACE using DIRECT INPUT or SEARCH-LIST    ");
  EXPECT_EQ(Text(12, 10, 57), "   OUTPUT of HELP or FILES to SCREEN / FILE / PRINTER    ");
  EXPECT_EQ(Text(17, 10, 57), " UTILITIES: Colour/Sound/ASCII-CODE/SPACE/DATABANK-TOOLS ");
  EXPECT_EQ(Text(19, 31, 16), "QUIT <QUAR-VELO>");
  EXPECT_EQ(Text(22, 49, 18), " Choice ( 1 - 9 ) ");
  // Text counts screen cells, and the block character may take several bytes, so the 57 cells are
  // built as a string.
  std::string lowerBlocks;
  for (int i = 0; i < 57; ++i) lowerBlocks += "▄";
  EXPECT_EQ(Text(2, 10, 57), lowerBlocks);
  // The digits 5 and 6 have no row of their own.
  for (const auto& [row, digit] :
       {std::pair{6, "1"}, {8, "2"}, {10, "3"}, {12, "4"}, {15, "7"}, {17, "8"}, {19, "9"}}) {
    EXPECT_EQ(Text(row, 69, 1), digit);
  }
  EXPECT_EQ(Back(3, 11), 4);
  EXPECT_EQ(Fore(3, 11), 14);
  EXPECT_EQ(Back(15, 10), 5);
}

TEST_F(MainMenu, RefusedKeysFallWithoutRedrawAndFiveSixStaySilent) {
  // "x" passes the banner. "y" and F1 sound one falling tone each, "5" and "6" none, which makes
  // two tones.
  Keys("xy<F1>56");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "falling"}));
  EXPECT_EQ(Text(22, 49, 18), " Choice ( 1 - 9 ) ");
}

TEST_F(MainMenu, EscAtTheMenuRedrawsIt) {
  Keys("x<Esc>");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), " Choice ( 1 - 9 ) ");
  // Banner, menu and the menu again after Esc: the third wait shows that Esc did not leave the
  // program.
  EXPECT_EQ(Waits(), 3u);
}

TEST_F(MainMenu, ClosingScreenAndQuit) {
  Keys("x9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(4, 34, 11), "<QUAR-VELO>");
  EXPECT_EQ(Text(6, 12, 54), "\"SWISS ARMY KNIFE for (ASCII TEXT) FILE MANIPULATIONS\"");
  EXPECT_EQ(Text(12, 16, 51), "The AUTHOR hopes that YOUR WORK has been SUCCESSFUL");
  EXPECT_EQ(Text(18, 27, 31), "Thank you for using <QUAR-VELO>");
  EXPECT_EQ(Text(22, 33, 15), "[>Q< to CANCEL]");
  EXPECT_EQ(Text(25, 25, 33), "ANY other KEY to QUIT <QUAR-VELO>");
  // These three tones belong to the closing screen; the banner and the choice of "9" add none.
  EXPECT_EQ(Tones(), (std::vector<std::string>{"rising", "falling", "rising"}));

  Keys("x9z");
  EXPECT_EQ(Run(), 0);
  // The end frame, the shaded row and an empty message row stay on the screen.
  EXPECT_EQ(Text(3, 5, 2), "╔═");
  EXPECT_EQ(Text(21, 6, 3), "░░░");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  // Banner, menu and closing screen each waited once. A fourth wait would mean that the program
  // went on after "z".
  EXPECT_EQ(Waits(), 3u);
}

TEST_F(MainMenu, QOnTheClosingScreenReturnsToTheMenu) {
  // "q" is the one key here that cancels the end; the test before leaves with "z".
  Keys("x9q");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), " Choice ( 1 - 9 ) ");
}

TEST_F(MainMenu, CommandLineWithoutBatchLeadsToTheBanner) {
  Keys("x");  // the key the tone switch waits for
  EXPECT_EQ(Run("/S=0"), 0);
  EXPECT_EQ(Text(10, 35, 11), "<QUAR-VELO>");
}

}  // namespace
}  // namespace qv::testing
