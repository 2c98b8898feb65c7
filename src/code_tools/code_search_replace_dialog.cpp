/*
 * Leads the user through a replacement of byte codes and then runs it over a file. The mode key
 * decides which entry fills the one CodeSearchReplaceOptions object: a table of code pairs, or a
 * search string with its replacement and, for numbering, a start number and a second text. The
 * file dialogs follow and leave their names in the shared shell state; only then are the files
 * opened and passed to RunCodeSearchReplace. Every entry step can end the operation by its return
 * value, so quitting early opens no file here.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code_tools/code_search_replace.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/code_string.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// Enough for one pair per byte value. A search code entered twice uses up a place, but the engine
// obeys only its first pair.
constexpr int kMostPairs = 256;
constexpr int kLastEntryRow = 22;

// Serves as the end signal as well as the range check: a negative number would stop the entry just
// as 256 does.
bool IsCode(int value) { return value >= 0 && value <= 255; }

// The mode key: '1' table, '2' sequence, '3' numbering; '0' to quit.
char ChooseMode() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  for (;;) {
    Color(s.textFore, s.textBack);
    screen.Clear();
    Color(s.cBrightWhite, s.cBlack);
    Blanks(3, 11, 59);
    PrintAt(3, 25, "SEARCH and REPLACE ASCII CODES");
    DrawCenteredBox(2, 4, 60);
    Color(s.textFore, s.textBack);
    PrintAt(8, 10, "REPLACE up to 256 different CODE SIGNS simultaneously .... 1");
    PrintAt(10, 10, "SEARCH + REPLACE up to 99 CONSECUTIVE ASCII CODE SIGNS ... 2");
    PrintAt(12, 10, "ADD NUMERATION where a certain CODE STRING is PRESENT .... 3");
    PrintAt(14, 41, " Choice   [<0>= QUIT] ..... ");
    const Key key = ReadKey();
    // An extended key becomes NUL, which matches no choice, so the menu is drawn again.
    const char choice = key.extended ? '\0' : static_cast<char>(key.code);
    if (choice == '0') return choice;
    if (!key.extended) screen.Print(std::string(1, choice));
    screen.NewLine();
    if (choice == '3') {
      PrintAt(20, 10, "INPUT CODE of MARKER where to PUT NUMBERING!");
      PressAnyKey("*");
    }
    if (choice >= '1' && choice <= '3') return choice;
  }
}

void DrawTableHead() {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.cBright + s.cWhite, s.cBlack);
  FillRows(1, 7, ' ');
  PrintAt(2, 24, "SEARCH + REPLACE ASCII CODE SIGNS");
  Color(s.cRed == 7 ? s.cBrightWhite : s.cBright + s.cRed, s.cBlack);
  PrintAt(4, 18, "REPLACE up to 256 different ASCII CODE SIGNS");
  PrintAt(5, 27, "with any other CODE SIGN.");
  PrintAt(6, 18, "REPLACING with ASCII CODE >0< will DELETE it.");
  PrintAt(7, 24, "INPUT CODE > 255 will STOP INPUT!");
  DrawCenteredBox(1, 8, 78);
  TheScreen().Locate(10, 1);
}

// Below the last entry row the screen scrolls up by one pair.
void MakeRoomForAPair() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // Entry starts at row 10 and a pair takes two rows, so the seventh pair stands at row 22. The
  // eighth would start at row 24: it is the first to scroll, and is entered at row 22 again.
  if (screen.Row() <= kLastEntryRow) return;
  Color(s.textFore, s.textBack);
  screen.Locate(25, 1);
  screen.PrintLine(std::string(80, ' '));
  screen.PrintLine(std::string(80, ' '));
  PrintAt(25, 28, "[INPUT > 255  --->  QUIT]");
  Blanks(kLastEntryRow, 1, 80);
  screen.Locate(kLastEntryRow, 1);
}

// Reads one code of a pair: label at labelCol, the value at valueCol, shown again in the
// colours of the label over width columns.
int ReadPairCode(int labelCol, std::string_view label, int valueCol, int width, int back) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  PrintAt(screen.Row(), labelCol, label);
  const TypedNumber code = ReadNumberAt(valueCol);
  Color(s.textFore, s.textBack);
  // The typed digits are cleared first, since the list form of the value need not cover them all.
  // The row comes from the read itself, so the redraw does not depend on where the cursor was
  // left.
  Blanks(code.row, valueCol, width);
  Color(s.cBrightWhite, back);
  PrintAt(code.row, valueCol, ListForm(code.value));
  screen.NewLine();
  return code.value;
}

// Up to 256 pairs, ended by a code above 255; an unfinished pair is dropped.
// Nothing when the first search code already ends the entry (the operation is quit).
std::optional<std::vector<CodePair>> EnterPairs() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  std::vector<CodePair> pairs;
  for (int k = 1; k <= kMostPairs; ++k) {
    MakeRoomForAPair();
    const int searchBack = s.cMagenta == 7 ? s.cBlack : s.cMagenta;
    Color(s.cBrightWhite, searchBack);
    const int row = screen.Row();
    // The extra blank keeps one-digit and two-digit numbers five columns wide, up to the label at
    // column 10. From 100 on the text is six wide and the label covers its last blank.
    PrintAt(row, 5, " " + std::to_string(k) + ". " + (k < 10 ? " " : ""));
    const int search = ReadPairCode(10, " SEARCH for CODE     (0-255) : ", 42, 35, searchBack);
    if (!IsCode(search)) {
      Color(s.textFore, s.textBack);
      BlankRow(row);
      screen.NewLine();
      // Quitting and ending the list differ only here: nothing returned means quit, while a list,
      // even an empty one, goes on to the confirmation.
      if (k == 1) return std::nullopt;
      return pairs;
    }
    const int replaceBack = s.cRed == 7 ? s.cBlack : s.cRed;
    Color(s.cBrightWhite, replaceBack);
    const int replacement = ReadPairCode(15, " REPLACE by CODE (0-255) : ", 48, 32, replaceBack);
    // The search code of this pair is already on the screen but not in the list, so both rows are
    // wiped to show only pairs that count. If this is the first pair, the list returned is empty.
    if (!IsCode(replacement)) {
      Color(s.textFore, s.textBack);
      Blanks(row, 1, 80);
      BlankRow(row + 1);
      return pairs;
    }
    pairs.push_back({search, replacement});
  }
  return pairs;
}

// The table, or false when the entry was quit.
bool EnterTable(CodeSearchReplaceOptions& options) {
  ShellState& s = Shell();
  for (;;) {
    DrawTableHead();
    std::optional<std::vector<CodePair>> pairs = EnterPairs();
    if (!pairs) {
      FallingTone();
      return false;
    }
    options.pairs = std::move(*pairs);
    Color(s.warnFore, s.warnBack);
    Blanks(25, 1, 80);
    PrintAt(25, 40, "[>Q< to QUIT] ");
    // Printed after the hint to its right, so that the cursor ends up behind the question.
    PrintAt(25, 15, " INPUT alright ? ");
    const int answer = AskYesNo(2);
    // Answer 0 starts over with a fresh list, and nothing entered before is kept. Answer 1 accepts
    // the list unless it is empty, which happens when the first pair was broken off at its
    // replacement code; other answers quit.
    if (answer != 0) return answer == 1 && !options.pairs.empty();
  }
}

void AskStartNumber(CodeSearchReplaceOptions& o) {
  Screen& screen = TheScreen();
  screen.NewLine();
  screen.NewLine();
  screen.Locate(screen.Row(), 6);
  // Only the start is held to 32 bits. The engine counts in 64 bits, so a start of 2147483647 is
  // followed by 2147483648.
  o.nextNumber = ToInt32(ReadDigits("ENTER NUMBER to start NUMBERING with: "));
  screen.NewLine();
  PrintLineAt(6, "In PLACE of the SEARCH CODE FOUND");
  if (!o.replacement.empty()) {
    PrintLineAt(42,
                "after" + ListForm(static_cast<long long>(o.replacement.size())) + "CODE SIGNS");
  }
  PrintLineAt(30, "NUMBERING starting with >" + ListForm(o.nextNumber) + "<");
  if (!o.after.empty()) {
    PrintLineAt(42, "and" + ListForm(static_cast<long long>(o.after.size())) + "CODE SIGNS");
  }
  PrintLineAt(42, "will be placed.");
  PressAnyKey("*");
}

// S, R and for numbering A and N; false after an empty search string.
bool EnterSequence(CodeSearchReplaceOptions& o) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  o.search = AskCodeStringUnder(s.cMagenta, "ASCII CODE of SEARCH STRING:");
  // Refused here because the engine requires a search string in sequence mode; given an empty one
  // it would only copy the source unchanged.
  if (o.search.empty()) {
    screen.NewLine();
    PrintLineAt(26, "NO EMPTY SEARCH STRING allowed!");
    PressAnyKey(":");
    return false;
  }
  o.replacement = AskCodeStringUnder(
      s.cCyan, o.numbering ? "INPUT Text [CODE] at SITE before NUMBERING (± SEARCH CODE):"_cp
                           : "INPUT STRING to REPLACE the SEARCH STRING:");
  // The marker itself is replaced, so it survives only if typed again in one of the two texts.
  // With search *, texts [ and ] and start 7, a*b*c becomes a[7]b[8]c.
  if (o.numbering) {
    o.after = AskCodeStringUnder(s.cCyan,
                                 "INPUT Text [CODE] at SITE after NUMBERING (± SEARCH CODE):"_cp);
    // No warning about deletion is needed on this path: even with both texts empty, the number
    // takes the marker's place.
    AskStartNumber(o);
  } else if (o.replacement.empty()) {
    screen.NewLine();
    PrintLineAt(6, "If SEARCH CODE is FOUND it will be deleted (CODE to REPLACE missing)!");
    screen.NewLine();
    PressAnyKey("*");
  }
  return true;
}

// The options from the menu on, or false when the operation ends before the files.
bool ChooseOptions(CodeSearchReplaceOptions& options) {
  const char mode = ChooseMode();
  if (mode == '0') return false;
  if (mode == '1') {
    if (EnterTable(options)) return true;
    // EnterTable returns false without waiting for a key, so the wait is made here; EnterSequence
    // has already made its own.
    PressAnyKey(":");
    return false;
  }
  // The default is table mode, which would ignore the strings and, with no pairs, copy the source
  // unchanged.
  options.table = false;
  options.numbering = mode == '3';
  return EnterSequence(options);
}

// The file dialogs; the status row, or 0 when they were left.
int ChooseFiles() {
  ChooseSourceFile();
  if (Shell().sourceName.empty()) return 0;
  AskCopyName();
  if (Shell().copyName.empty()) return 0;
  // Taken before the question, which may move the cursor. Screen rows count from 1, which leaves 0
  // free to mean that the dialogs were left.
  const int statusRow = TheScreen().Row();
  if (AskYesNo(2) == 1) return statusRow;
  PressAnyKey(":");
  return 0;
}

void ShowHits(int statusRow, std::int64_t hits) {
  Screen& screen = TheScreen();
  BlankRow(statusRow);
  HideCursor();
  PrintLineAt(9, "COPY <" + Shell().copyName + "> CREATED!");
  screen.NewLine();
  PrintLineAt(9, "Number of HITS: " + ListForm(hits));
  CloseAllFiles();
  PressAnyKey("*");
}

}  // namespace

void CodeSearchReplace() {
  CodeSearchReplaceOptions options;
  if (!ChooseOptions(options)) return;
  const int statusRow = ChooseFiles();
  if (statusRow == 0) return;
  ShowHandling(statusRow);
  ShellState& s = Shell();
  // Both buffers have the size of the engine's chunks, so whole chunks can bypass them.
  auto source = OpenInput(s.sourceName, kCodeReplaceBufferSize);
  auto copy = OpenOutput(s.copyName, kCodeReplaceBufferSize);
  LineStatus status(statusRow);
  const CodeSearchReplaceResult result =
      RunCodeSearchReplace(options, *source, *copy, status.Callback());
  // Closed before the report, so that the copy is announced as created only once closing it has
  // succeeded.
  copy->Close();
  ShowHits(statusRow, result.hits);
}

}  // namespace qv
