// Code table and byte count: counts every byte value of a source read byte-wise (CR, LF and code
// 26 are ordinary bytes here) and writes the count file "COUNT.ASC"; builds the code table's
// entries for the screen and the printer. Progress is reported per block of bytes counted; the
// Esc trap and file errors raised there or by the streams pass through.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

// Counters past 32 bits, so files of more than 4 GB count right; the file format only grows
// longer digits.
using ByteCounts = std::array<std::uint64_t, 256>;

inline constexpr std::string_view kByteCountFileName = "COUNT.ASC";
// The table shows the codes from here to 255; the control codes below are only counted.
inline constexpr int kFirstTableCode = 32;

inline constexpr std::size_t kByteCountPiece = 1 << 20;

// Progress is called with the number of bytes counted so far, once per 8 MiB and at the end.
// A source that reads at offsets is counted in pieces of pieceSize bytes on up to `threads`
// threads (0: as many as pay for its length). Requires: pieceSize >= 1.
ByteCounts CountByteValues(ByteReader& source, const LineProgress& progress, unsigned threads = 0,
                           std::size_t pieceSize = kByteCountPiece);

// The count file: the title lines with sourceName, then one line per byte value, the value and
// its count in list form separated by a TAB; CR LF line ends.
void WriteByteCount(const ByteCounts& counts, std::string_view sourceName, ByteWriter& sink);

// A screen entry, 8 columns: the code in list form, blanks to column 6, the character, a blank.
std::string ScreenTableEntry(int code);
// The printer table: eight entries of 10 columns a line ("code = c  "), CR LF after each line.
std::string PrinterTable();

// Utilities choice 4: the code table on the screen or the printer, or the count of a file.
void AsciiCodeTools();

}  // namespace qv
