// The viewer's search over a file's bytes: the first line of a range that holds a text, compared
// without case distinction (and, in the quick listing, as the prepared line shows it). Reader
// errors pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "line_tools/file_viewer.h"
#include "platform/streams.h"

namespace qv {

struct SearchRequest {
  std::string text;  // compared without case distinction
  std::int64_t fromLine = 1;
  std::int64_t toLine = 0;
  bool quickListing = false;  // lines are searched as PrepareViewLine makes them
  std::size_t chunkSize = 96 << 10;
  // Where the source reads at offsets, a large range is first scanned for where matches may
  // start on this many threads (0: as many as pay), in pieces of pieceSize bytes.
  unsigned threads = 0;
  std::size_t pieceSize = 1 << 20;
};

struct SearchHit {
  std::int64_t line = 0;
  std::size_t column = 0;  // 1-based
  std::string lineText;    // the line's first 80 characters as searched
  std::string matched;     // the matched piece as written in the line
};

// The first line from fromLine to toLine that holds the text, at its first position.
std::optional<SearchHit> SearchLines(ByteReader& source, const LineIndex& index,
                                     const SearchRequest& request);

}  // namespace qv
