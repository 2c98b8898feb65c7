// The shared state of the whole run: the file slots, the colour table and text palette, the
// sound and colour switches, the error count, the command line and the status word of the
// running operation. Reached through Shell().
#pragma once

#include <string>

namespace qv {

struct ShellState {
  int colorMode = 1;
  int textFore = 15;
  int textBack = 1;
  int warnFore = 14;
  int warnBack = 0;
  int soundOn = 1;
  int errorCount = 0;
  int callMode = 0;
  // A batch job from the command line ran and made no copy: the program's exit status says so.
  bool batchFailed = false;

  std::string sourceName;
  std::string copyName;
  std::string wordListName;
  std::string lastSourceName;
  std::string commandLine;

  // Colour table, computed by SetPalette.
  int cWhite = 7;
  int cBlack = 0;
  int cBlue = 1;
  int cGreen = 2;
  int cCyan = 3;
  int cRed = 4;
  int cMagenta = 5;
  int cBrown = 6;
  int cBright = 8;
  int cBrightWhite = 15;
  int cBlink = 16;
};

ShellState& Shell();

// Back to the state of a fresh start (for tests that run the program in-process).
void ResetShell();

}  // namespace qv
