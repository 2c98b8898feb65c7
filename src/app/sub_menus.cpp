/*
 * Runs the two sub-menus, each a loop that draws its screen, reads a digit and calls the operation
 * its table gives. An operation that returns normally leads back to a fresh drawing of the same
 * menu, while a choice that leads to another menu ends the loop afterwards. Nothing is caught
 * here, so Esc or a run-time error in an operation leaves both menus and goes on to the main
 * menu's guard. The colours and the sound setting come from the shared shell state at each
 * drawing.
 */
#include "app/sub_menus.h"

#include "app/menu.h"
#include "code_tools/ascii_code_tools.h"
#include "code_tools/choose_palette.h"
#include "code_tools/code_search_replace.h"
#include "code_tools/data_bank_tools.h"
#include "code_tools/split_files.h"
#include "line_tools/line_manipulations.h"
#include "line_tools/remove_unprintables.h"
#include "platform/console.h"
#include "platform/streams.h"
#include "shell/screen_routines.h"
#include "text_cleanup/printer_codes.h"
#include "text_cleanup/spaces_to_tabs.h"
#include "text_cleanup/text_manipulations.h"
#include "word_lists/line_sort.h"

namespace qv {
namespace {

// Menu II "1" runs the text manipulations, which may ask for the unprintable-character removal.
void TextManipulationsThenUnprintables();

// The keys 6 and 7 have no entry and only cause a redraw. For 9 the action is nullptr because
// MenuII returns on that key itself.
constexpr MenuEntry kMenuII[] = {
    {'1', TextManipulationsThenUnprintables, 6,
     " TEXT MANIPULATIONS: CASE /PUNCTUATION /BRACKETS /PATCH   "},
    {'2', LineManipulations, 8, " LINE MANIPULATIONS: TEXT /MARKER /SPACE /LENGTH /TABLE   "},
    {'3', CodeSearchReplace, 10, " SEARCH + REPLACE CODE SIGNS / NUMBERING at SITE of MARK  "},
    {'4', ReplacePrinterCodes, 12, " REPLACE or ELIMINATE PRINTER CODE SIGNS [CODE < 32]      "},
    {'5', SplitSpliceFiles, 14, " SPLICE or SPLIT and REUNITE FILES or DIVIDE using MARKER "},
    {'8', UtilitiesMenu, 17, " UTILITIES: Sound/Colour/ASCII-CODES/<SPACE>/DATA TOOLS   "},
    {'9', nullptr, 19, ""},
};

// "7" and "9" lead back: to Menu II and to the main menu.
constexpr MenuEntry kUtilities[] = {
    {'1', SpacesToTabs, 5, "  TRANSFORM <SPACE> to <TAB> / Automatic ASCII FILE COMPRESSION  "},
    {'2', SortTextLines, 7, "  SORT any ASCII FILE:  LINE by LINE ± CASE MATCHING, etc. ....  "},
    {'3', DataBankTools, 9, "  DATABANK TOOLS: Change Data Structure (Fixed/Variable Length)  "},
    {'4', AsciiCodeTools, 11, "  OUTPUT of ASCII CODES/COUNT NUMBER of ASCII-CODES in any File  "},
    {'5', ChoosePalette, 13, "Choice of COLOUR PALETTE"},
    {'6', ToggleSound, 15, ""},
    {'7', MenuII, 18, "MENU II: CODE/TEXT/LINE/DATA-Manipulations"},
    {'9', RisingTone, 20, "Back to MAIN MENU of <QUAR-VELO> TOOLS"},
};

void TextManipulationsThenUnprintables() {
  TextManipulations();
  if (Shell().callMode == CallMode::kRemoveUnprintablesNext) {
    // Cleared before the call, so that the removal starts in the idle mode and the request is not
    // met a second time.
    Shell().callMode = CallMode::kIdle;
    RemoveUnprintables();
  }
}

void DrawMenuII() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  CloseAllFiles();
  Color(screen.Fore(), s.cBlack);
  screen.Clear();
  Color(s.cMagenta, s.cGreen);
  FillRows(1, 24, ' ');
  DrawCenteredBox(1, 24, 80);
  DrawMenuTitle(58, "       *****  MENU II:  >QUAR-VELO<  TOOLS  *****       ", s.cBrightWhite,
                s.cRed == 7 ? s.cBlack : s.cRed);
  Color(s.cBrightWhite, s.cBlue);
  PrintLabels(kMenuII, '1', '5', 10);
  Color(s.cBrightWhite, s.cMagenta == 7 ? s.cBlack : s.cMagenta);
  PrintLabels(kMenuII, '8', '8', 10);
  Blanks(19, 10, 58);
  PrintAt(19, 24, "Back to MAIN MENU of <QUAR-VELO>");
  Color(s.cBrightWhite, s.cBlack);
  Blanks(22, 10, 58);
  PrintAt(22, 52, "INPUT (1 - 9) :");
  FinishMenuScreen(kMenuII, 70);
}

void DrawUtilitiesMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // The line names what the key will do, not the present state: with soundOn at 1 it offers "off".
  // It is chosen at each drawing, so a change made by ToggleSound shows as soon as the menu is
  // drawn again.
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
  PrintLabels(kUtilities, '1', '4', 4);
  Color(s.cWhite, s.cBlue);
  PrintLabels(kUtilities, '5', '5', 5);
  PrintAt(15, 5, soundLine);
  screen.NewLine();
  Color(s.cBrightWhite, screen.Back());
  PrintLabels(kUtilities, '7', '9', 5);
  Color(screen.Fore(), s.cBlack);
  PrintKeys(kUtilities, 72);
  Blanks(22, 5, 60);
  PrintAt(22, 52, "INPUT  (1 - 9) : ");
  screen.Locate(22, 72);
  BlockCursor();
}

}  // namespace

// The choice 8 returns once UtilitiesMenu has returned, so Menu II is not shown again on the way
// out. Going from Menu II to the utilities (8) and back (7) nests three calls; a 9 in the
// innermost one then ends all three and leads to the main menu.
void MenuII() {
  for (;;) {
    DrawMenuII();
    const char choice = ReadMenuChoice(1);
    if (const Operation action = ActionFor(kMenuII, choice)) action();
    if (choice == '8' || choice == '9') return;
    // An operation may have left a smaller viewport; without the full one the clearing and the
    // next drawing would be confined to it.
    TheScreen().SetViewport(1, 25);
    TheScreen().Clear();
  }
}

void UtilitiesMenu() {
  for (;;) {
    DrawUtilitiesMenu();
    const char choice = ReadMenuChoice(2);
    if (const Operation action = ActionFor(kUtilities, choice)) action();
    // For 9 the table's action has already played RisingTone; for 7 an inner MenuII has already
    // run to its end.
    if (choice == '7' || choice == '9') return;
  }
}

}  // namespace qv
