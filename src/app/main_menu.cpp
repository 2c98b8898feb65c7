/*
 * Takes the program from start-up to its end. RunProgram resets the shared shell state, sets the
 * palette, runs a command line if there is one and shows the banner, then hands over to a loop
 * that draws the main menu, reads a digit and calls the operation from a table. Operations return
 * to that loop or throw: Esc and run-time errors unwind to RunGuarded, whose result tells
 * EnterMainMenu how much state to keep. Quitting throws ProgramExit, which no handler here takes,
 * so it reaches the caller of RunProgram.
 */
#include "app/main_menu.h"

#include <algorithm>
#include <new>

#include "app/menu.h"
#include "app/sub_menus.h"
#include "line_tools/file_output.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/text_case.h"
#include "search_replace/direct_replace.h"
#include "search_replace/flow_text.h"
#include "search_replace/list_replace.h"
#include "shell/error_handler.h"
#include "shell/screen_routines.h"
#include "word_lists/word_list.h"

namespace qv {
namespace {

void QuitUnlessCancelled();

// The keys 5 and 6 have no entry: ReadMenuChoice lets them through, ActionFor gives nullptr and
// RunMenuLoop just redraws the menu.
constexpr MenuEntry kMainMenu[] = {
    {'1', SearchReplaceMenu, 6, "   SEARCH + REPLACE using DIRECT INPUT or SEARCH-LIST    "},
    {'2', CreateWordList, 8, "   WORD LIST: CREATE / SORT / OUTPUT with MANY OPTIONS   "},
    {'3', FlowText, 10, "   TRANSFORM any ASCII TEXT to FLOW TEXT automatically   "},
    {'4', FileOutput, 12, "   OUTPUT of HELP or FILES to SCREEN / FILE / PRINTER    "},
    {'7', MenuII, 15, " MENU II: DATA-MANIPULATION  (CODE/TEXT/LINE/FILE, etc.) "},
    {'8', UtilitiesMenu, 17, " UTILITIES: Colour/Sound/ASCII-CODE/SPACE/DATABANK-TOOLS "},
    {'9', QuitUnlessCancelled, 19, ""},
};

// After an error the palette and the file names are reset; after Esc they stay.
enum class Entry { kAfterError, kAfterEsc };

// The tail as the program reads its command line: leading blanks skipped, cut at CR or NUL, a to
// z in capitals. A tail of blanks is no command line.
std::string CommandLineAsRead(std::string_view tail) {
  std::string line;
  // For an empty tail or one of blanks this is npos, which ends the loop at once and leaves line
  // empty; "  /s=0" starts at 2 and gives "/S=0".
  std::size_t i = tail.find_first_not_of(' ');
  for (; i < tail.size() && tail[i] != '\r' && tail[i] != '\0'; ++i) {
    const char c = tail[i];
    line += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return line;
}

// Rows 1 to 24 of "░" in cGreen with the frame on top, as menus, banner and closing screen have.
void DrawShadedBackground(int frameFore) {
  ShellState& s = Shell();
  Color(s.cGreen, s.cBlack);
  FillRows(1, 24, Glyph("░"));
  Color(frameFore, s.cBlack);
  DrawCenteredBox(1, 24, 80);
}

void DrawMainMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  CloseAllFiles();
  screen.SetViewport(1, 25);
  Color(s.cBright + s.cBrown, s.cBlack);
  screen.Clear();
  DrawShadedBackground(s.cBright + s.cBrown);
  PrintAt(1, 34, " Version 6.1 ");
  const bool mono = s.cCyan == 0;
  DrawMenuTitle(57, "        MAIN MENU :     <QUAR-VELO>      TOOLS         ",
                mono ? s.cBrightWhite : s.cBright + s.cBrown, mono ? s.cBlack : s.cRed);
  Color(s.cBrightWhite, s.cBlue);
  PrintLabels(kMainMenu, '1', '4', 10);
  Color(s.cBrightWhite, s.cMagenta == 7 ? s.cBlack : s.cMagenta);
  PrintLabels(kMainMenu, '7', '8', 10);
  Blanks(19, 10, 57);
  PrintAt(19, 31, "QUIT <QUAR-VELO>");
  Color(s.cBrightWhite, s.cBlack);
  Blanks(22, 10, 50);
  PrintAt(22, 49, " Choice ( 1 - 9 ) ");
  FinishMenuScreen(kMainMenu, 69);
}

// Draws the menu and runs choices until one ends the program.
[[noreturn]] void RunMenuLoop() {
  for (;;) {
    // Set on each pass, so that a mode left by one operation does not reach the next.
    Shell().callMode = CallMode::kIdle;
    ProtectSource("");
    DrawMainMenu();
    const char choice = ReadMenuChoice(1);
    if (const Operation action = ActionFor(kMainMenu, choice)) action();
  }
}

void QuitUnlessCancelled() {
  RisingTone();
  if (ClosingScreen() == CallMode::kIdle) Terminate();
}

// Runs body; Esc and run-time errors (the error shown and acknowledged first) give the entry
// point to continue at. Memory exhaustion is the run-time error "OUT of MEMORY".
template <typename Body>
Entry RunGuarded(Body body, Entry normal) {
  // The number is carried out of the handlers because an Esc thrown by ErrorHandler inside one of
  // them would not be caught by the EscTrap handler beside it; the second try catches it.
  int code = 0;
  try {
    body();
    return normal;
  } catch (const EscTrap&) {
    return Entry::kAfterEsc;
  } catch (const RuntimeError& error) {
    code = error.code();
  } catch (const std::bad_alloc&) {
    code = kErrOutOfMemory;
  }
  try {
    ErrorHandler(code);
  } catch (const EscTrap&) {
    // Esc at the error's key wait is that key.
  }
  return Entry::kAfterError;
}

void EnterMainMenu(Entry entry) {
  ShellState& s = Shell();
  if (entry == Entry::kAfterError) {
    SetPalette(0);
    s.sourceName.clear();
    s.copyName.clear();
    s.wordListName.clear();
    s.lastSourceName.clear();
  }
  s.callMode = CallMode::kIdle;
  Color(s.cWhite, s.cBlack);
  TheScreen().Clear();
  RunMenuLoop();
}

// RunMenuLoop has no end, so EnterMainMenu leaves only by an exception and the normal value passed
// here is never returned. Esc or an error starts the menu again with the new entry; ProgramExit
// passes through and ends the loop.
[[noreturn]] void RunMainMenu(Entry entry) {
  for (;;) entry = RunGuarded([entry] { EnterMainMenu(entry); }, entry);
}

}  // namespace

void ShowBanner() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBright + s.cRed, s.cBlack);
  screen.Clear();
  DrawShadedBackground(s.cBright + s.cRed);
  Color(s.cBrightWhite, s.cBlue);
  for (int row = 9; row <= 13; ++row) Blanks(row, 15, 50);
  PrintAt(10, 35, "<QUAR-VELO>");
  PrintAt(11, 18, "The SWISS ARMY KNIFE for FILE MANIPULATIONS");
  PrintAt(12, 34, "Version 6.1 E");
  Color(s.cBright + s.cBrown, s.cBlack);
  HideCursor();
  PrintAt(21, 30, "Continue with any Key");
}

