// Table tools (line manipulation 6): the first pass reads the text lines of a source as records
// of fields ended by a field mark, appends the marks a line lacks and writes the copy while it
// measures every field; the second pass reads that copy again and writes a table of padded
// columns, each followed by "|". Progress unit: the line, from 1. The Esc trap and file errors
// raised there or by the streams pass through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

struct TableToolsOptions {
  char mark = '\t';
  bool disregardQuotes = false;     // a mark between quotation marks is text
  int minMarks = 1;                 // G: every line gets at least this many marks
  std::size_t chunkSize = 1 << 16;  // bytes read at a time
};

struct TableLayout {
  std::vector<std::uint64_t> widths;  // index k: the widest field k seen (index 0 unused)
  std::int64_t fieldCount = 0;        // L: the most fields seen in one line
  // The width of column k (0 for a column never seen).
  std::uint64_t Width(std::int64_t k) const {
    return k < static_cast<std::int64_t>(widths.size()) ? widths[static_cast<std::size_t>(k)] : 0;
  }
};

struct TableMarksResult {
  std::int64_t lines = 0;  // lines written to the copy
  bool stopped = false;    // a line held more than G + 97 fields; it and the rest were not written
  std::int64_t fieldsAtStop = 0;  // the field number that stopped it
  TableLayout layout;
};

TableMarksResult RunTableMarks(const TableToolsOptions& options, ByteReader& source,
                               ByteWriter& copy, const LineProgress& progress = {});

// Writes the table of the copy's lines; returns the number of lines.
std::int64_t RunBuildTable(const TableToolsOptions& options, const TableLayout& layout,
                           ByteReader& copy, ByteWriter& table, const LineProgress& progress = {});

// The table file's name without its extension: the copy's name up to and including its last
// ".", or empty when it has none.
std::string TableFileStem(std::string_view copyName);

}  // namespace qv
