/*
 * Runs the brackets check as a screen dialog. CheckBrackets draws the heading, asks for an
 * optional extra pair and the source file, then lets RunCheckBrackets work through the lines while
 * a callback redraws the count and the history of signs. At a faulty sign the callback first shows
 * the line with the fault highlighted and puts the history below it. ShowEnd adds the closing
 * message and, if the check passed, the signs still open. The fixed screen rows depend on the
 * history limit of BracketChecker.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/check_brackets.h"
#include "text_cleanup/text_lines.h"

namespace qv {
namespace {

constexpr int kLeft = 5;    // the check's rows start here
constexpr int kWidth = 70;  // and are this wide
constexpr int kCheckRow = 10;
constexpr int kErrorRow = 9;
// Four rows keep the error picture within row 22: the faulty line takes rows 11 to 14 at most, and
// a history of 490 signs then fills rows 16 to 22.
constexpr int kMostErrorRows = 4;  // rows of the faulty line shown; the history follows them
// Without an error the longest history ends at row 17, so the heading here and the three rows
// below it overwrite nothing.
constexpr int kOpenRow = 19;       // the signs left open at the end
constexpr int kMostOpenShown = 3;

void BlankWidth(int row) { Blanks(row, kLeft, kWidth); }

void DrawHead() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  Color(s.cWhite, s.cBlack);
  constexpr std::string_view kPairs[] = {"()", "[]", "{}", "()", "{}", "[]", "()"};
  for (int row = 1; row <= 7; ++row) {
    const std::string_view pair = kPairs[row - 1];
    PrintAt(row, 1, std::string(40, pair[0]) + std::string(40, pair[1]));
  }
  Color(s.cBrightWhite, s.cBlue);
  DrawCenteredBox(1, 7, 80);
  PrintAt(4, 32, "     BRACHETS      ");
  DrawCenteredBox(3, 5, 20);
  Color(s.textFore, s.textBack);
  PrintAt(9, 20, "BRACKETS are CHECKED in any ASCII FILE");
  PrintAt(10, 30, "for LOGICAL SEQUENCE");
  PrintAt(11, 27, "and CLOSING BRACKETS ([{}]).");
}

int ReadSign(int row, std::string_view label) {
  PrintAt(row, 13, label);
  const Key key = ReadKey();
  // An extended key counts as code 0, which the range check in AskExtraPair turns down.
  const int code = key.extended ? 0 : key.code;
  TheScreen().PrintLine(std::string(1, static_cast<char>(code)));
  return code;
}

// The further pair when asked for: nothing without one, false to return at once.
bool AskExtraPair(CheckBracketsOptions& o) {
  PrintAt(14, 5, "Also CHECK further TYPS of BRACKETS, e.g. \"<\" + \">\"");
  if (AskYesNo(0) != 1) return true;
  Screen& screen = TheScreen();
  for (;;) {
    // The loop comes back here after an invalid sign or a "no", so the rows of the earlier round
    // are cleared first.
    for (int row = 17; row <= 22; ++row) BlankRow(row);
    const int start = ReadSign(17, "Additional STARTING SIGN    :    ");
    const int close = ReadSign(18, "Additional CLOSING SIGN     :    ");
    screen.NewLine();
    const auto valid = [](int code) { return code >= 33 && code <= 254; };
    // Equal signs are refused because CheckLine tests for the starting sign first: the closing
    // sign would only ever open another level.
    if (valid(start) && valid(close) && start != close) {
      const int answer = AskAt(33, "ALRIGHT  [>Q< to QUIT]", 2);
      if (answer == 2) return false;
      if (answer == 1) {
        o.extraPair = true;
        o.startSign = static_cast<char>(start);
        o.closeSign = static_cast<char>(close);
        return true;
      }
      continue;
    }
    screen.Locate(screen.Row(), 10);
    screen.Print("Enter a VALID SIGN! *** Continue with any KEY  [>Q< to QUIT] ");
    const Key key = ReadKey();
    if (!key.extended && UpperChar(static_cast<char>(key.code)) == 'Q') return false;
  }
}

// The faulty line in rows of 70 from row `row` on, the faulty sign highlighted; a long line
// shows only the rows up to the one with the fault. Returns the row after the last one shown.
int ShowFaultyLine(std::string_view line, std::int64_t position, int row) {
  ShellState& s = Shell();
  const std::size_t fault = static_cast<std::size_t>(position - 1);
  const std::size_t faultPiece = fault / kWidth;
  const std::size_t pieces = (line.size() + kWidth - 1) / kWidth;
  // The window ends at the piece with the fault once that is the fifth or a later one. Position
  // 400 gives fault 399 and faultPiece 5, so pieces 2 to 5 are shown and the sign stands at column
  // 5 + 49 = 54. For a fault in the first four pieces the line is shown from its start, and rows
  // after the fault may appear too.
  const std::size_t first = faultPiece >= kMostErrorRows ? faultPiece - kMostErrorRows + 1 : 0;
  const std::size_t last = std::min(pieces, first + kMostErrorRows);
  for (std::size_t piece = first; piece < last; ++piece, ++row) {
    const std::string_view text = line.substr(piece * kWidth, kWidth);
    Color(s.cBright + s.cMagenta, s.cBlack);
    PrintAt(row, kLeft, text);
    if (piece == faultPiece) {
      Color(s.cBright + s.cBrown, s.cBlack);
      PrintAt(row, kLeft + static_cast<int>(fault % kWidth), line.substr(fault, 1));
    }
  }
  return row;
}

// The error heading and the faulty line; returns the row after them.
int ShowError(const BracketChecker& checker, std::string_view line) {
  ShellState& s = Shell();
  Color(TheScreen().Fore(), s.cWhite);
  // These rows still hold the count and the history drawn for earlier lines.
  for (int row = 8; row <= 22; ++row) BlankWidth(row);
  Color(s.warnFore, s.warnBack);
  BlankWidth(kErrorRow);
  HideCursor();
  const SignPlace& error = checker.Error();
  PrintAt(kErrorRow, 13,
          "ERROR found in LINE #" + ListForm(error.line) + "at POSITION" +
              ListForm(error.position) + ":");
  return ShowFaultyLine(line, error.position, kErrorRow + 2);
}

// The history below row; the line naming it only while no error has been found.
void ShowHistory(const BracketChecker& checker, int row, bool error) {
  ShellState& s = Shell();
  Color(s.cBlack, s.cWhite);
  // Rows further down need no blanking here: between two cuts the history only grows, so the new
  // text covers the old.
  BlankWidth(row);
  BlankWidth(row + 1);
  const std::string& history = checker.History();
  if (!history.empty()) {
    if (!error) PrintAt(row, 22, " NO Error Found in BRACKETS:");
    Color(s.cBright + s.cRed, s.cBlack);
    for (std::size_t at = 0; at < history.size(); at += kWidth) {
      PrintAt(++row, kLeft, std::string_view(history).substr(at, kWidth));
    }
  }
  PrintAt(8, 21, " NUMBER of BRACKETS found:" + ListForm(checker.Found()));
}

// The signs still open at the end of the file, outermost first.
void ShowOpenSigns(const BracketChecker& checker) {
  ShellState& s = Shell();
  const std::vector<SignPlace>& open = checker.Open();
  Color(s.warnFore, s.warnBack);
  BlankWidth(kOpenRow);
  PrintAt(kOpenRow, 13,
          "NOT CLOSED at END of FILE:" + ListForm(static_cast<long long>(open.size())) + "SIGN(S)");
  Color(s.cBright + s.cBrown, s.cBlack);
  const std::size_t shown = std::min<std::size_t>(open.size(), kMostOpenShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const SignPlace& place = open[i];
    std::string text = "<" + std::string(1, place.sign) + "> in LINE #" + ListForm(place.line) +
                       "at POSITION" + ListForm(place.position);
    // The last row shown also tells how many are left out: with 5 signs open, the third row ends
    // with "and 2 more".
    if (i + 1 == shown && open.size() > shown) {
      text += "  and" + ListForm(static_cast<long long>(open.size() - shown)) + "more";
    }
    BlankWidth(kOpenRow + 1 + static_cast<int>(i));
    PrintAt(kOpenRow + 1 + static_cast<int>(i), 13, text);
  }
  FallingTone();
}

void ShowEnd(const BracketChecker& checker, bool passed) {
  ShellState& s = Shell();
  // Column 41 is where "found:" begins in the count line of ShowHistory, so the line now reads
  // "NUMBER of BRACKETS TESTED :" and the number.
  PrintAt(8, 41, "TESTED :" + ListForm(checker.Found()));
  Color(s.textFore, s.textBack);
  Blanks(4, 3, 76);
  HideCursor();
  // The 13 counts the fixed characters around the name: 2 before it and 11 after it.
  PrintAt(4, CenteredColumn(s.sourceName.size() + 13), " <" + s.sourceName + "> CHECKED! ");
  if (passed && checker.Found() == 0) {
    Color(TheScreen().Fore(), s.cWhite);
    Blanks(8, 3, 76);
    Color(s.warnFore, s.warnBack);
    PrintAt(8, 25, " NO BRACKETS in this FILE ! ");
  }
  // After an error the file was not read to its end, so the signs still open say nothing about it,
  // and the history may occupy these rows.
  if (passed && !checker.Open().empty()) ShowOpenSigns(checker);
}

}  // namespace

void CheckBrackets() {
  DrawHead();
  CheckBracketsOptions options;
  if (!AskExtraPair(options)) return;
  ChooseSourceFile();
  const ShellState& s = Shell();
  // No source name means there is nothing to check, so the dialog ends before a file is opened.
  if (s.sourceName.empty()) return;
  const auto source = OpenInput(s.sourceName, kCleanupChunk);
  BracketChecker checker(options);
  // Empty until the first drawing, so the first line is drawn even when it holds no sign and the
  // count is 0.
  std::optional<std::int64_t> drawnFound;
  const bool passed =
      RunCheckBrackets(checker, *source, [&](const BracketChecker& c, const BracketLine& line) {
        TheScreen().Locate(kCheckRow, 1);
        if (line.historyCut) {
          // A cut leaves 351 to 490 signs, which overwrite rows 11 to 15 in full. The rows after
          // them may now be shorter than before and would keep old signs.
          for (int row = 15; row <= 22; ++row) BlankWidth(row);
          TheScreen().Locate(kCheckRow, 1);
        }
        // The rows show the history and the count: a line that changed neither needs no drawing.
        if (line.error || line.historyCut || drawnFound != c.Found()) {
          const int row = line.error ? ShowError(c, line.text) : kCheckRow;
          ShowHistory(c, row, line.error);
          drawnFound = c.Found();
        }
        // Comes last, so the screen already shows the state after this line when Esc ends the run.
        CheckEsc();
      });
  ShowEnd(checker, passed);
  CloseAllFiles();
  PressAnyKey("*");
}

}  // namespace qv
