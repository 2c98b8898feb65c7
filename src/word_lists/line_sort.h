// The line sort's cleaned copy: reads the text lines of a source and writes each with CR LF,
// without its trailing blanks and, when asked, without its leading blanks and codes up to the
// first character above 32; lines left empty are not written. Progress: the line count, at
// the first line of every block of lines and at the last line. The Esc trap raised by the progress
// and reader or writer errors pass through. The copy is then sorted in place by MergeSortFile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

struct LineSortOptions {
  bool removeLeading = true;  // blanks and codes up to the first character above 32
  bool sort = true;
  bool distinguishCase = false;  // sort mode 1; else 0, the upper-case forms compared
};

// Writes the cleaned copy of source to copy (which stays open); returns the number of lines
// read, the dropped ones included. chunkSize: the bytes read at a time (tests take small ones).
std::int64_t RunCleanedCopy(const LineSortOptions& options, ByteReader& source, ByteWriter& copy,
                            const LineProgress& progress = {},
                            std::size_t chunkSize = std::size_t{1} << 16);

// Utilities choice 2.
void SortTextLines();

}  // namespace qv
