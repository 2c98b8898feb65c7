/*
 * Cuts a file into pages of 384 bytes and turns a page into screen cells. ReadHexPage fetches the
 * bytes, LayoutHexPage places them on the screen grid, and ClassifyHexByte settles the class that
 * decides how a byte is shown.
 */
#include "line_tools/hex_dump.h"

#include "platform/cp437.h"

namespace qv {

HexKind ClassifyHexByte(std::uint8_t byte) {
  if (byte >= 129) return HexKind::kHigh;
  if (byte >= 32) return HexKind::kPrintable;
  return byte == 26 ? HexKind::kEofSign : HexKind::kControl;
}

std::int64_t LastHexPage(std::uint64_t fileLength) {
  if (fileLength == 0) return 0;
  // Subtracting 1 first keeps a full page from opening an empty one after it: 384 bytes give page
  // 0, 385 give page 1.
  return static_cast<std::int64_t>((fileLength - 1) / kHexPageBytes);
}

std::vector<HexCell> LayoutHexPage(std::string_view pageBytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr char kShade = Glyph("▒");
  std::vector<HexCell> cells(kHexPageBytes);
  for (int i = 0; i < kHexPageBytes; ++i) {
    HexCell& cell = cells[i];
    const int j = i % kHexBytesPerRow;
    cell.row = 1 + i / kHexBytesPerRow;
    // Byte 20 of a page has j = 4 and goes to row 2, its pair to column 20 and its character to
    // column 61.
    cell.pairColumn = 8 + 3 * j;
    cell.charColumn = 57 + j;
    if (static_cast<std::size_t>(i) >= pageBytes.size()) {
      // kind and shown keep their defaults, kPastEnd and a blank, so a short page still yields a
      // full set of cells.
      cell.pair = "  ";
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(pageBytes[i]);
    cell.kind = ClassifyHexByte(byte);
    cell.pair = {kDigits[byte >> 4], kDigits[byte & 15]};
    const bool control = cell.kind == HexKind::kEofSign || cell.kind == HexKind::kControl;
    cell.shown = control ? kShade : static_cast<char>(byte);
  }
  return cells;
}

std::string ReadHexPage(ByteReader& source, std::int64_t page) {
  std::string bytes(kHexPageBytes, '\0');
  source.Seek(static_cast<std::uint64_t>(page) * kHexPageBytes);
  // The shortened size is what tells LayoutHexPage where the file ends.
  bytes.resize(source.Read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace qv
