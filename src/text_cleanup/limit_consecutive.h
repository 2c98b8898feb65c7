// Consecutive-character limit: reads any file byte by byte (code 26 included) and writes a copy
// in which every run of equal bytes, or of one chosen sign, is cut to a limit, with a mark where
// a run of the sign was first cut; blanks can be made single and code 26 turned into CR LF. The
// copy ends with code 26. Progress: the line count (1 plus the CRs read) at the CR that starts
// every block of 1024 lines (lines 1025, 2049, ...). The Esc trap and file errors raised there
// or by the streams pass through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"
#include "text_cleanup/text_lines.h"

namespace qv {

struct LimitConsecutiveOptions {
  int limit = 1;              // 1-99 equal bytes in a row
  bool allCharacters = true;  // false: only runs of sign are cut
  int sign = 0;               // 1-255
  int mark = 0;               // 0 no mark, else the byte written at the first cut of a run
  bool singleBlanks = false;  // every run of blanks becomes one blank
  bool eofToCrLf = false;     // code 26 written as CR LF
  std::size_t chunkSize = kCleanupChunk;  // bytes read at a time
};

// Returns the line count (1 plus the CRs read).
std::int64_t RunLimitConsecutive(const LimitConsecutiveOptions& options, ByteReader& source,
                                 ByteWriter& sink, const LineProgress& progress);

// Choice 5 of the text manipulations; its dialog starts at row 8 under their title.
void LimitConsecutive();

}  // namespace qv
