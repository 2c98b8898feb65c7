// The hex dump's pages: any file shown 384 bytes a page, in 24 rows of 16 bytes, each byte as
// two hexadecimal digits and as a character, classed for its colours. Reads with byte access;
// reader errors pass through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace qv {

inline constexpr int kHexRows = 24;
inline constexpr int kHexBytesPerRow = 16;
inline constexpr int kHexPageBytes = kHexRows * kHexBytesPerRow;

enum class HexKind {
  kHigh,       // 129 to 255
  kPrintable,  // 32 to 128
  kEofSign,    // 26
  kControl,    // 0 to 31 but 26
  kPastEnd,    // a cell of the last page beyond the file's end
};

struct HexCell {
  int row = 1;          // screen row, 1 to 24
  int pairColumn = 8;   // the hexadecimal pair
  int charColumn = 57;  // the character
  std::string pair;     // two upper-case digits, or blanks past the end
  char shown = ' ';     // the byte itself, or "▒" for a control code
  HexKind kind = HexKind::kPastEnd;
};

HexKind ClassifyHexByte(std::uint8_t byte);

// The page that holds the file's last byte (0 for an empty file).
std::int64_t LastHexPage(std::uint64_t fileLength);

// The 384 cells of a page whose bytes are pageBytes (fewer on the last page).
std::vector<HexCell> LayoutHexPage(std::string_view pageBytes);

// The bytes of page (0-based) of source.
std::string ReadHexPage(ByteReader& source, std::int64_t page);

// The file output's hex dump: the legend, the file choice and the paged dump.
void HexDump();

// Draws page (0-based) of source.
void DrawHexPage(ByteReader& source, std::int64_t page);

}  // namespace qv
