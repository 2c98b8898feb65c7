// Search-list replacement: reads a search list (search text in positions 1-40, replacement from
// 41) and the text lines of a source, and writes every line with CR LF, replaced at each
// position by the first entry in list order whose search text matches there. The list is held
// as an index when it fits the memory budget, else it is streamed again for every block of
// lines. Progress is reported per line; the Esc trap and file errors pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams.h"
#include "search_replace/list_entry.h"
#include "search_replace/text_scan.h"

namespace qv {

inline constexpr std::size_t kListIndexBudget = std::size_t{512} << 20;

inline constexpr unsigned kMostListThreads = 8;

struct ListReplaceOptions {
  int marker = 0;  // 1-255: this code ends a search text, so its trailing blanks count
  bool caseSensitive = false;
  bool simulate = true;   // TAB and 255 as blanks, a blank added at both line ends, shared blanks
  std::string condition;  // when not empty, only lines containing it are processed
  bool conditionCaseSensitive = false;
  std::size_t indexBudget = kListIndexBudget;           // bytes of list data indexed at one time
  std::size_t streamBlockBytes = std::size_t{4} << 20;  // source bytes per pass of a streamed list
  bool vectorFilter = true;  // a short indexed list is scanned with the vector filter
  // An indexed list works on batches of lines in this many threads; 0: one per processor (at
  // most kMostListThreads). A source of fewer than two batches is worked on in one thread.
  unsigned threads = 0;
  std::size_t batchBytes = std::size_t{256} << 10;
};

// Returns the number of source lines read.
std::int64_t RunListReplace(const ListReplaceOptions& options, ByteReader& list, ByteReader& source,
                            ByteWriter& sink, const LineProgress& progress);

// The search-list dialog, and the command-line mode when Shell().commandLine is set and
// errorCount is 0 (a batch run ends the program).
void ListReplace();

}  // namespace qv
