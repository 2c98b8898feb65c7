// The shared state of the whole run: the file slots, the colour table and text palette, the
// sound and colour switches, the error count, the command line and the status word of the
// running operation. Reached through Shell().
#pragma once

#include <string>

namespace qv {

// The status word of the running operation and the modes one operation hands another. callMode
// keeps only what outlives a call: kIdle between operations, and kRemoveUnprintablesNext, with
// which the text manipulations ask Menu II to run the removal of unprintable characters. The
// other values travel as parameters and results.
enum class CallMode {
  kIdle = 0,
  kQuitCancelled = 1,  // the closing screen's answer to "Q"
  kRemoveUnprintablesNext = 17,
  kUnprintablesListing = 19,     // the removal writes the listing-mode copy for the file output
  kFlowTextPrePass = 50,         // flow text with its defaults, before the direct replacement
  kQuickListing = 77,            // the viewer passes every line through PrepareViewLine
  kUnprintablesListed = 99,      // the listing-mode copy is written
  kNumberedListing = 101,        // formatted listings: line numbers,
  kNumberedBracedListing = 102,  // line numbers and codes in braces,
  kBracedListing = 103,          // codes in braces
};

struct ShellState {
  int colorMode = 1;
  int textFore = 15;
  int textBack = 1;
  int warnFore = 14;
  int warnBack = 0;
  int soundOn = 1;
  int errorCount = 0;
  CallMode callMode = CallMode::kIdle;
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
