/*
 * Collects the limits and the file names, then runs the copy with a status line. The options come
 * back as a value and the names through the shared shell state. A missing option set or a status
 * row of 0 ends the dialog before any file is opened.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/limit_consecutive.h"
#include "text_cleanup/text_lines.h"

namespace qv {
namespace {

// Moves to column col of the current row.
void At(int col) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
}

bool AskNo(std::string_view question, int col) { return AskAt(col, question, 0) == 1; }

// The options, or nothing when the sign code is out of range.
std::optional<LimitConsecutiveOptions> AskOptions() {
  Screen& screen = TheScreen();
  screen.PrintLine("  PROCEDURE will LIMIT NUMBER of CONSECUTIVE CHARACTERS in ANY (binary) FILE");
  screen.NewLine();
  LimitConsecutiveOptions o;
  At(5);
  // Clamped at once, since the next prompts show the number: 0 becomes 1 and 500 becomes 99.
  o.limit =
      std::clamp(ReadNumber("ENTER upper LIMIT for CONSECUTIVE CHARACTER(s)   [1-99] : "), 1, 99);
  o.allCharacters = AskNo("Limit ALL CHARACTERS to" + ListForm(o.limit), 6);
  // Sign and mark matter only when one sign is limited; otherwise both keep their default 0.
  if (!o.allCharacters) {
    At(6);
    o.sign = ReadNumber("ASCII CODE for SIGN with LIMIT of >" + ListForm(o.limit) + "< [1-255] : ");
    // A wrong sign code ends the dialog instead of being clamped: 300 taken as 255 would limit a
    // character nobody chose.
    if (o.sign < 1 || o.sign > 255) return std::nullopt;
    At(9);
    o.mark =
        std::clamp(ReadNumber("ASCII CODE for MARK at CUT  [<0> for NO MARK] 1-255 : "), 0, 255);
  }
  screen.NewLine();
  o.singleBlanks = AskNo("SEPARATE all WORDS with 1 SPACE only", 5);
  o.eofToCrLf = AskNo("REPLACE <EOF> with <CR> + <LF>", 5);
  return o;
}

// The file dialogs and the confirmation: the status row, or 0 to return.
int ChooseFiles() {
  // Screen rows count from 1, which leaves 0 free to mean that nothing is to be done. Answer 2
  // returns after a tone, any other refusal after a key press.
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return 0;
  AskCopyName();
  if (s.copyName.empty()) return 0;
  const int statusRow = TheScreen().Row();
  const int answer = AskYesNo(2);
  if (answer == 1) return statusRow;
  if (answer == 2) {
    FallingTone();
  } else {
    PressAnyKey(":");
  }
  return 0;
}

}  // namespace

void LimitConsecutive() {
  const std::optional<LimitConsecutiveOptions> options = AskOptions();
  if (!options) return;
  const int statusRow = ChooseFiles();
  if (statusRow == 0) return;
  ShellState& s = Shell();
  BlankRow(statusRow);
  HideCursor();
  PrintAt(statusRow, 9, "FILE <" + s.sourceName + "> in PROCESS ...");
  const auto source = OpenInput(s.sourceName, kCleanupChunk);
  const auto copy = OpenOutput(s.copyName, kCleanupChunk);
  LineStatus status(statusRow, ">  :  LINE #", "Handle <");
  // The run keeps a reference to the options, so they must live until it returns. It also writes
  // the closing code 26 itself; nothing may be added before the close.
  RunLimitConsecutive(*options, *source, *copy, status.Callback());
  copy->Close();
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "COPY <" + s.copyName + "> created!");
  CloseAllFiles();
  PressAnyKey("*");
}

}  // namespace qv
