/*
 * Puts up a menu of four letters and carries out the one chosen: a table of character codes on the
 * screen, the same kind of table on the printer, or a count of the byte values in a file. The
 * count takes its source from the shared shell state, where the file dialog leaves the name, and
 * records the result file there as the copy. Each choice runs once and returns to the caller.
 */
#include "code_tools/ascii_code_tools.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kScreenEntriesPerRow = 10;

void DrawCodeMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  screen.ShowCursor(true);
  PrintAt(3, 34, "ASCII - CODES");
  DrawCenteredBox(2, 4, 60);
  PrintAt(7, 15, ">B<  BRING it to SCREEN");
  PrintAt(9, 15, ">D<  DUMP it to PRINTER");
  PrintAt(11, 15, ">C<  COUNT ASCII CODES of FILE");
  PrintAt(13, 15, ">A<  ABORT PROCEDURE");
}

// One of A, B, C and D, echoed; every question is sounded with the falling tone.
char ReadCodeChoice() {
  for (;;) {
    PrintAt(16, 32, "CHOICE (A-D) :  ");
    TheScreen().ShowCursor(true);
    FallingTone();
    const Key key = ReadKey();
    // An extended key is asked again without an echo; a wrong character is echoed first, and the
    // next echo lands on it because the prompt is reprinted at the same place.
    if (key.extended) continue;
    const char choice = UpperChar(static_cast<char>(key.code));
    TheScreen().Print(std::string(1, choice));
    if (choice >= 'A' && choice <= 'D') return choice;
  }
}

void ShowTableOnScreen() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBright + s.cBrown, s.cBlack);
  screen.Clear();
  const bool colour = s.cBrown != 7;
  for (int code = kFirstTableCode; code < 256; ++code) {
    // The remainder plus 1 stays within 1 to 7 and so skips colour 0: code 65 gives 65 % 7 + 1 =
    // 3.
    if (colour) Color(code % 7 + 1, s.cBlack);
    screen.Print(ScreenTableEntry(code));
    // Counting from the first code shown, not from 0, keeps the first row full: the tenth entry
    // gives 10 % 10 = 0 and ends it.
    if ((code - kFirstTableCode + 1) % kScreenEntriesPerRow == 0) screen.NewLine();
  }
  Color(s.cBlack, s.cBlack);
  screen.Print(std::string(17, ' '));
  Color(s.cRed == 7 ? s.cBlack : s.cRed, s.cWhite);
  screen.Print("PUSH any KEY!");
  WaitKey();
}

void PrintTable() {
  PrintAt(21, 32, "Make PRINTER Ready!");
  PressAnyKey("*");
  auto printer = OpenPrinter();
  printer->Write(PrinterTable());
  printer->Close();
  HideCursor();
  BlankRow(21);
  PrintAt(21, 31, "OUTPUT successfull!");
  PressAnyKey("*");
}

// The count file replaces any file of its name, so a source of that name would be destroyed by
// its own count: it is refused before anything is read.
bool RefuseCountFileAsSource(int row) {
  const ShellState& s = Shell();
  if (!SameFile(s.sourceName, kByteCountFileName)) return false;
  HideCursor();
  PrintAt(row, 9, "FILE <" + s.sourceName + "> would be REPLACED by its own COUNT!");
  FallingTone();
  PressAnyKey(":");
  return true;
}

void CountFile() {
  ChooseSourceFile();
  ShellState& s = Shell();
  if (s.sourceName.empty()) return;
  Screen& screen = TheScreen();
  screen.NewLine();
  const int row = screen.Row();
  if (RefuseCountFileAsSource(row)) return;
  screen.ShowCursor(true);
  PrintAt(row, 9, "FILE <" + s.sourceName + "> is handled...");
  ByteCounts counts;
  {
    // The source is closed before the result is opened. An Esc that breaks off the count therefore
    // leaves an earlier count file as it was.
    auto source = OpenInput(s.sourceName);
    counts = CountByteValues(*source, [](std::int64_t) { CheckEsc(); });
    source->CloseNow();
  }
  s.copyName = std::string(kByteCountFileName);
  auto result = OpenOutput(kByteCountFileName);
  WriteByteCount(counts, s.sourceName, *result);
  result->Close();
  Blanks(row, 3, 74);
  PrintAt(row, 27, "RESULT in FILE >COUNT.ASC<");
  PressAnyKey("*");
}

}  // namespace

void AsciiCodeTools() {
  DrawCodeMenu();
  switch (ReadCodeChoice()) {
    case 'B':
      ShowTableOnScreen();
      return;
    case 'D':
      PrintTable();
      return;
    case 'C':
      CountFile();
      return;
    // Only A arrives here, as ReadCodeChoice returns nothing outside A to D.
    default:
      PressAnyKey(":");
  }
}

}  // namespace qv
