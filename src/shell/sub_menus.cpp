/*
 * Shows the two tool menus and runs the operation behind the digit the user picks, then draws the
 * menu again. The drawing functions lay out a fresh screen from the colour table in ShellState and
 * leave the cursor in the input field. The loops read a digit, handle those that leave the menu
 * and look the others up in a table. Each menu calls the other and returns straight after it, so 9
 * in either one unwinds the whole chain.
 */
#include "shell/sub_menus.h"

#include "line_tools/line_manipulations.h"
#include "platform/console.h"
#include "platform/streams.h"
#include "shell/menu.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// Menu II "1" runs the text manipulations, which may ask for the unprintable-character removal.
void TextManipulationsThenUnprintables();

// Digits 8 and 9 have no entry because MenuII handles them before the lookup. An entry with
// nullptr starts nothing: the pointer is tested before the call, and the menu is just drawn again.
constexpr MenuEntry kMenuII[] = {
    {'1', TextManipulationsThenUnprintables},
    {'2', LineManipulations},
    {'3', nullptr},  // CodeSearchReplace
    {'4', nullptr},  // ReplacePrinterCodes
    {'5', nullptr},  // SplitSpliceFiles
};

constexpr MenuEntry kUtilities[] = {
    {'1', nullptr},  // SpacesToTabs
    {'2', nullptr},  // SortTextLines
    {'3', nullptr},  // DataBankTools
    {'4', nullptr},  // AsciiCodeTools
    {'5', nullptr},  // ChoosePalette
    {'6', ToggleSound},
};

// The operations behind Menu II "1" and the removal it can ask for.
constexpr Operation kTextManipulations = nullptr;
constexpr Operation kRemoveUnprintables = nullptr;

void TextManipulationsThenUnprintables() {
  if (kTextManipulations == nullptr) return;
  kTextManipulations();
  if (Shell().callMode == 17 && kRemoveUnprintables != nullptr) {
    Shell().callMode = 0;
    kRemoveUnprintables();
  }
}

void DrawMenuII() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // Done at each drawing, so that files left open by an operation are closed before the next
  // choice.
  CloseAllFiles();
  Color(screen.Fore(), s.cBlack);
  screen.Clear();
  Color(s.cMagenta, s.cGreen);
  FillRows(1, 24, ' ');
  DrawCenteredBox(1, 24, 80);
  PrintAt(2, 10, std::string(58, static_cast<char>(220)));
  screen.NewLine();
  PrintAt(4, 10, std::string(58, static_cast<char>(223)));
  screen.NewLine();
  PrintAt(3, 10, "█"_cp);
  PrintAt(3, 67, "█"_cp);
  // A palette that turns red into 7 would put bright white text on a light ground, so black is
  // taken instead; magenta is treated the same way below.
  Color(s.cBrightWhite, s.cRed == 7 ? s.cBlack : s.cRed);
  // The title has 56 characters, columns 11 to 66, and so just fits between the blocks at columns
  // 10 and 67.
  PrintAt(3, 11, "       *****  MENU II:  >QUAR-VELO<  TOOLS  *****       ");
  Color(s.cBrightWhite, s.cBlue);
  PrintAt(6, 10, " TEXT MANIPULATIONS: CASE /PUNCTUATION /BRACKETS /PATCH   ");
  PrintAt(8, 10, " LINE MANIPULATIONS: TEXT /MARKER /SPACE /LENGTH /TABLE   ");
  PrintAt(10, 10, " SEARCH + REPLACE CODE SIGNS / NUMBERING at SITE of MARK  ");
  PrintAt(12, 10, " REPLACE or ELIMINATE PRINTER CODE SIGNS [CODE < 32]      ");
  PrintAt(14, 10, " SPLICE or SPLIT and REUNITE FILES or DIVIDE using MARKER ");
  Color(s.cBrightWhite, s.cMagenta == 7 ? s.cBlack : s.cMagenta);
  PrintAt(17, 10, " UTILITIES: Sound/Colour/ASCII-CODES/<SPACE>/DATA TOOLS   ");
  Blanks(19, 10, 58);
  PrintAt(19, 24, "Back to MAIN MENU of <QUAR-VELO>");
  Color(s.cBrightWhite, s.cBlack);
  Blanks(22, 10, 58);
  PrintAt(22, 52, "INPUT (1 - 9) :");
  screen.NewLine();
  // Pairs of screen row and digit. Each row must match a line of text printed above, or the digit
  // stands beside the wrong operation.
  constexpr std::pair<int, char> kDigits[] = {{6, '1'},  {8, '2'},  {10, '3'}, {12, '4'},
                                              {14, '5'}, {17, '8'}, {19, '9'}};
  for (const auto& [row, digit] : kDigits) PrintAt(row, 70, std::string(1, digit));
  PrintAt(22, 70, " ");
  screen.Locate(22, 70);
  BlockCursor();
}

void DrawUtilitiesMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // Chosen at each drawing, so the line follows soundOn when the menu comes back after choice 6.
  const char* soundLine = s.soundOn == 1 ? "Turn SOUND off" : "Turn SOUND on ";
  Color(screen.Fore(), s.cBlack);
  screen.Clear();
  Color(screen.Fore(), s.cBlue);
  FillRows(1, 24, ' ');
  Color(s.cBrightWhite, s.cBlack);
  Blanks(2, 1, 80);
  PrintAt(2, 35, "UTILITIES");
  Color(s.cBright + s.cGreen, s.cCyan);
  DrawCenteredBox(1, 24, 80);
  DrawFrameDivider(3);
  Color(s.cBlack, s.cWhite);
  PrintAt(5, 4, "  TRANSFORM <SPACE> to <TAB> / Automatic ASCII FILE COMPRESSION  ");
  PrintAt(7, 4, "  SORT any ASCII FILE:  LINE by LINE ± CASE MATCHING, etc. ....  "_cp);
  PrintAt(9, 4, "  DATABANK TOOLS: Change Data Structure (Fixed/Variable Length)  ");
  PrintAt(11, 4, "  OUTPUT of ASCII CODES/COUNT NUMBER of ASCII-CODES in any File  ");
  Color(s.cWhite, s.cBlue);
  PrintAt(13, 5, "Choice of COLOUR PALETTE");
  PrintAt(15, 5, soundLine);
  screen.NewLine();
  Color(s.cBrightWhite, screen.Back());
  PrintAt(18, 5, "MENU II: CODE/TEXT/LINE/DATA-Manipulations");
  PrintAt(20, 5, "Back to MAIN MENU of <QUAR-VELO> TOOLS");
  Color(screen.Fore(), s.cBlack);
  constexpr std::pair<int, char> kDigits[] = {{5, '1'},  {7, '2'},  {9, '3'},  {11, '4'},
                                              {13, '5'}, {15, '6'}, {18, '7'}, {20, '9'}};
  for (const auto& [row, digit] : kDigits) PrintAt(row, 72, std::string(1, digit));
  Blanks(22, 5, 60);
  PrintAt(22, 52, "INPUT  (1 - 9) : ");
  screen.Locate(22, 72);
  BlockCursor();
}

}  // namespace

void MenuII() {
  for (;;) {
    DrawMenuII();
    const char choice = ReadMenuChoice(1);
    if (choice == '9') return;
    if (choice == '8') {
      UtilitiesMenu();
      // Without this return, 9 in the other menu would land in this loop again instead of leaving
      // both.
      return;
    }
    if (const Operation action = ActionFor(kMenuII, choice)) action();
    // An operation may leave a smaller viewport, and DrawMenuII does not set one, so all 25 rows
    // are restored here first.
    TheScreen().SetViewport(1, 25);
    TheScreen().Clear();
  }
}

void UtilitiesMenu() {
  for (;;) {
    DrawUtilitiesMenu();
    const char choice = ReadMenuChoice(2);
    if (choice == '9') {
      RisingTone();
      return;
    }
    if (choice == '7') {
      MenuII();
      return;
    }
    if (const Operation action = ActionFor(kUtilities, choice)) action();
  }
}

}  // namespace qv
