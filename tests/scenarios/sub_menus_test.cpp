/*
 * Plays whole key sequences from program start and checks the screen and the tones they leave.
 * Each test queues its keys, calls Run and then reads cells by row, column and length. A later run
 * in the same test starts from the beginning again, so it repeats the keys that lead to its menu.
 */
#include <gtest/gtest.h>

#include "scenarios/scenario.h"

namespace qv::testing {
namespace {

using SubMenus = Scenario;

// Tells the main menu from the sub menus, whose prompts read INPUT. The 18 passed to Text with it
// is its length, outer blanks included.
constexpr const char* kMainMenuPrompt = " Choice ( 1 - 9 ) ";

TEST_F(SubMenus, MenuIIShowsItsLinesAndReturns) {
  Keys("x7");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(3, 11, 56), "       *****  MENU II:  >QUAR-VELO<  TOOLS  *****       ");
  EXPECT_EQ(Text(6, 10, 58), " TEXT MANIPULATIONS: CASE /PUNCTUATION /BRACKETS /PATCH   ");
  EXPECT_EQ(Text(14, 10, 58), " SPLICE or SPLIT and REUNITE FILES or DIVIDE using MARKER ");
  EXPECT_EQ(Text(19, 24, 32), "Back to MAIN MENU of <QUAR-VELO>");
  EXPECT_EQ(Text(22, 52, 15), "INPUT (1 - 9) :");
  EXPECT_EQ(Text(14, 70, 1), "5");
  EXPECT_EQ(Back(1, 1), 2);
  Keys("x767x9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), kMainMenuPrompt);
  EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
}

TEST_F(SubMenus, UtilitiesTogglesTheSound) {
  Keys("x8");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(2, 35, 9), "UTILITIES");
  EXPECT_EQ(Text(7, 4, 65), "  SORT any ASCII FILE:  LINE by LINE ± CASE MATCHING, etc. ....  ");
  EXPECT_EQ(Text(15, 5, 14), "Turn SOUND off");
  EXPECT_EQ(Text(22, 52, 17), "INPUT  (1 - 9) : ");
  Keys("x86");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(15, 5, 25), "TON wurde ausgeschaltet !");
  // Key 6 turns the sound off here too, so each run starts with it on. The blank after "on" covers
  // the last letter of "off".
  Keys("x86k");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(15, 5, 14), "Turn SOUND on ");
  Keys("x86k6");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(15, 5, 32), "TON wurde wieder eingeschaltet !");
  EXPECT_EQ(Tones(), (std::vector<std::string>{"rising", "rising", "falling"}));
}

TEST_F(SubMenus, RefusedKeysFallTwiceInUtilitiesAndEightRedraws) {
  Keys("x8x8");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "falling"}));
  EXPECT_EQ(Text(2, 35, 9), "UTILITIES");
}

TEST_F(SubMenus, UtilitiesSevenThenMenuIINineReturnsToTheMainMenu) {
  // Menu II was opened from the utilities, yet its 9 leads straight to the main menu.
  Keys("x879");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), kMainMenuPrompt);
  Keys("x789");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), kMainMenuPrompt);
  EXPECT_EQ(Tones(), std::vector<std::string>{"rising"});
}

TEST_F(SubMenus, EscLeavesAllLevelsAtOnce) {
  Keys("x878<Esc>");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(22, 49, 18), kMainMenuPrompt);
}

}  // namespace
}  // namespace qv::testing
