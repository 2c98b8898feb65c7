/*
 * Tests a hex view that shows a file in pages of 384 bytes, 24 rows of 16. The layout turns the
 * bytes of one page into cells with a position, a hex pair, a character and a kind, while the
 * paging functions find the last page and read the bytes of a given one. The two halves are tested
 * apart, the layout on strings and the paging through readers with different buffer sizes.
 */
#include "line_tools/hex_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

TEST(HexDump, ClassesAndShowsBytes) {
  struct Case {
    std::uint8_t byte;
    std::string pair;
    char shown;
    HexKind kind;
  };
  const char shade = Glyph("▒");
  // The rows sit on the borders between kinds: 1F and 20, 80 and 81. Code 1A has a kind of its own
  // but is shown with the same shade as the control codes.
  const std::vector<Case> cases = {
      {0x0A, "0A", shade, HexKind::kControl}, {0x1A, "1A", shade, HexKind::kEofSign},
      {0x00, "00", shade, HexKind::kControl}, {0x1F, "1F", shade, HexKind::kControl},
      {0x20, "20", ' ', HexKind::kPrintable}, {0x80, "80", '\x80', HexKind::kPrintable},
      {0x81, "81", '\x81', HexKind::kHigh},   {0x82, "82", '\x82', HexKind::kHigh},
      {0xFF, "FF", '\xff', HexKind::kHigh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    const HexCell cell = LayoutHexPage(std::string(1, static_cast<char>(c.byte))).front();
    EXPECT_EQ(cell.pair, c.pair);
    EXPECT_EQ(cell.shown, c.shown);
    EXPECT_EQ(cell.kind, c.kind);
  }
}

TEST(HexDump, LaysOutTwentyFourRowsOfSixteen) {
  const std::vector<HexCell> cells = LayoutHexPage(std::string(100, 'x'));
  ASSERT_EQ(cells.size(), 384u);
  struct Place {
    int index, row, pairColumn, charColumn;
  };
  // A pair takes 3 columns and a character 1, so the 16th cell of a row is at 8 + 15 * 3 = 53 and
  // 57 + 15 = 72.
  for (const Place& p :
       std::vector<Place>{{0, 1, 8, 57}, {15, 1, 53, 72}, {16, 2, 8, 57}, {383, 24, 53, 72}}) {
    SCOPED_TRACE(p.index);
    EXPECT_EQ(cells[p.index].row, p.row);
    EXPECT_EQ(cells[p.index].pairColumn, p.pairColumn);
    EXPECT_EQ(cells[p.index].charColumn, p.charColumn);
  }
  EXPECT_EQ(cells[99].kind, HexKind::kPrintable);
  // The page has all its cells even for 100 bytes; those behind the data are blank and marked as
  // past the end.
  EXPECT_EQ(cells[100].kind, HexKind::kPastEnd);
  EXPECT_EQ(cells[100].pair, "  ");
}

TEST(HexDump, FindsPages) {
  struct Case {
    std::uint64_t length;
    std::int64_t lastPage;
  };
  // Pages count from 0. A length of exactly 384 still ends on page 0, and an empty file has page 0
  // as well.
  for (const Case& c : std::vector<Case>{
           {0, 0}, {1, 0}, {384, 0}, {385, 1}, {500, 1}, {1ull << 30, (1ll << 30) / 384}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(LastHexPage(c.length), c.lastPage);
  }
  std::string file;
  // The period of 251 does not divide 384, so page 1 starts with byte value 133 and can't be
  // mistaken for page 0.
  for (int i = 0; i < 500; ++i) file.push_back(static_cast<char>(i % 251));
  for (const std::size_t size : kBufferSizes) {
    SCOPED_TRACE(size);
    auto reader = ReaderOver(file, size);
    // Page 1 is read before page 0, so the reader has to go back. The page past the end gives no
    // bytes.
    EXPECT_EQ(ReadHexPage(*reader, 1), file.substr(384));
    EXPECT_EQ(ReadHexPage(*reader, 0), file.substr(0, 384));
    EXPECT_EQ(ReadHexPage(*reader, 2), "");
  }
}

}  // namespace
}  // namespace qv
