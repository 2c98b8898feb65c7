// The common frame of an operation run: the file dialogs with the final confirmation, the
// cancel ending, the "is handled" line, the per-line status row and the result lines. Every
// operation calls these instead of repeating the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/progress.h"
#include "platform/screen.h"

namespace qv {

// Steps 2 to 4: ChooseSourceFile, AskCopyName and "(Yes/No) ?" with mode 2 on the status row.
// Returns the status row, or 0 after the cancel ending (CancelOperation) has run.
int RunFileDialogs();

// Steps 2 to 4 for operations that end a cancelled run in their own way: the answer of
// "(Yes/No) ?" (0 no, 1 yes, 2 quit; -1 when sourceName or copyName came back empty and the
// question was not asked) and the status row.
struct FileDialogAnswer {
  int answer = -1;
  int statusRow = 0;
};
FileDialogAnswer AskFileDialogs();

// The cancel ending: copyName emptied, callMode kIdle, "Process CANCELLED *** Push Key ", a key.
void CancelOperation();

// Blanks the status row and prints "FILE <sourceName> is handled ..." at column 9.
void ShowHandling(int statusRow);

// A text drawn again and again at one place, such as a line counter. When nothing has been
// drawn on the screen since its last drawing and the colours are the same, only the bytes from
// the first difference on are printed: screen and cursor end up as after printing it whole.
class StatusText {
 public:
  void Print(int row, int col, std::string_view text);
  // Whether the screen may have changed since the last Print (true before the first).
  bool Disturbed() const {
    const Screen& screen = TheScreen();
    return screen.Version() != version_ || screen.Fore() != fore_ || screen.Back() != back_ ||
           shown_.empty();
  }
  // Whether the text printed last at (row, col) is still there, within that row, with the cursor
  // after it.
  bool StillShownAt(int row, int col) const {
    return row == row_ && col == col_ && fits_ && !Disturbed();
  }
  // Replaces the byte at index at of the text printed last, when StillShownAt(): only its cell
  // is written, so screen and cursor end up as after printing the new text whole.
  void Change(std::size_t at, char byte) {
    Screen& screen = TheScreen();
    screen.WriteCell(row_, col_ + static_cast<int>(at), static_cast<std::uint8_t>(byte));
    shown_[at] = byte;
    version_ = screen.Version();
  }

 private:
  std::string shown_;
  int row_ = 0;
  int col_ = 0;
  bool fits_ = false;  // the text ended within its row
  int fore_ = -1;
  int back_ = -1;
  std::uint64_t version_ = 0;  // the screen's version right after the last Print

  void PrintFrom(int row, int col, std::string_view text, std::size_t from);
};

// lead, a count in list form (a blank or its minus sign, the digits) and trail, drawn for one
// count after the other; usually only the last digit is drawn.
class CounterText {
 public:
  CounterText(std::string lead, std::string trail)
      : lead_(std::move(lead)), trail_(std::move(trail)) {}
  // With blankRow a drawing of the whole text blanks the row first. Inline, as it runs for every
  // line of files of gigabytes: usually the last digit grows and one cell changes.
  void Show(int row, int col, std::int64_t count, bool blankRow = false) {
    if (count == count_ + 1 && count_ > 0 && shown_.StillShownAt(row, col)) {
      const char digit = text_[lastDigit_];
      if (digit != '9') {
        text_[lastDigit_] = static_cast<char>(digit + 1);
        count_ = count;
        shown_.Change(lastDigit_, static_cast<char>(digit + 1));
        return;
      }
    }
    ShowCarried(row, col, count, blankRow);
  }

 private:
  // Show for a carry into more digits, and for a count that is not the next one.
  void ShowCarried(int row, int col, std::int64_t count, bool blankRow);

  std::string lead_;
  std::string trail_;
  std::string text_;
  std::int64_t count_ = 0;     // the count in text_
  std::size_t lastDigit_ = 0;  // its index in text_
  StatusText shown_;
};

// The per-line status: lead ("FILE <"), sourceName, label, the count in list form and " " at
// column 9 of the status row, cursor hidden; then the Esc check.
class LineStatus {
 public:
  explicit LineStatus(int statusRow, std::string label = ">  :  LINE #",
                      std::string_view lead = "FILE <");
  void Show(std::int64_t count);
  // A progress callback for engines.
  LineProgress Callback();

 private:
  int row_;
  CounterText counter_;
};

struct ResultTexts {
  std::string handled = "> handled!";  // empty: no "FILE <...>" line
  std::string created = "> created!";  // empty: no "COPY <...>" line
};

// The end: blank the status row, "FILE <source> handled!" and "COPY <copy> created!" at column
// 9 with line ends, close all files, hide the cursor, "PRESS any KEY " and a key.
void ShowResult(int statusRow, const ResultTexts& texts = {});

// Blanks a whole row (80 blanks from column 1) in the current colours; cursor to its column 1.
void BlankRow(int row);

}  // namespace qv
