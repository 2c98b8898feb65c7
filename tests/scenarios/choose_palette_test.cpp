/*
 * Chooses palettes by key and checks both the colours stored in the shell state and those of the
 * cells drawn with them. A number from 1 to 6 applies its palette at once; the question that
 * follows either accepts it or goes back to the samples. The last test goes through the whole
 * shell to show that menus drawn later take their colours from the same state.
 */
#include "code_tools/choose_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using PaletteChoice = Scenario;

struct Palette {
  int textFore, textBack, warnFore, warnBack, colorMode;
};
// Entry k - 1 belongs to menu number k. The first three have colorMode 0 and count as monochrome,
// the last three have colorMode 1.
constexpr Palette kPalettes[] = {{7, 0, 0, 7, 0},  {15, 0, 0, 7, 0}, {0, 7, 15, 0, 0},
                                 {7, 1, 11, 5, 1}, {0, 7, 14, 0, 1}, {14, 0, 0, 7, 1}};

void ExpectPalette(const Palette& p) {
  const ShellState& s = Shell();
  EXPECT_EQ(s.textFore, p.textFore);
  EXPECT_EQ(s.textBack, p.textBack);
  EXPECT_EQ(s.warnFore, p.warnFore);
  EXPECT_EQ(s.warnBack, p.warnBack);
  EXPECT_EQ(s.colorMode, p.colorMode);
}

TEST_F(PaletteChoice, SamplesShowEachPalettesColours) {
  EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
  EXPECT_EQ(Text(3, 29, 25), "CHOICE of COLOUR PALETTE ");
  EXPECT_EQ(Text(2, 26, 1), "╔");
  EXPECT_EQ(Text(4, 55, 1), "╝");
  EXPECT_EQ(Text(7, 20, 7), "SAMPLES");
  EXPECT_EQ(Text(7, 55, 6), "CHOICE");
  EXPECT_EQ(Text(21, 35, 6), "Choice");
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    const int row = 7 + 2 * k;
    const Palette& p = kPalettes[k - 1];
    EXPECT_EQ(Text(row, 10, 13), " Normal Text ");
    EXPECT_EQ(Fore(row, 11), p.textFore);
    EXPECT_EQ(Back(row, 11), p.textBack);
    EXPECT_EQ(Text(row, 25, 10), " WARNINGS ");
    EXPECT_EQ(Fore(row, 26), p.warnFore);
    EXPECT_EQ(Back(row, 26), p.warnBack);
    EXPECT_EQ(Text(row, 55, 3), " " + std::to_string(k) + " ");
    EXPECT_EQ(Fore(row, 56), 15);
  }
}

TEST_F(PaletteChoice, KeyOutsideOneToSixIsPaletteOne) {
  for (const char* key : {"9", "a", "0", "<Space>"}) {
    SCOPED_TRACE(key);
    Keys(std::string(key) + "y");
    EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
    EXPECT_EQ(Text(21, 46, 1), "1");
    ExpectPalette(kPalettes[0]);
    EXPECT_EQ(Text(23, 26, 29), " MONOCHROME BLACK/WHITE only ");
  }
}

TEST_F(PaletteChoice, PaletteThreeMakesTheColourTableMonochrome) {
  Keys("3y");
  EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
  ExpectPalette(kPalettes[2]);
  const ShellState& s = Shell();
  // The named colours fold to two values here, red, magenta and brown to 7, blue, green and cyan
  // to 0, so whatever is drawn with them stays monochrome.
  EXPECT_EQ(std::vector<int>({s.cRed, s.cMagenta, s.cBrown, s.cBlue, s.cGreen, s.cCyan}),
            std::vector<int>({7, 7, 7, 0, 0, 0}));
  // The message must stand alone on the row that held the question: 20 blanks, 29 characters of
  // text and 21 blanks make the 70 columns.
  EXPECT_EQ(Text(23, 6, 70),
            std::string(20, ' ') + " MONOCHROME BLACK/WHITE only " + std::string(21, ' '));
  EXPECT_EQ(Fore(23, 27), 15);
  EXPECT_EQ(Back(23, 27), 0);
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_EQ(Tones(), std::vector<std::string>{"rising"});
}

TEST_F(PaletteChoice, NoAtChoiceOkDrawsTheSamplesAgain) {
  Keys("4");
  EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
  // "CHOICE O.K." in the new palette's text colours, the question in its warning colours.
  EXPECT_EQ(Text(23, 30, 25), "CHOICE O.K.   (Yes/No) ? ");
  EXPECT_EQ(Fore(23, 30), 7);
  EXPECT_EQ(Back(23, 30), 1);
  EXPECT_EQ(Fore(23, 44), 11);
  EXPECT_EQ(Back(23, 44), 5);
  Keys("4n");
  EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
  EXPECT_EQ(Text(23, 30, 11), std::string(11, ' '));
  EXPECT_EQ(Text(9, 10, 13), " Normal Text ");
  // After n another number may be chosen; the palette accepted last, 5, is the one that stays, and
  // not 4.
  Keys("4n5yk");
  EXPECT_EQ(RunProcedure(ChoosePalette), "return");
  ExpectPalette(kPalettes[4]);
  EXPECT_EQ(Shell().cCyan, 3);
}

TEST_F(PaletteChoice, ColourPaletteSaysSo) {
  // x is neither Yes nor No, yet the choice is accepted as with y.
  Keys("6x");
  EXPECT_EQ(RunProcedure(ChoosePalette), "end of keys");
  EXPECT_EQ(Text(23, 29, 25), " SCREEN output in COLOUR ");
  EXPECT_EQ(Fore(23, 30), 0);
  EXPECT_EQ(Back(23, 30), 7);
  ExpectPalette(kPalettes[5]);
}

TEST_F(PaletteChoice, EscKeepsThePaletteOfBefore) {
  Keys("<Esc>");
  EXPECT_EQ(RunProcedure(ChoosePalette), "esc");
  // This set is none of the six, so it must date from before the choice.
  ExpectPalette({15, 1, 14, 0, 1});
  EXPECT_EQ(Shell().cBlue, 1);
}

TEST_F(PaletteChoice, LaterMenusUseTheChosenPalette) {
  // Utilities 5, palette 3, accepted; the Utilities menu is drawn again in monochrome.
  Keys("x853yk");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(2, 35, 9), "UTILITIES");
  EXPECT_EQ(Fore(1, 1), 8);  // the frame: cBright + cGreen on cCyan
  EXPECT_EQ(Back(1, 1), 0);
  EXPECT_EQ(Back(13, 5), 0);  // "Choice of COLOUR PALETTE" on cBlue
  EXPECT_EQ(Fore(5, 6), 0);   // items in cBlack on cWhite
  EXPECT_EQ(Back(5, 6), 7);
  // The main menu too: its frame in cBright + cBrown, its title on cRed turned black.
  Keys("x853yk9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(3, 19, 11), "MAIN MENU :");
  EXPECT_EQ(Fore(1, 1), 15);
  EXPECT_EQ(Back(3, 20), 0);
  // Palette 5 has colorMode 1: cyan is 3 for the frame and blue is 1 for the row of the palette
  // choice.
  Keys("x855yk");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Back(1, 1), 3);
  EXPECT_EQ(Back(13, 5), 1);
}

}  // namespace
}  // namespace qv::testing
