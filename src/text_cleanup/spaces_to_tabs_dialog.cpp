/*
 * Runs the space-to-TAB dialog on the console: first the options, then the source and the copy,
 * then the compression with a running line count. Quitting at either question stage returns before
 * the old files are closed and the new ones opened. The options travel down as one struct, while
 * the file names are read from the shared shell state.
 */
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/spaces_to_tabs.h"

namespace qv {
namespace {

void DrawIntroduction() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  PrintAt(3, 24, "TRANSFORM <SPACES> to <TAB> SIGNS");
  DrawCenteredBox(2, 4, 50);
  PrintAt(6, 22, "TRANSFORM consecutive SPACES to <TAB>");
  PrintAt(7, 20, "and AUTOMATICALLY COMPRESS any ASCII FILE");
  FillRows(8, 8, "═"_cp[0], 3, 76);
  PrintAt(10, 11, "1 - 8 SPACES (according to LINE POSITION) will MATCH 1 <TAB>");
  screen.NewLine();
  screen.NewLine();
}

// The five options, each asked with its default.
void AskOptions(SpacesToTabsOptions& o) {
  o.startOnly = AskAt(6, "CHANGE <SPACE> to <TAB> at START of LINE only", 0) == 1;
  o.keepSingleBlanks = AskAt(6, "CHANGE only > 1 <SPACE> to <TAB>", 1) == 1;
  o.dropCodes = AskAt(6, "ELIMINATE remaining CODE SIGNS < 32", 1) == 1;
  o.trimEnd = AskAt(6, "ELIMINATE <TAB> and <SPACE> at END of LINE", 1) == 1;
  o.blankLinesEmpty = AskAt(6, "OUTPUT an EMPTY LINE if only <SPACE> + <TAB> present", 1) == 1;
}

// The option dialog until it is confirmed; false after Q.
bool ChooseOptions(SpacesToTabsOptions& o) {
  for (;;) {
    DrawIntroduction();
    // Each pass starts from the defaults again, so that single answers given before an unconfirmed
    // pass do not linger when the automatic compression is chosen next.
    o = SpacesToTabsOptions{};
    if (AskAt(6, "Automatic ASCII FILE COMPRESSION", 1) != 1) AskOptions(o);
    TheScreen().NewLine();
    TheScreen().Locate(TheScreen().Row(), 6);
    TheScreen().Print("ALRIGHT to PROCEED  [>Q< to QUIT]");
    const int answer = AskYesNo(2);
    if (answer == 2) return false;
    if (answer == 1) return true;
  }
}

// The source, the copy and the confirmation; the status row, or 0 when the run ends here.
int ChooseFiles() {
  const FileDialogAnswer files = AskFileDialogs();
  // Answer 1 goes on with its row, 0 or a higher answer waits for a key first, and a negative one
  // ends at once.
  if (files.answer == 1) return files.statusRow;
  if (files.answer >= 0) PressAnyKey(":");
  return 0;
}

}  // namespace

void SpacesToTabs() {
  SpacesToTabsOptions options;
  if (!ChooseOptions(options)) return;
  const int statusRow = ChooseFiles();
  if (statusRow == 0) return;
  ShowHandling(statusRow);
  ShellState& s = Shell();
  CloseAllFiles();
  auto source = OpenInput(s.sourceName, options.chunkSize);
  auto copy = OpenOutput(s.copyName, options.chunkSize);
  LineStatus status(statusRow);
  RunSpacesToTabs(options, *source, *copy, status.Callback());
  // RunSpacesToTabs leaves the copy open, so it is closed here, before the result is shown as
  // created.
  copy->Close();
  ShowResult(statusRow, {.handled = "> handled!", .created = "> CREATED!"});
}

}  // namespace qv
