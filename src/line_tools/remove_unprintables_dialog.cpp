/*
 * Collects the settings for removing unprintables and runs the removal on the files named in the
 * shell's shared state. In word mode the answers fill an options struct, source and copy are
 * chosen, and after a confirmation the bytes stream from one to the other. Listing mode asks
 * nothing: it takes both names as the shell state holds them, and its caller learns from the
 * returned mode whether the copy was written.
 */
#include <string>

#include "line_tools/byte_scan.h"
#include "line_tools/remove_unprintables.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kListingStatusRow = 24;

// One key decides: 1 to 9 count as typed, any higher code gives 9, and the rest, such as 0 or an
// extended key, keeps 3. The letter a therefore yields 9.
int AskMinimalLength() {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 4);
  screen.Print("Minimal LENGTH of WORDS      (1 - 9) : ");
  const Key key = ReadKey();
  char digit = '3';
  if (!key.extended && key.code > '9') digit = '9';
  if (!key.extended && key.code >= '1' && key.code <= '9') digit = static_cast<char>(key.code);
  screen.PrintLine(std::string(1, digit));
  return digit - '0';
}

RemoveUnprintablesOptions AskWordOptions() {
  Screen& screen = TheScreen();
  PrintAt(10, 4, "*** PROCEDURE to REMOVE all UNPRINTABLE CHARACTERS in ANY (binary) FILE ***");
  screen.NewLine();
  screen.Locate(screen.Row(), 7);
  screen.PrintLine("DEFAULT: A-Z, a-z, 0-9, \"-\" <SPACE> and \"()\"");
  screen.NewLine();
  RemoveUnprintablesOptions options;
  // Accepting keeps the struct's initial values: words of at least 3 characters, one blank between
  // them, code 26 dropped.
  if (AskAt(16, "ACCEPT DEFAULT", 1) == 1) return options;
  options.allowSpecial =
      AskAt(4, "ALLOW SPECIAL CHARACTERS 128-168 (e.g. ä,ö,ü,Ñ,Ä,é,î,£) and ß"_cp, 0) == 1;
  screen.NewLine();
  options.allowSigns = AskAt(4, "ALLOW the following SIGNS: !?#@[]_^+*$%&/'`,.:;=<>{}\"", 0) == 1;
  options.minWordLength = AskMinimalLength();
  options.oneSpaceOnly = AskAt(4, "SEPARATE WORDS with ONE SPACE only", 1) == 1;
  options.retainCrLf = AskAt(4, "RETAIN FORMAT with <CR>+<LF> [CODE 13+10]", 0) == 1;
  options.removeEof = AskAt(4, "REMOVE all <EOF> SIGNS [CODE 26]", 1) == 1;
  if (!options.removeEof) options.eofToCrLf = AskAt(4, "REPLACE <EOF> with <CR>+<LF>", 0) == 1;
  // The conversion clears bit 7 before a byte is classified: 132 would be judged as 4, so the
  // special characters could not be kept as well.
  if (!options.allowSpecial) {
    options.wordStarConversion = AskAt(4, "CHANGE old WORDSTAR to ASCII FORMAT", 0) == 1;
  }
  return options;
}

void RunWordMode() {
  const RemoveUnprintablesOptions options = AskWordOptions();
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return;
  AskCopyName();
  if (s.copyName.empty()) return;
  const int statusRow = TheScreen().Row();
  const int answer = AskYesNo(2);
  if (answer == 2) {
    FallingTone();
    return;
  }
  if (answer == 0) {
    PressAnyKey(":");
    return;
  }
  ShowHandling(statusRow);
  // The files are opened only after the confirmation, so a declined run leaves an existing copy
  // untouched.
  const auto source = OpenInput(s.sourceName, kStreamBufferSize);
  const auto copy = OpenOutput(s.copyName, kStreamBufferSize);
  LineStatus status(statusRow, "> : LINE #", "PROCESSING <");
  RunRemoveUnprintables(options, *source, *copy, status.Callback());
  TheScreen().ShowCursor(true);
  PrintAt(22, 5, "CLOSE FILE COPY with <EOF> [CODE 26]");
  // The removal leaves the copy open, so code 26 can still follow as its last byte; this has to
  // happen before Close.
  if (AskYesNo(0) == 1) copy->Put(26);
  HideCursor();
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "COPY <" + s.copyName + "> created!");
  copy->Close();
  CloseAllFiles();
  Blanks(22, 1, 80);
  RisingTone();
  PressAnyKey("*");
}

// True when the copy is written.
bool RunListingMode() {
  const ShellState& s = Shell();
  if (s.sourceName.empty() || s.copyName.empty()) return false;
  ShowHandling(kListingStatusRow);
  const auto source = OpenInput(s.sourceName, kStreamBufferSize);
  const auto copy = OpenOutput(s.copyName, kStreamBufferSize);
  RemoveUnprintablesOptions options;
  options.listingMode = true;
  LineStatus status(kListingStatusRow, "> : LINE #", "PROSSESING <");
  RunRemoveUnprintables(options, *source, *copy, status.Callback());
  copy->Close();
  CloseAllFiles();
  return true;
}

}  // namespace

void RemoveUnprintables() { RunWordMode(); }

CallMode RemoveUnprintablesFor(CallMode mode) {
  if (mode == CallMode::kUnprintablesListing) {
    return RunListingMode() ? CallMode::kUnprintablesListed : mode;
  }
  if (mode == CallMode::kIdle) {
    RunWordMode();
  } else {
    PressAnyKey(":");
  }
  return mode;
}

}  // namespace qv
