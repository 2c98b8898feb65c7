/*
 * Checks the shared drawing, prompting, palette, tone and error routines one by one, mostly with
 * tables of input and expected result. Routines that wait for keys run through RunProcedure; the
 * plain ones are called directly. Cases that look at screen positions start from a new Screen, so
 * nothing drawn by the previous case can satisfy them.
 */
#include "shell/screen_routines.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "scenarios/scenario.h"
#include "shell/error_handler.h"

namespace qv::testing {
namespace {

using ScreenRoutines = Scenario;

TEST(DrawCenteredBox, NormalisesItsArguments) {
  struct Case {
    int top, bottom, width;
    BoxSize expected;
  };
  // Widths end up even and between 2 and 80: 73 becomes 72, and 0 or -5 becomes 2. Rows outside
  // the screen are pulled in, so top 30 with bottom 0 becomes 1 to 24, and top 0 with bottom 1
  // becomes 1 to 2.
  const Case cases[] = {
      {1, 24, 81, {1, 24, 80}}, {1, 24, 0, {1, 24, 2}},   {1, 24, -5, {1, 24, 2}},
      {30, 0, 80, {1, 24, 80}}, {3, 22, 73, {3, 22, 72}}, {0, 1, 10, {1, 2, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const BoxSize box = NormalizeBox(c.top, c.bottom, c.width);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.bottom, c.expected.bottom);
    EXPECT_EQ(box.width, c.expected.width);
  }
}

TEST_F(ScreenRoutines, BoxesSpanTheirColumns) {
  struct Case {
    int width;
    int left, right;
  };
  // The left edge is 41 minus half the width and the right edge 40 plus half: 72 gives 5 and 76.
  // Width 0 is drawn as width 2. Naming Case in the first element lets the type of the list be
  // deduced.
  for (const Case c : {Case{80, 1, 80}, {72, 5, 76}, {2, 40, 41}, {0, 40, 41}}) {
    SCOPED_TRACE(c.width);
    TheScreen() = Screen();
    DrawCenteredBox(3, 6, c.width);
    EXPECT_EQ(Text(3, c.left, 1), "╔");
    EXPECT_EQ(Text(3, c.right, 1), "╗");
    EXPECT_EQ(Text(6, c.left, 1), "╚");
    EXPECT_EQ(Text(5, c.right, 1), "║");
    // The cursor is left on the first cell inside the box, one row down and one column in from the
    // top left corner.
    EXPECT_EQ(TheScreen().Row(), 4);
    EXPECT_EQ(TheScreen().Col(), c.left + 1);
  }
}

TEST(SetPalette, ChoicesSetTheTextPaletteAndColourModeFollowsLater) {
  // This is a plain TEST without the fixture, so it has to reset the shell state itself.
  ResetShell();
  SetPalette(3);
  EXPECT_EQ(Shell().textFore, 0);
  EXPECT_EQ(Shell().textBack, 7);
  EXPECT_EQ(Shell().warnFore, 15);
  EXPECT_EQ(Shell().colorMode, 0);
  EXPECT_EQ(Shell().cBlue, 1);  // the table followed the mode as it was on entry
  // The colour table lags one call behind the mode: choice 3 switched colorMode to 0, but cBlue
  // changes from 1 to 0 on this call.
  SetPalette(0);
  EXPECT_EQ(Shell().cBlue, 0);
  EXPECT_EQ(Shell().cRed, 7);
  EXPECT_EQ(Shell().cBrightWhite, 15);
  // Choices outside the range, above or below, leave the text colour as it was.
  SetPalette(7);
  SetPalette(-1);
  EXPECT_EQ(Shell().textFore, 0);
  // Choice 4 brings colour back, and again it takes the following call before the table shows it.
  SetPalette(4);
  SetPalette(0);
  EXPECT_EQ(Shell().cCyan, 3);
  EXPECT_EQ(Shell().textBack, 1);
  EXPECT_EQ(Shell().warnFore, 11);
}

TEST_F(ScreenRoutines, AskYesNoTakesKeysByMode) {
  struct Case {
    int mode;
    const char* key;
    int answer;
    const char* echo;
  };
  // The mode decides what an unexpected key means. In mode 1 anything but n counts as yes, in mode
  // 0 anything but y counts as no, and mode 2 adds q as the answer 2 and takes other keys as yes.
  const Case cases[] = {
      {1, "<CR>", 1, "Y"}, {1, " ", 1, "Y"},    {1, "n", 0, "N"}, {1, "q", 1, "Y"},
      {0, "y", 1, "Y"},    {0, "<CR>", 0, "N"}, {0, "x", 0, "N"}, {2, "q", 2, "Q"},
      {2, "Q", 2, "Q"},    {2, "N", 0, "N"},    {2, "z", 1, "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + c.key);
    TheScreen() = Screen();
    TheScreen().Locate(5, 1);
    int answer = -1;
    Keys(c.key);
    EXPECT_EQ(RunProcedure([&] { answer = AskYesNo(c.mode); }), "return");
    EXPECT_EQ(answer, c.answer);
    // The prompt takes 11 cells from column 65 and the echoed letter the twelfth, although the
    // cursor started in column 1.
    EXPECT_EQ(Text(5, 65, 12), std::string("(Yes/No) ? ") + c.echo);
    EXPECT_EQ(TheScreen().Row(), 6);
  }
}

TEST_F(ScreenRoutines, ReadDigitsKeepsTheDigitsBeforeAPoint) {
  struct Case {
    const char* typed;
    const char* digits;
    const char* shown;
  };
  // Reading stops at a point or comma, a minus sign is dropped, and input without digits yields 0,
  // which is also added to the screen after what was typed.
  for (const Case c : {Case{"12.5", "12", "N? 12.5"},
                       {"1,000", "1", "N? 1,000"},
                       {"-7", "7", "N? -7"},
                       {"abc", "0", "N? abc0"},
                       {"", "0", "N? 0"}}) {
    SCOPED_TRACE(c.typed);
    TheScreen() = Screen();
    std::string digits;
    Keys(std::string(c.typed) + "<CR>");
    EXPECT_EQ(RunProcedure([&] { digits = ReadDigits("N? "); }), "return");
    EXPECT_EQ(digits, c.digits);
    EXPECT_EQ(Text(1, 1, static_cast<int>(std::string(c.shown).size())), c.shown);
    EXPECT_EQ(TheScreen().Row(), 2);
  }
  // 40000 is above 32767, the largest signed 16-bit number, so the conversion raises error 6
  // instead of returning a value.
  Keys("40000<CR>");
  EXPECT_EQ(RunProcedure([] { ReadNumber("(0-9999) "); }), "error 6");
}

TEST_F(ScreenRoutines, PressAnyKeyCentresOnRow25) {
  Keys("k");
  EXPECT_EQ(RunProcedure([] { PressAnyKey("*"); }), "return");
  // The argument "*" waits for one key and leaves row 25 blank.
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(Waits(), 1u);
  // Text longer than the row is cut to 80 characters, and the call returns without waiting, hence
  // no keys and zero waits.
  EXPECT_EQ(RunProcedure([] { PressAnyKey(std::string(100, 'x')); }), "return");
  EXPECT_EQ(Row(25), std::string(80, 'x'));
  EXPECT_EQ(Waits(), 0u);
  EXPECT_EQ(RunProcedure([] { PressAnyKey(":"); }), "end of keys");
  // The text has 31 characters, so centring it on 80 columns puts it at column 25.
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Fore(25, 25), Shell().warnFore);
}

TEST_F(ScreenRoutines, TonesAreSilentWithSoundOff) {
  Shell().soundOn = 0;
  EXPECT_EQ(RunProcedure([] {
              RisingTone();
              FallingTone();
            }),
            "return");
  EXPECT_TRUE(Tones().empty());
}

TEST_F(ScreenRoutines, ErrorHandlerShowsTheMessageOnRow25) {
  struct Case {
    int code;
    const char* message;
  };
  // Code 62 has no text of its own here and shows the general message with its number.
  for (const Case c : {Case{61, "Disk Full"},
                       {6, "ILLEGAL FUNCTION CALL (e.g. number>32000)"},
                       {25, "PRINTER not ready"},
                       {76, "PATH not Found"},
                       {55, "FILE (Name) ERROR"},
                       {62, "Program ERROR # 62 "},
                       {68, "DRIVE/DISK not Ready"},
                       {67, "<FILES> in CONFIG.SYS too small"}}) {
    SCOPED_TRACE(c.code);
    // The count keeps growing through the loop, so each case compares with the value just before
    // it.
    const int before = Shell().errorCount;
    Keys("k");
    EXPECT_EQ(RunProcedure([&] { ErrorHandler(c.code); }), "return");
    const std::string expected = std::string(c.message) + "! *** Continue with any KEY!";
    EXPECT_EQ(Text(25, 5, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(Shell().errorCount, before + 1);
    EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
  }
}

}  // namespace
}  // namespace qv::testing