CallMode ClosingScreen() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  Color(s.cGreen, s.cBlack);
  FillRows(1, 24, Glyph("░"));
  Color(s.cBright + s.cBrown, s.cBlack);
  HideCursor();
  PrintAt(4, 34, "<QUAR-VELO>");
  screen.Locate(6, 12);
  screen.PrintLine("\"SWISS ARMY KNIFE for (ASCII TEXT) FILE MANIPULATIONS\"");
  if (s.errorCount == 0 && !s.sourceName.empty()) {
    // The 26 are the fixed signs around the name, 6 in "FILE >" and 20 in "< has been processed";
    // IN.TXT makes a line of 32.
    const int col = CenteredColumn(s.sourceName.size() + 26, 2);
    PrintAt(10, col, "FILE >");
    Color(s.cBlack, s.cWhite);
    screen.Print(s.sourceName);
    Color(s.cBright + s.cBrown, s.cBlack);
    screen.Print("< has been processed");
  }
  FallingTone();
  Color(s.cGreen == 0 ? s.cBrightWhite : s.cBright + s.cGreen, screen.Back());
  PrintAt(12, 16, "The AUTHOR hopes that YOUR WORK has been SUCCESSFUL");
  RisingTone();
  Color(s.cRed == 7 ? s.cBrightWhite : s.cBright + s.cRed, s.cBlack);
  PrintAt(18, 27, "Thank you for using <QUAR-VELO>");
  Color(s.cBright + s.cRed, s.cBlack);
  DrawCenteredBox(1, 24, 80);
  Color(s.cWhite, s.cBlack);
  PrintAt(22, 33, "[>Q< to CANCEL]");
  Color(s.cBrightWhite, s.cBlue);
  PrintAt(25, 25, "ANY other KEY to QUIT <QUAR-VELO>");
  const Key key = ReadKey();
  // An extended key does not cancel even when its code equals that of Q; q and Q both do.
  const bool cancelled = !key.extended && UpperChar(static_cast<char>(key.code)) == 'Q';
  return cancelled ? CallMode::kQuitCancelled : CallMode::kIdle;
}

// Throws instead of calling exit, so that destructors run on the way and main can leave the
// terminal and write the screen dumps. The last screen is drawn before the throw because the dumps
// show it.
void Terminate() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  CloseAllFiles();
  DrawCenteredBox(3, 22, 72);
  Color(s.cGreen, s.cBlack);
  PrintAt(21, 6, std::string(70, Glyph("░")));
  Color(7, 0);
  HideCursor();
  Blanks(25, 1, 80);
  screen.Locate(25, 1);
  throw ProgramExit{0};
}

void RunProgram(const StartOptions& options) {
  ShellState& s = Shell();
  s = ShellState{};
  // Comes after the reset, which would overwrite it, and before the first SetPalette.
  if (options.monochrome) s.colorMode = 0;
  TheScreen().SetViewport(1, 25);
  SetPalette(0);
  s.commandLine = CommandLineAsRead(options.commandLine);
  // A start without Esc enters the menu as after an error, so names that a returned ListReplace
  // left behind are cleared.
  const Entry entry = RunGuarded(
      [&s] {
        if (!s.commandLine.empty()) {
          ListReplace();  // the command-line mode; a batch run ends the program there
          // A count above 0 keeps ClosingScreen from reporting the source as processed.
          s.errorCount = 1;
        }
        ShowBanner();
        WaitKey();
      },
      Entry::kAfterError);
  RunMainMenu(entry);
}

}  // namespace qv
