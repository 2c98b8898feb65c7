/*
 * Turns a run-time error code into one message on row 25 and holds the program there until a key
 * is pressed. ErrorHandler counts the error in the shared shell state, closes the files, then
 * takes the text from ErrorMessage, which searches a table and falls back to the bare number. It
 * returns normally, so its caller decides where the program goes on.
 */
#include "shell/error_handler.h"

#include <initializer_list>

#include "platform/console.h"
#include "platform/streams.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

struct ErrorRow {
  std::initializer_list<int> codes;
  const char* message;
};

const ErrorRow kErrorRows[] = {
    {{24, 25}, "PRINTER not ready"},
    {{4, 5, 6, 9}, "ILLEGAL FUNCTION CALL (e.g. number>32000)"},
    {{7, 14, 16}, "OUT of MEMORY"},
    {{27}, "Out of Paper"},
    {{61}, "Disk Full"},
    {{70}, "Permission Denied (Write Protection)"},
    {{53}, "FILE not Found"},
    {{52, 54, 55, 64}, "FILE (Name) ERROR"},
    {{58, 75, 81}, "PATH/FILE ERROR"},
    {{67}, "<FILES> in CONFIG.SYS too small"},
    {{57, 68, 71, 72}, "DRIVE/DISK not Ready"},
    {{76}, "PATH not Found"},
};

}  // namespace

std::string ErrorMessage(int code) {
  // The first row that lists the code wins, so a code belongs in one row; 5, for example, gives
  // the text shared by 4, 5, 6 and 9.
  for (const ErrorRow& row : kErrorRows) {
    for (const int c : row.codes) {
      if (c == code) return row.message;
    }
  }
  return "Program ERROR #" + ListForm(code);
}

void ErrorHandler(int code) {
  ShellState& s = Shell();
  ++s.errorCount;
  try {
    CloseAllFiles();
  } catch (...) {
    // A file that cannot even be flushed any more is closed all the same.
  }
  Screen& screen = TheScreen();
  // An operation may have left a smaller viewport, so the full 25 rows are restored before row 25
  // is written.
  screen.SetViewport(1, 25);
  Color(s.cBright + s.cBrown, s.cBlack);
  Blanks(25, 2, 78);
  screen.Locate(25, 5);
  HideCursor();
  FallingTone();
  screen.Print(ErrorMessage(code));
  screen.Print("! *** Continue with any KEY!");
  WaitKey();
}

}  // namespace qv
