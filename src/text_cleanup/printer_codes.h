// Printer-code elimination: reads any file byte by byte (code 26 an ordinary byte) and writes a
// copy in which the codes below 32 are removed or replaced as the options say, runs of line
// ends limited, WordStar bytes cleared of bit 7. Progress: the line count, raised by every CR.
// The Esc trap raised by the progress and reader or writer errors pass through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

inline constexpr int kNoChange = 1000;

struct PrinterCodesOptions {
  bool otherCodes = false;  // the codes below 32 but 9, 10, 12, 13 and 26
  int replacement = 0;      // for them: 0 removed, 13 CR LF, 1 to 255 that code
  bool tab = false;
  int tabWidth = 0;  // blanks a TAB becomes, 0 to 80
  bool eliminateLf = false;
  bool eliminateCr = false;
  bool noEmptyLines = false;        // at most one CR and one LF in a row
  bool atMostOneEmptyLine = false;  // at most two of each in a row
  bool eliminateFf = false;
  bool eliminateEof = false;
  bool eofToCrLf = false;                        // code 26 becomes CR LF, when not eliminated
  bool wordStar = false;                         // bit 7 cleared before anything else
  std::size_t chunkSize = std::size_t{1} << 16;  // bytes read at a time
  bool wideVectors = true;  // false: the plain code even where the processor has AVX-512
};

// Whether any option changes something.
bool ChangesAnything(const PrinterCodesOptions& options);

// Writes the copy of source to copy, which stays open (the closing code 26 is the caller's).
// progress gets the line count, from 2, at every CR. Returns the last line count (from 1).
std::int64_t RunPrinterCodes(const PrinterCodesOptions& options, ByteReader& source,
                             ByteWriter& copy, const LineProgress& progress = {});

// Menu II choice 4.
void ReplacePrinterCodes();

}  // namespace qv
