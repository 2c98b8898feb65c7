// The common frame of an operation run: the file dialogs with the final confirmation, the
// cancel ending, the "is handled" line, the per-line status row and the result lines. Every
// operation calls these instead of repeating the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Steps 2 to 4: ChooseSourceFile, AskCopyName and "(Yes/No) ?" with mode 2 on the status row.
// Returns the status row, or 0 after the cancel ending (CancelOperation) has run.
int RunFileDialogs();

// The cancel ending: copyName emptied, callMode 0, "Process CANCELLED *** Push Key ", a key.
void CancelOperation();

// Blanks the status row and prints "FILE <sourceName> is handled ..." at column 9.
void ShowHandling(int statusRow);

// The per-line status: lead ("FILE <"), sourceName, label, the count in list form and " " at
// column 9 of the status row, cursor hidden; then the Esc check.
class LineStatus {
 public:
  explicit LineStatus(int statusRow, std::string label = ">  :  LINE #",
                      std::string_view lead = "FILE <");
  void Show(std::int64_t count);
  // A progress callback for engines.
  std::function<void(std::int64_t)> Callback();

 private:
  int row_;
  std::string prefix_;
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
