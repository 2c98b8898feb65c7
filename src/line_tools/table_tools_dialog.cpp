/*
 * Holds the two dialogues around the table passes. The first fills the options for the pass that
 * writes the copy; the second, given those options and the field widths measured by that pass,
 * offers to read the copy again and write it as a padded table.
 */
#include <algorithm>
#include <string>

#include "line_tools/byte_scan.h"
#include "line_tools/line_dialogs.h"
#include "line_tools/table_tools.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kQuote = 34;

// "TBL", or "TAB" when a file of that first name exists.
std::string TableFileName(std::string_view copyName) {
  // The stem keeps its dot: DATA.TXT gives DATA.TBL, or DATA.TAB if that exists. A name without a
  // dot gives plain TBL.
  const std::string stem = TableFileStem(copyName);
  return FileExists(stem + "TBL") ? stem + "TAB" : stem + "TBL";
}

}  // namespace

DialogueEnd AskTableTools(TableToolsOptions& o) {
  PrintAt(2, 35, "TABLE TOOLS");
  TheScreen().Locate(5, 1);
  PrintLineAt(13, "MISSING END-of-FIELD-MARKS are ADDED to END of LINE");
  PrintLineAt(9, "Option to CREATE TABLE: FIELD (LENGTH/NUMBER) are CALCULATED");
  PrintLineAt(12, "and the necessary FIELD LENGTH ensured by ADDING SPACES");
  TheScreen().NewLine();
  int code = ReadAt(20, "CODE of FIELD MARK [>0< to QUIT]  (1-255) : ");
  if (code == 0) return DialogueEnd::kCancel;
  if (code > 255) code = '\t';
  o.mark = static_cast<char>(code);
  // Codes up to 32 have no visible sign, so only their number is shown, as in >< [CODE 9].
  const std::string shown = code > 32 ? std::string(1, o.mark) : std::string();
  PrintLineAt(32, "MARKER = >" + shown + "< [CODE " + std::to_string(code) + "]");
  // Not asked when the mark is itself the quotation mark: ScanFields would toggle on it first, and
  // only every second one would end a field.
  if (code != kQuote) {
    o.disregardQuotes = AskAt(12, "DISREGARD MARKS between QUOTATION MARKS", 0) == 1;
  }
  o.minMarks =
      std::min(ReadAt(12, "MINIMUM NUMBER of END-of-FIELD MARKS per LINE (1-9999): "), 9999);
  return o.minMarks == 0 ? DialogueEnd::kCancel : DialogueEnd::kGoOn;
}

void AskTable(const TableToolsOptions& options, const TableLayout& layout, int statusRow) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 9);
  screen.Print("CREATE TABLE of <" + s.copyName + ">");
  screen.ShowCursor(true);
  if (AskYesNo(1) != 1) return;
  const std::string name = TableFileName(s.copyName);
  for (int row = statusRow; row < statusRow + 4 && row <= Screen::kRows; ++row) BlankRow(row);
  const auto copy = OpenInput(s.copyName, kStreamBufferSize);
  const auto table = OpenOutput(name, kStreamBufferSize);
  CounterText counter("FILE <" + s.copyName + "> : LINE #", "  ");
  // Called before each line is written. An Esc raised by CheckEsc leaves RunBuildTable and skips
  // the closing message below.
  RunBuildTable(options, layout, *copy, *table, [&](std::int64_t line) {
    HideCursor();
    counter.Show(statusRow, 9, line);
    CheckEsc();
  });
  table->Close();
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "TABLE in FILE <" + name + ">");
  screen.NewLine();
}

}  // namespace qv
