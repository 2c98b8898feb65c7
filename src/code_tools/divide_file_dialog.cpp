/*
 * Asks for everything a division of one file into two needs, then runs it. The markers come first,
 * then the source, then both target names; the files are opened only after the last question is
 * confirmed and the two targets have been compared. The shell's sourceName and copyName carry the
 * chosen names between the steps. An empty name ends the dialog with kLeft; a missing first
 * marker, a refused question or equal targets end it with kCancelled.
 */
#include <filesystem>
#include <string>

#include "code_tools/divide_file.h"
#include "code_tools/split_splice_files_dialog.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "shell/code_string.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// The markers and flags; false when marker 1 is missing.
bool AskMarkers(DivideOptions& o) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Locate(15, 10);
  screen.PrintLine("Original FILE will be copied to 1. NEW FILE");
  PrintLineAt(10, "until 1. MARKER is found. Then, COPY goes to");
  PrintLineAt(10, "to 2. NEW FILE up to next MARKER, and so on.");
  PrintLineAt(29, "MARKERS may be IDENTICAL!");
  PressAnyKey("*");
  o.marker1 = AskCodeStringUnder(s.cMagenta, "ASCII-CODE 1. MARKER:");
  if (o.marker1.empty()) {
    screen.NewLine();
    PrintLineAt(34, "MARKER missing!");
    return false;
  }
  o.marker2 = AskCodeStringUnder(s.cCyan, "ASCII-CODE 2. MARKER:");
  screen.NewLine();
  if (o.marker2.empty()) {
    // RunDivide needs both markers non-empty. One marker for both directions toggles the target:
    // with the marker | deleted, a|b|c leaves ac in the first file and b in the second.
    o.marker2 = o.marker1;
    PrintLineAt(24, "MARKER will switch between FILE 1+2");
  }
  o.deleteMarkers = AskAt(10, "DELETE MAKERS if found", 1) == 1;
  o.newMarker.clear();
  if (AskAt(10, "INSERT a NEW MARKER", 0) == 1) {
    o.newMarker = AskCodeStringUnder(s.cRed, "CODE NEW MARKER:");
    if (!o.newMarker.empty())
      o.newMarkerOnlyInSecond = AskAt(10, "NEW MARKER only in 2. FILE", 1) == 1;
  }
  return true;
}

// Equal names, or names that lead to one file, existing or not.
bool SameTarget(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (a == b || SameFile(a, b)) return true;
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, so two spellings of a file
  // still to be created can be found equal.
  const fs::path pathA = fs::weakly_canonical(fs::absolute(HostPath(a)), ec);
  const fs::path pathB = fs::weakly_canonical(fs::absolute(HostPath(b)), ec);
  return !ec && pathA == pathB;
}

void RunDividePass(const DivideOptions& options, const std::string& firstName, int statusRow) {
  ShellState& s = Shell();
  Blanks(statusRow, 1, 80);
  HideCursor();
  PrintAt(statusRow, 9, "<" + s.sourceName + "> processing ... ");
  auto source = OpenInput(s.sourceName);
  auto first = OpenOutput(firstName);
  auto second = OpenOutput(s.copyName);
  const std::string names[2] = {firstName, s.copyName};
  ChangingStatus status(statusRow);
  // Matches neither target number, so the first report sets the texts; later reports set them
  // again only after a switch.
  int shownTarget = -1;
  RunDivide(options, *source, *first, *second, [&](std::int64_t line, int target) {
    if (target != shownTarget) {
      status.SetTexts(">" + s.sourceName + "<  LINE #", "  in >" + names[target] + "<");
      shownTarget = target;
    }
    status.Show(line);
  });
  // A stream error or Esc leaves the pass as an exception, so the closing message appears only
  // after a complete division.
  first->Close();
  second->Close();
  Blanks(statusRow, 3, 76);
  HideCursor();
  PrintAt(statusRow, 9, s.sourceName + " copied to " + firstName + " + " + s.copyName);
}

}  // namespace

FunctionEnding DivideFileDialog() {
  DivideOptions options;
  if (!AskMarkers(options)) return FunctionEnding::kCancelled;
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return FunctionEnding::kLeft;
  AskCopyName();
  if (s.copyName.empty()) return FunctionEnding::kLeft;
  if (AskYesNo(2) != 1) return FunctionEnding::kCancelled;
  // The next AskCopyName puts its answer into the same s.copyName, so the first name must be kept
  // before it.
  const std::string firstName = s.copyName;
  PrintAt(20, 23, "INPUT FILE NAME for 2. NEW FILE!");
  PressAnyKey("*");
  AskCopyName();
  if (s.copyName.empty()) return FunctionEnding::kLeft;
  const int statusRow = TheScreen().Row();
  if (AskYesNo(2) != 1) return FunctionEnding::kCancelled;
  if (SameTarget(firstName, s.copyName)) {
    PrintAt(20, 20, "The 2 NEW FILES need DIFFERENT NAMES!");
    return FunctionEnding::kCancelled;
  }
  RunDividePass(options, firstName, statusRow);
  return FunctionEnding::kDone;
}

}  // namespace qv
