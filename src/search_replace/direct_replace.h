// Direct replacement: reads the text lines of a source and writes each line with up to 12 search
// texts replaced, CR LF after every line and no end-of-file mark. At each position the first
// search text in entry order that matches and is accepted wins; replaced text is not searched
// again. Progress is reported per line; the Esc trap and file errors pass through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"
#include "search_replace/text_scan.h"

namespace qv {

inline constexpr int kMaxSearchPairs = 12;
// More threads add nothing: reading and writing the copy are then the bound.
inline constexpr unsigned kMostDirectThreads = 4;

struct SearchPair {
  std::string search;  // never empty
  std::string replacement;
};

// One hit, as the verification sees it.
struct DirectHit {
  std::int64_t lineNumber = 0;
  std::string_view line;     // the source line, or a window of a long line
  std::size_t position = 0;  // of the hit in the line, from 1
  int pair = 0;              // index into the pairs, from 0
  // The line position of line's first byte: a line longer than the buffer is seen in windows
  // that hold at least 80 bytes before the hit.
  std::size_t lineOffset = 0;
};

struct DirectReplaceOptions {
  std::vector<SearchPair> pairs;  // Requires: at most kMaxSearchPairs, in entry order
  bool everywhere = true;
  int start = 1;  // search range when not everywhere: hits that begin in start..end
  int end = 32000;
  bool stopAfterFirstHit = false;  // a line's first hit ends its search, replaced or not
  bool caseSensitive = false;      // false: compared in upper case
  // Asked for every hit when set; true replaces it, false lets the next pair try at the same
  // position. Without it every hit is replaced.
  std::function<bool(const DirectHit&)> verify;
  // Told of hits when there is no verification, for their display: of every hit when the work
  // runs in one thread; with worker threads of the first hit of each block of whole lines and of
  // every hit of a line longer than a block.
  std::function<void(const DirectHit&)> shown;
  // Without a verification a source of two blocks or more is worked on in blocks of about
  // blockBytes by this many threads; 0: one per processor, at most kMostDirectThreads.
  unsigned threads = 0;
  std::size_t blockBytes = std::size_t{512} << 10;
};

// Returns the number of lines read.
std::int64_t RunDirectReplace(const DirectReplaceOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress,
                              std::size_t chunkSize = kDefaultBufferSize);

// The choice between the direct replacement and the search list (main-menu choice 1).
void SearchReplaceMenu();
void DirectReplace();

}  // namespace qv
