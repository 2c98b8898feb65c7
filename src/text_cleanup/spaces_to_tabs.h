// Space-to-TAB compression: reads the text lines of a source and writes each with CR LF, its
// runs of blanks that reach a tab stop (every 8 columns) replaced by TABs, optionally only at
// the line start, other codes below 32 dropped, the line end trimmed. Progress: the line count,
// at the start of every line. The Esc trap raised by the progress and reader or writer errors
// pass through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

// The defaults are those of the automatic compression.
struct SpacesToTabsOptions {
  bool startOnly = false;                        // blanks after the first character of a line stay
  bool keepSingleBlanks = true;                  // one blank that reaches a stop stays a blank
  bool dropCodes = true;                         // codes below 32 but TAB removed
  bool trimEnd = true;                           // blanks and TABs at the line end removed
  bool blankLinesEmpty = true;                   // a line of blanks and TABs only becomes empty
  std::size_t chunkSize = std::size_t{1} << 16;  // bytes read at a time
};

// Writes the compressed copy of source to copy (which stays open); returns the line count.
std::int64_t RunSpacesToTabs(const SpacesToTabsOptions& options, ByteReader& source,
                             ByteWriter& copy, const LineProgress& progress = {});

// Utilities choice 1.
void SpacesToTabs();

}  // namespace qv
