// Byte-level replacement: reads any file byte by byte (code 26 and NUL are ordinary bytes) and
// writes a copy in which single codes are replaced through a table, or every non-overlapping
// occurrence of a code sequence is replaced by another sequence or by a running number between
// two texts. Nothing else is added to the copy. Progress unit: the line number (1 plus the CRs
// read), reported once for every chunk that holds a CR. Reader, writer and progress errors (the
// Esc trap) pass through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

// The buffer size for the source and the copy: the engine reads and writes chunks of it.
inline constexpr std::size_t kCodeReplaceBufferSize = 1 << 16;

struct CodePair {
  int search = 0;       // 0-255
  int replacement = 0;  // 0-255; 0 deletes the byte
};

struct CodeSearchReplaceOptions {
  bool table = true;  // true: the code table; false: the sequence (or numbering) mode
  // Table mode: the pairs in the order of entry; the first pair with a byte's code wins.
  std::vector<CodePair> pairs;
  // Sequence mode.
  std::string search;       // S, 1-99 bytes
  std::string replacement;  // R; with numbering the text before the number
  bool numbering = false;
  std::string after;            // A, numbering only: the text after the number
  std::int64_t nextNumber = 0;  // N, written in decimal and counted up at every hit
};

struct CodeSearchReplaceResult {
  std::int64_t hits = 0;
  std::int64_t lines = 1;  // 1 plus the CRs of the source
};

// Requires: in sequence mode a non-empty search string.
CodeSearchReplaceResult RunCodeSearchReplace(const CodeSearchReplaceOptions& options,
                                             ByteReader& source, ByteWriter& copy,
                                             const LineProgress& progress);

// Menu II choice 3: its menu, the table or sequence entry, the files and the pass.
void CodeSearchReplace();

}  // namespace qv
