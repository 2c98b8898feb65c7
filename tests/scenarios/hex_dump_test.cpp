/*
 * Drives the hex viewer with scripted keys and compares text and colours on the emulated screen.
 * RunProcedure plays the keys against HexDump and tells how the run ended: "end of keys" when the
 * script runs out while the viewer still waits, "return" when the viewer leaves by itself.
 * Stopping a script early is therefore how a test gets to look at a page. The tests go from the
 * legend over paging to the colours of single bytes.
 */
#include "line_tools/hex_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using HexDumpScreen = Scenario;

// Repeats A to Z, so the byte at offset i is 'A' + i % 26 and an expected cell can be worked out
// from its offset.
std::string Counting(int length) {
  std::string bytes;
  for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  return bytes;
}

TEST_F(HexDumpScreen, ShowsTheLegendFirst) {
  Keys("");
  EXPECT_EQ(RunProcedure(HexDump), "end of keys");
  EXPECT_EQ(Text(4, 36, 8), "HEX-DUMP");
  EXPECT_EQ(Text(9, 16, 46), "The following CHARACTERS are SPECIALLY MARKED:");
  EXPECT_EQ(Text(11, 50, 2), "82");
  EXPECT_EQ(Text(11, 60, 1), "é");
  EXPECT_EQ(Back(11, 50), 1);
  EXPECT_EQ(Text(13, 60, 1), "▒");
  EXPECT_EQ(Fore(15, 50), 12);
  EXPECT_EQ(Text(18, 22, 38), "SCROLL with <PgUp> <PgDn> <Home> <End>");
}

TEST_F(HexDumpScreen, PagesThroughTheFile) {
  Given("S384.BIN", Counting(384));
  Given("S500.BIN", Counting(500));
  struct Case {
    std::string name;
    std::string file;
    std::string keys;
    std::string firstPair;  // row 1, column 8
    std::string row8Char;   // row 8, column 61: byte 117 of the page
  };
  // A page holds 384 bytes, 24 rows of 16. A file of exactly 384 bytes has no second page, so PgDn
  // and End must not move to an empty one; 500 bytes leave 116 for page 1.
  const std::vector<Case> cases = {
      {"384 bytes: page 0", "S384.BIN", "", "41", "M"},
      {"384 bytes: PgDn stays", "S384.BIN", "<PageDown>", "41", "M"},
      {"384 bytes: End stays", "S384.BIN", "<End>", "41", "M"},
      {"500 bytes: End shows page 1", "S500.BIN", "<End>", "55", " "},
      {"500 bytes: PgDn shows page 1", "S500.BIN", "<PageDown>", "55", " "},
      {"500 bytes: PgDn on page 1 stays", "S500.BIN", "<PageDown><PageDown>", "55", " "},
      {"500 bytes: PgUp back", "S500.BIN", "<End><PageUp>", "41", "M"},
      {"500 bytes: Home back", "S500.BIN", "<End><Home>", "41", "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys("k" + c.file + "<CR>" + c.keys);
    EXPECT_EQ(RunProcedure(HexDump), "end of keys");
    // Page 1 starts at offset 384, and 384 % 26 = 20 gives 'U', hex 55; page 0 starts with 'A',
    // hex 41.
    EXPECT_EQ(Text(1, 8, 2), c.firstPair);
    // Row 8 starts at page offset 112 and column 57 is its first character, so column 61 is offset
    // 116: 116 % 26 = 12 gives 'M'. Page 1 of the long file ends at offset 115, which leaves this
    // cell blank.
    EXPECT_EQ(Text(8, 61, 1), c.row8Char);
    EXPECT_EQ(Text(25, 2, 15), "FILE <" + c.file + ">");
    EXPECT_EQ(Text(25, 69, 11), "<Q> to QUIT");
  }
  Keys("kS500.BIN<CR><End>");
  RunProcedure(HexDump);
  // Bytes 497 to 500 are the first four of row 8; the cells after them stay empty.
  EXPECT_EQ(Text(8, 8, 12), "43 44 45 46 ");
  EXPECT_EQ(Text(8, 20, 2), "  ");
  EXPECT_EQ(Text(8, 57, 5), "CDEF ");
  Keys("kS500.BIN<CR>q");
  EXPECT_EQ(RunProcedure(HexDump), "return");
}

TEST_F(HexDumpScreen, ColoursTheBytes) {
  Given("C.BIN", std::string("\x0a\x1a\x80\x82 ", 5));
  Keys("kC.BIN<CR>");
  EXPECT_EQ(RunProcedure(HexDump), "end of keys");
  struct Cell {
    int pairColumn, charColumn;
    std::string pair, shown;
    int fore, back;
  };
  // Byte i of a row has its hex pair at column 8 + 3 * i and its character at column 57 + i.
  for (const Cell& c : std::vector<Cell>{{8, 57, "0A", "▒", 14, 0},
                                         {11, 58, "1A", "▒", 12, 0},
                                         {14, 59, "80", "Ç", 15, 2},
                                         {17, 60, "82", "é", 15, 1},
                                         {20, 61, "20", " ", 15, 2}}) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(Text(1, c.pairColumn, 2), c.pair);
    EXPECT_EQ(Text(1, c.charColumn, 1), c.shown);
    // Both hex digits and the character must share one colour pair.
    for (const int col : {c.pairColumn, c.pairColumn + 1, c.charColumn}) {
      EXPECT_EQ(Fore(1, col), c.fore);
      EXPECT_EQ(Back(1, col), c.back);
    }
  }
}

}  // namespace
}  // namespace qv::testing
