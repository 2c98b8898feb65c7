/*
 * Runs the hex dump on the screen: a legend, the choice of a file, then a key loop that turns
 * pages until the user quits. The current page number is the loop's only state; a key changes it
 * and the page is then read and drawn afresh from the open source. Pages fill rows 1 to 24, so the
 * file name and the quit hint on row 25 are written once and stay.
 */
#include <cstdint>

#include "line_tools/hex_dump.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

void HexColor(HexKind kind) {
  const ShellState& s = Shell();
  switch (kind) {
    case HexKind::kHigh:
      Color(s.cBrightWhite, s.cBlue);
      break;
    case HexKind::kPrintable:
      Color(s.cBrightWhite, s.cGreen);
      break;
    case HexKind::kEofSign:
      Color(s.cBright + s.cRed, s.cBlack);
      break;
    case HexKind::kControl:
      Color(s.cBright + s.cBrown, s.cBlack);
      break;
    case HexKind::kPastEnd:
      Color(s.cBrightWhite, s.cCyan);
      break;
  }
}

void DrawLegend() {
  const ShellState& s = Shell();
  Color(s.cBrightWhite, s.cGreen);
  TheScreen().Clear();
  Color(s.cBright + s.cBrown, s.cBlack);
  Blanks(4, 16, 49);
  PrintAt(4, 36, "HEX-DUMP");
  DrawCenteredBox(3, 5, 50);
  Color(s.cBrightWhite, s.cGreen);
  PrintAt(9, 16, "The following CHARACTERS are SPECIALLY MARKED:");
  struct Example {
    int row;
    const char* label;
    const char* pair;
    const char* shown;
    HexKind kind;
  };
  // The samples take their colours from HexColor, as the dump does, so the legend follows a change
  // made there.
  for (const Example& e : {Example{11, "-  ASCII CODES > 128 : e.g.", "82", "é", HexKind::kHigh},
                           Example{13, "-  ASCII CODES < 31  : e.g.", "0A", "▒", HexKind::kControl},
                           Example{15, "-  <EOF> SIGN", "1A", "▒", HexKind::kEofSign}}) {
    Color(s.cBrightWhite, s.cGreen);
    PrintAt(e.row, 16, e.label);
    HexColor(e.kind);
    PrintAt(e.row, 50, e.pair);
    PrintAt(e.row, 60, Cp(e.shown));
  }
  Color(s.cBrightWhite, s.cGreen);
  PrintAt(18, 22, "SCROLL with <PgUp> <PgDn> <Home> <End>");
}

}  // namespace

void DrawHexPage(ByteReader& source, std::int64_t page) {
  const std::string bytes = ReadHexPage(source, page);
  // Cells past the file's end are drawn too; without them a short last page would leave characters
  // of the page shown before.
  for (const HexCell& cell : LayoutHexPage(bytes)) {
    HexColor(cell.kind);
    PrintAt(cell.row, cell.pairColumn, cell.pair);
    // shown is a single char without a terminating zero, hence the view of length 1.
    PrintAt(cell.row, cell.charColumn, std::string_view(&cell.shown, 1));
  }
}

void HexDump() {
  DrawLegend();
  ChooseSourceFile();
  ShellState& s = Shell();
  if (s.sourceName.empty()) return;
  // A page is a few hundred bytes: a small buffer keeps every page turn to one short read.
  const auto source = OpenInput(s.sourceName, 4096);
  const std::uint64_t length = source->Length();
  Color(s.cBrightWhite, s.cCyan);
  TheScreen().Clear();
  PrintAt(25, 2, "FILE <" + s.sourceName + ">");
  PrintAt(25, 69, "<Q> to QUIT");
  std::int64_t page = 0;
  // page is captured by reference, so draw shows the value set just before the call.
  auto draw = [&] { DrawHexPage(*source, page); };
  draw();
  for (;;) {
    const Key key = ReadKey();
    if (key.IsPlain('Q') || key.IsPlain('q')) break;
    if (key.IsEsc()) {
      // Esc also wipes the dump, while Q leaves the last page standing.
      TheScreen().Clear();
      break;
    }
    // Character codes and scan codes share key.code; without this test a typed letter could turn
    // the page.
    if (!key.extended) continue;
    if (key.code == kScanHome && page != 0) {
      page = 0;
      draw();
    } else if (key.code == kScanEnd) {
      page = LastHexPage(length);
      draw();
    } else if (key.code == kScanPageDown &&
               static_cast<std::uint64_t>(kHexPageBytes) * (page + 1) < length) {
      // Reached only if the next page has at least one byte: with 768 bytes, page 0 may advance
      // (384 < 768) but page 1 may not.
      ++page;
      draw();
    } else if (key.code == kScanPageUp && page > 0) {
      --page;
      draw();
    }
  }
  CloseAllFiles();
}

}  // namespace qv
