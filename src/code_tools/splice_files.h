// Splicing: reads two text files line by line and writes a copy of blocks of x lines of the
// first file, each followed by the next y lines of the second (made up with empty lines where
// the second has run out, when asked). Lines are written with CR LF. Progress unit: the lines
// read from the first file. Stream errors and the Esc trap from the progress pass through.
#pragma once

#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

struct SpliceOptions {
  int firstLines = 1;   // x, at least 1
  int secondLines = 1;  // y, at least 1
  bool addMissing = true;
};

// The second file is read on from where the previous block stopped. The copy ends with the
// first file's lines after its last complete block; lines left in the second are not copied.
// Returns the number of lines read from the first file.
std::int64_t RunSplice(const SpliceOptions& options, ByteReader& first, ByteReader& second,
                       ByteWriter& copy, const LineProgress& progress);

}  // namespace qv
