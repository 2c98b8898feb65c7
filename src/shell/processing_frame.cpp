#include "shell/processing_frame.h"

#include <charconv>

#include "platform/console.h"
#include "platform/streams.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {

void CancelOperation() {
  ShellState& s = Shell();
  s.copyName.clear();
  s.callMode = 0;
  PressAnyKey(":");
}

int RunFileDialogs() {
  ChooseSourceFile();
  if (Shell().sourceName.empty()) {
    CancelOperation();
    return 0;
  }
  AskCopyName();
  if (Shell().copyName.empty()) {
    CancelOperation();
    return 0;
  }
  const int statusRow = TheScreen().Row();
  if (AskYesNo(2) != 1) {
    CancelOperation();
    return 0;
  }
  return statusRow;
}

void BlankRow(int row) {
  Blanks(row, 1, 80);
  TheScreen().Locate(row, 1);
}

void ShowHandling(int statusRow) {
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "FILE <" + Shell().sourceName + "> is handled ...");
}

LineStatus::LineStatus(int statusRow, std::string label, std::string_view lead)
    : row_(statusRow), prefix_(std::string(lead) + Shell().sourceName + label) {}

void LineStatus::Show(std::int64_t count) {
  // Called for every line of files of gigabytes: no allocation here.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  Screen& screen = TheScreen();
  screen.ShowCursor(false);
  screen.PrintAt(row_, 9, prefix_);
  screen.Print(count < 0 ? "" : " ");
  screen.Print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  screen.Print("  ");
  CheckEsc();
}

std::function<void(std::int64_t)> LineStatus::Callback() {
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
  CloseAllFiles();
  HideCursor();
  PressAnyKey("*");
}

}  // namespace qv
