// The terminal front end: shows the virtual screen in a real terminal through curses and reads
// its keys. The only code that touches the terminal; it restores it on every way out.
#pragma once

#include <memory>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"

namespace qv {

// Starts the terminal (raw keys, no echo, keypad, colours) and installs handlers that restore it
// on exit, on a crash (SIGSEGV/SIGABRT/SIGBUS/SIGFPE) and on the termination signals of
// termination.h, through their restore hook. Ctrl-C raises SIGINT; while the terminal is too small
// for the screen, so does q. `replay` keys are delivered first, as if typed, then the session goes
// on interactively. NO_COLOR draws with attributes only. Without a usable terminal (none, or one
// that cannot place the cursor) it says so on standard error and exits with status 2.
std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::vector<Key> replay);

// Restores the terminal; safe to call more than once.
void RestoreTerminal();

// Restores the terminal at the end of a run and prints lastFrame in the terminal's normal screen
// (when the terminal is wide and high enough for it), so that the closing screen or the report
// of a batch job stays readable below the shell's history.
void LeaveTerminal(const Screen& lastFrame);

}  // namespace qv
