/*
 * Asks for the block sizes, the two sources and the copy, then splices the sources in alternating
 * blocks of lines. Both sources are chosen through the shell's one sourceName, so ChooseFiles
 * returns the first name while the shell keeps the second. The files are opened only after the
 * last question has been answered.
 */
#include <string>

#include "code_tools/splice_files.h"
#include "code_tools/split_splice_files_dialog.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

int AskLines(std::string_view prompt) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 18);
  return ReadNumber(prompt);
}

// x and y; false when either is 0.
bool AskBlocks(SpliceOptions& o) {
  Screen& screen = TheScreen();
  screen.Locate(15, 10);
  screen.PrintLine("From 1. FILE x LINE(s) will be copied, then y LINE(s) from 2. FILE");
  screen.Locate(screen.Row(), 10);
  screen.PrintLine("into a NEW COPY, etc.           [INPUT 1 each for DATA COMPARISON]");
  o.firstLines = AskLines(">x< (1-32000) : ");
  o.secondLines = AskLines(">y< (1-32000) : ");
  // With x 2 and y 1 the copy runs A1 A2 B1 A3 A4 B2; with y 0 nothing would be taken from the
  // second file.
  if (o.firstLines < 1 || o.secondLines < 1) return false;
  PrintAt(20, 10, "ADD LINES, if lines are missing in 2.FILE");
  o.addMissing = AskYesNo(1) == 1;
  PrintAt(22, 12, "POCESSING will STOP after handling all lines in 1. FILE!");
  return true;
}

// The two sources and the copy; the first file's name, or empty when a dialog was left.
std::string ChooseFiles() {
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return {};
  const std::string firstName = s.sourceName;
  PrintAt(10, 29, "INPUT NAME 2.FILE");
  ChooseSourceFile();
  if (s.sourceName.empty()) return {};
  AskCopyName();
  if (s.copyName.empty()) return {};
  // A refusal also gives the empty name, so the caller ends with kLeft here, not with kCancelled.
  if (AskYesNo(2) != 1) return {};
  return firstName;
}

}  // namespace

FunctionEnding SpliceFilesDialog() {
  SpliceOptions options;
  if (!AskBlocks(options)) return FunctionEnding::kCancelled;
  const std::string firstName = ChooseFiles();
  if (firstName.empty()) return FunctionEnding::kLeft;
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.NewLine();
  screen.Locate(screen.Row(), 9);
  screen.ShowCursor(true);
  screen.Print("2 FILES will be SPLICED ... ");
  const int row = screen.Row();
  auto first = OpenInput(firstName);
  auto second = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  // Runs once for each line of the first file; the count is not shown, the call is there so that
  // Esc can end the splicing.
  RunSplice(options, *first, *second, *copy, [](std::int64_t) { CheckEsc(); });
  copy->Close();
  Blanks(row, 9, 50);
  PrintAt(row, 9, "2 FILES have been spliced into ONE");
  return FunctionEnding::kDone;
}

}  // namespace qv
