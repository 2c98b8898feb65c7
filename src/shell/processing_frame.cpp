/*
 * Carries an operation from the file dialogs to its result lines. RunFileDialogs supplies the
 * status row, ShowHandling or LineStatus writes progress there, and ShowResult blanks that row and
 * ends the run; a status row of 0 means that the cancel ending has already run. The counters
 * redraw as few cells as they can, relying on the screen's version and colours to tell whether
 * their last text still stands.
 */
#include "shell/processing_frame.h"

#include <algorithm>
#include <charconv>

#include "platform/console.h"
#include "platform/streams.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {

void CancelOperation() {
  ShellState& s = Shell();
  s.copyName.clear();
  s.callMode = CallMode::kIdle;
  PressAnyKey(":");
}

FileDialogAnswer AskFileDialogs() {
  ChooseSourceFile();
  if (Shell().sourceName.empty()) return {};
  AskCopyName();
  if (Shell().copyName.empty()) return {};
  // Read before the question, because AskYesNo ends its line and moves the cursor off this row.
  const int statusRow = TheScreen().Row();
  return {.answer = AskYesNo(2), .statusRow = statusRow};
}

int RunFileDialogs() {
  const FileDialogAnswer files = AskFileDialogs();
  // No, quit and the -1 of an empty name all end as a cancel here.
  if (files.answer != 1) {
    CancelOperation();
    return 0;
  }
  return files.statusRow;
}

void BlankRow(int row) {
  Blanks(row, 1, 80);
  TheScreen().Locate(row, 1);
}

void ShowHandling(int statusRow) {
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "FILE <" + Shell().sourceName + "> is handled ...");
}

// sourceName is copied into the text at construction, so it must be set by then; a later change
// does not reach the counter.
LineStatus::LineStatus(int statusRow, std::string label, std::string_view lead)
    : row_(statusRow), counter_(std::string(lead) + Shell().sourceName + label, "  ") {}

void StatusText::Print(int row, int col, std::string_view text) {
  std::size_t from = 0;
  // Text at column 9 may have 72 bytes to end at column 80. A longer one wraps, so it is printed
  // whole rather than from an offset within the row.
  const bool fitsRow = col - 1 + text.size() <= static_cast<std::size_t>(Screen::kCols);
  if (!Disturbed() && row == row_ && col == col_ && fitsRow && !text.empty()) {
    const std::size_t common = std::min(text.size(), shown_.size());
    while (from < common && text[from] == shown_[from]) ++from;
    // The last byte is printed even when nothing changed, so that the cursor (and a pending
    // wrap at column 80) ends where a whole printing leaves it.
    from = std::min(from, text.size() - 1);
  }
  PrintFrom(row, col, text, from);
}

void StatusText::PrintFrom(int row, int col, std::string_view text, std::size_t from) {
  Screen& screen = TheScreen();
  screen.PrintAt(row, col + static_cast<int>(from), text.substr(from));
  // The bytes before `from` are the ones shown already: only the rest is copied.
  if (shown_.size() == text.size()) {
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
              shown_.begin() + static_cast<std::ptrdiff_t>(from));
  } else {
    shown_.assign(text);
  }
  // Place, colours and version are stored after printing, so that this drawing does not count as a
  // disturbance next time.
  row_ = row;
  col_ = col;
  fits_ = col - 1 + text.size() <= static_cast<std::size_t>(Screen::kCols);
  fore_ = screen.Fore();
  back_ = screen.Back();
  version_ = screen.Version();
}

void CounterText::ShowCarried(int row, int col, std::int64_t count, bool blankRow) {
  if (count == count_ + 1 && count_ > 0 && shown_.StillShownAt(row, col)) {
    const std::size_t end = lastDigit_ + 1;
    std::size_t i = end;
    while (text_[i - 1] == '9') text_[--i] = '0';
    if (text_[i - 1] != ' ') {
      ++text_[i - 1];
      count_ = count;
      for (std::size_t at = i - 1; at < end; ++at) shown_.Change(at, text_[at]);
      return;
    }
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  text_.assign(lead_);
  text_.append(count < 0 ? "" : " ");
  text_.append(digits, static_cast<std::size_t>(end - digits));
  lastDigit_ = text_.size() - 1;
  text_.append(trail_);
  count_ = count;
  if (blankRow) Blanks(row, 1, 80);
  shown_.Print(row, col, text_);
}

void LineStatus::Show(std::int64_t count) {
  TheScreen().ShowCursor(false);
  counter_.Show(row_, 9, count);
  CheckEsc();
}

LineProgress LineStatus::Callback() {
  // The callback holds this object's address, so the LineStatus must outlive it.
  return [this](std::int64_t count) { Show(count); };
}

void ShowResult(int statusRow, const ResultTexts& texts) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  BlankRow(statusRow);
  if (!texts.handled.empty()) {
    screen.Locate(screen.Row(), 9);
    screen.PrintLine("FILE <" + s.sourceName + texts.handled);
  }
  if (!texts.created.empty()) {
    screen.Locate(screen.Row(), 9);
    screen.PrintLine("COPY <" + s.copyName + texts.created);
  }
  // Files are closed before the wait, so they are not held open while the user reads the result.
  CloseAllFiles();
  HideCursor();
  PressAnyKey("*");
}

}  // namespace qv
