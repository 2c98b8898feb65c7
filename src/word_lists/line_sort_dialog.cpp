/*
 * Runs the dialogue that turns a text file into a cleaned and optionally sorted copy. The options
 * and files are asked for first, then the source is read once into the copy, and the sort works on
 * the copy alone. The file names come from the shared shell state, while the status row from the
 * file dialogs is passed from step to step.
 */
#include <string_view>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "word_lists/line_sort.h"
#include "word_lists/merge_sort.h"

namespace qv {
namespace {

void DrawIntroduction() {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.warnFore, s.warnBack);
  FillRows(2, 6, "░"_cp[0], 11, 59);
  PrintAt(4, 28, "SORT TEXT in any ASCII FILE");
  DrawCenteredBox(2, 6, 60);
  Color(s.textFore, s.textBack);
  PrintAt(8, 28, "LINE by LINE will be SORTED");
  PrintAt(9, 25, "ACCORDING to VALUES in ASCII TABLE");
  PrintAt(11, 22, "All CHANGES will be made to a FILE COPY!");
}

// The source, the copy and the confirmation; the status row, or 0 when the run ends here.
int ChooseFiles() {
  TheScreen().Locate(15, 1);
  const FileDialogAnswer files = AskFileDialogs();
  return files.answer == 1 ? files.statusRow : 0;
}

void BlankStatusRow(int statusRow) { Blanks(statusRow, 3, 76); }

std::int64_t WriteCleanedCopy(const LineSortOptions& options, int statusRow) {
  ShellState& s = Shell();
  BlankStatusRow(statusRow);
  PrintAt(statusRow, 9, "FILE >" + s.sourceName + "< is handled ...");
  CloseAllFiles();
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  LineStatus status(statusRow);
  const std::int64_t lines = RunCleanedCopy(options, *source, *copy, status.Callback());
  // RunCleanedCopy leaves the copy open, and it has to be closed before SortCopy hands the same
  // file to the sort by name.
  copy->Close();
  CloseAllFiles();
  return lines;
}

void ShowCleanedCopy(int statusRow, std::int64_t lines) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  BlankStatusRow(statusRow);
  screen.Locate(statusRow, 9);
  // The count covers the lines read, so it can exceed those in the copy, where lines left empty
  // are dropped.
  screen.PrintLine("FILE <" + s.sourceName + "> contains" + ListForm(lines) + "LINES!");
  screen.Locate(screen.Row(), 9);
  screen.PrintLine("COPY <" + s.copyName + "> CREATED!");
  screen.NewLine();
  screen.NewLine();
}

void SortCopy(LineSortOptions& options) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  options.sort = AskAt(6, "SORT the COPY now LINE by LINE", 1) == 1;
  if (!options.sort) return;
  options.distinguishCase = AskAt(6, "DISTINGUISH between UPPER/lower CASE", 0) == 1;
  screen.NewLine();
  screen.Locate(screen.Row(), 9);
  screen.Print("FILE <" + s.copyName + "> is SORTED ...");
  // The source is closed by now, so nothing else keeps the tapes off it.
  if (IsSortTape(s.sourceName)) RaiseError(kErrFileAlreadyOpen);
  // Mode 1 puts "B" (66) before "a" (97); mode 0 compares "a" as "A" (65) and puts it first.
  MergeSortFile(s.copyName, options.distinguishCase ? 1 : 0);
  // Read after the sort, so the success message replaces whatever stands on the row where the
  // cursor is now.
  const int row = screen.Row();
  BlankRow(row);
  PrintAt(row, 9, "<" + s.copyName + "> SORTED successfully!");
  CloseAllFiles();
  RisingTone();
  PressAnyKey("*");
}

}  // namespace

void SortTextLines() {
  LineSortOptions options;
  DrawIntroduction();
  TheScreen().Locate(13, 1);
  // Asked before the files are chosen because the cleaning happens while copying; the questions
  // about sorting can wait until the copy exists.
  options.removeLeading = AskAt(6, "REMOVE all PRINTER CODES + SPACES at START of LINE", 1) == 1;
  const int statusRow = ChooseFiles();
  if (statusRow == 0) return;
  const std::int64_t lines = WriteCleanedCopy(options, statusRow);
  ShowCleanedCopy(statusRow, lines);
  SortCopy(options);
}

}  // namespace qv
