// Small screen helpers shared by the word-list dialogs.
#pragma once

#include <algorithm>
#include <string_view>

#include "platform/console.h"
#include "shell/screen_routines.h"

namespace qv {

// The column that centres a text of this length on the screen.
inline int CenteredColumn(std::size_t length, int atLeast = 1) {
  return std::max(atLeast, 40 - static_cast<int>(length) / 2);
}

// The question at column col of the current row, answered with AskYesNo(mode); true for yes.
inline bool AskAt(int col, std::string_view question, int mode) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.Print(question);
  return AskYesNo(mode) == 1;
}

// The text at column col of the current row, ending the line.
inline void PrintLineAt(int col, std::string_view text) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.PrintLine(text);
}

}  // namespace qv
