/*
 * Shows the records of the counting file on screen: first a header with the record total and the
 * options of the run, then a scrolling list of words with their counts. BrowseWordCounts opens the
 * file and hands the total to both screens; the list is entered only when the user does not quit
 * on the header. The list loop draws the window, waits for a key and lets MoveBrowseWindow shift
 * the window, which is clamped again before the next drawing.
 */
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "word_lists/word_browser.h"
#include "word_lists/word_statistics.h"

namespace qv {
namespace {

// The monochrome table has cRed 7: there the red screens are bright white on black.
void RedScreenColours() {
  ShellState& s = Shell();
  if (s.cRed == 7) {
    Color(s.cBrightWhite, s.cBlack);
  } else {
    Color(s.cBright + s.cBrown, s.cRed);
  }
}

// The header screen; false when the user quits on it.
bool ShowHeader(std::int64_t n, const BrowseOptions& options) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  const std::string count = " " + std::to_string(n);
  PrintAt(3, CenteredColumn(count.size() + 47, 2),
          "In FILE <" + std::string(kCountFileName) + "> total NUMBER of WORDS is" + count);
  std::string minimal = "Minimal Length of Words";
  if (!options.selection.empty()) minimal += " with <" + options.selection + ">";
  minimal += " is " + options.minLength;
  PrintAt(4, CenteredColumn(minimal.size(), 2), minimal);
  if (options.keepCase == 0) {
    PrintAt(5, 29, "MATCHING Upper/lower CASE");
  } else {
    PrintAt(5, 26, "No Matching of UPPER/lower CASE");
  }
  PrintAt(14, 11, "WORDS are Counted  ****  Number of EQUAL WORDS in BRACKETS");
  DrawCenteredBox(1, 24, 80);
  DrawFrameDivider(7);
  DrawFrameDivider(20);
  HideCursor();
  PrintAt(22, 35, ">Q< to QUIT");
  PressAnyKey("PUSH any KEY");
  RedScreenColours();
  const Key key = ReadKey();
  // The code of an extended key is a scan code, so it is not compared with a letter: every key but
  // a plain Q or q goes on to the list.
  if (key.extended || UpperChar(static_cast<char>(key.code)) != 'Q') return true;
  PrintAt(22, 2, "  ****************************  Program CANCELLED  ************************* ");
  FallingTone();
  for (int row = 19; row <= 25; ++row) Blanks(row, 1, 80);
  DrawCenteredBox(1, 19, 80);
  HideCursor();
  screen.Locate(20, 1);
  return false;
}

// Clamping first keeps each r within 1 to n, the numbers of the records in the file. A full window
// of 18 records fills rows 3 to 20; with n = 5 the loop ends after row 7.
void ShowWindow(RecordFile& records, BrowseWindow& window, std::int64_t n) {
  ShellState& s = Shell();
  ClampBrowseWindow(window, n);
  Color(s.cBright + s.cGreen, s.cBlack);
  int row = 3;
  for (std::int64_t r = window.top; r <= window.bottom; ++r, ++row) {
    const WordCountRecord record = DecodeCountRecord(records.Read(static_cast<std::uint64_t>(r)));
    PrintAt(row, 39, " " + record.word);
    PrintAt(row, 11, "     # " + ListForm(r) + "       ");
    // The count drawn before is wiped first, so that a shorter one leaves no digits of it behind.
    Blanks(row, 25, 10);
    PrintAt(row, 25, "(" + ListForm(record.count) + ")");
  }
  Color(s.cBlack, s.cWhite);
  PrintAt(22, 1,
          " ****** PGUP *** PGDOWN *** HOME *** END *** UP/DOWN *** <SPACE> to QUIT ****** ");
}

void PlayTone(BrowseTone tone) {
  if (tone == BrowseTone::kRising) RisingTone();
  if (tone == BrowseTone::kFalling) FallingTone();
}

void ShowCancelled() {
  ShellState& s = Shell();
  Color(s.cBlue, s.cWhite);
  Blanks(22, 1, 80);
  Color(s.cWhite, s.cBlue);
  Blanks(23, 1, 80);
  Color(s.cBlue, s.cWhite);
  PrintAt(22, 31, " Procedure cancelled ");
  Color(s.cWhite, s.cBlue);
  HideCursor();
  Blanks(23, 1, 80);
  // The same monochrome test as in RedScreenColours, but with plain white instead of bright brown
  // on red.
  if (s.cRed == 7) {
    Color(s.cBrightWhite, s.cBlack);
  } else {
    Color(s.cWhite, s.cRed);
  }
  Blanks(24, 1, 80);
  PressAnyKey("*");
}

void BrowseList(RecordFile& records, std::int64_t n) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  const std::string title = "SORTED WORD LIST of <" + s.sourceName + ">";
  PrintCentered(1, title);
  DrawCenteredBox(2, 21, 64);
  BrowseWindow window;
  for (;;) {
    ShowWindow(records, window, n);
    const Key key = ReadKey();
    if (!key.extended) {
      if (key.code == ' ' || UpperChar(static_cast<char>(key.code)) == 'Q') break;
      continue;
    }
    // Row 23 is wiped on every extended key, so that an earlier message does not stay when this
    // step has none.
    screen.SetBack(s.cRed);
    Blanks(23, 1, 80);
    Color(s.cRed, s.cWhite);
    const BrowseStep step = MoveBrowseWindow(window, n, key.code);
    if (!step.message.empty()) PrintAt(23, 1, step.message);
    PlayTone(step.tone);
  }
  FallingTone();
  ShowCancelled();
}

}  // namespace

void BrowseWordCounts(const BrowseOptions& options) {
  CloseAllFiles();
  RecordFile records(kCountFileName, kCountRecordLength);
  const auto n = static_cast<std::int64_t>(records.Count());
  if (ShowHeader(n, options)) BrowseList(records, n);
  RisingTone();
  CloseAllFiles();
}

}  // namespace qv
