// Dividing: copies every byte of any file alternately into two new files, switching from the
// first to the second at marker 1 and back at marker 2. Markers may be deleted, and a new
// marker written where the copy switches. Progress unit: the line counter (1 plus the LFs read),
// reported once for every chunk that holds an LF. Stream errors and the Esc trap from the
// progress pass through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/streams.h"

namespace qv {

struct DivideOptions {
  std::string marker1;  // 1-99 bytes: switches from the first file to the second
  std::string marker2;  // 1-99 bytes: switches back (the same as marker 1 where none was typed)
  bool deleteMarkers = true;
  std::string newMarker;  // written into the file switched to, when not empty
  bool newMarkerOnlyInSecond = true;
};

// progress(line, target): the line counter and the file written to (0 first, 1 second) as the
// chunk is read.
using DivideProgress = std::function<void(std::int64_t line, int target)>;

// Without deletion a marker's own bytes go to the file that it begins; each occurrence switches
// once. Returns the line counter at the end.
// Requires: both markers non-empty.
std::int64_t RunDivide(const DivideOptions& options, ByteReader& source, ByteWriter& first,
                       ByteWriter& second, const DivideProgress& progress);

}  // namespace qv
