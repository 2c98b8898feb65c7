// The program's spine: start-up, the banner, the main menu with its three re-entry points (after
// an error, after Esc, redraw), the closing screen and the end of the program.
#pragma once

#include <string>

#include "shell/shell_state.h"

namespace qv {

struct StartOptions {
  std::string commandLine;
  bool monochrome = false;  // start as "/C=0" does
};

// Runs the program from start-up to its end. Ends by throwing ProgramExit.
[[noreturn]] void RunProgram(const StartOptions& options);

void ShowBanner();
// kQuitCancelled when the user cancels quitting with "Q", else kIdle.
CallMode ClosingScreen();
[[noreturn]] void Terminate();

}  // namespace qv
