// Line manipulations: reads the text lines of a source, turns each into a result line with one
// of the edits of line_edits.h or complex_edit.h and writes the results with CR LF. A paste file
// is read alongside (its lines beyond the source's end close the copy), the text cut from each
// line goes to a second writer, and marker lines may follow every n-th written line. Progress:
// the number of the source line (from 1) at the start of every block of 1024 lines. The Esc
// trap and file errors raised there or by the streams pass through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "line_tools/complex_edit.h"
#include "line_tools/line_edits.h"
#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

using LineEdit =
    std::variant<TrimOptions, CopyOptions, CutOptions, InsertOptions, ComplexEditOptions>;

struct LineManipulationStreams {
  ByteReader& source;
  ByteWriter& copy;
  ByteReader* paste = nullptr;      // CopyOptions pasting into a file: that file
  ByteWriter* deleted = nullptr;    // CutOptions: the removed text, one line per line written
  std::size_t chunkSize = 1 << 16;  // source bytes read at a time
};

struct LineManipulationResult {
  std::int64_t lines = 0;      // source lines read
  std::int64_t written = 0;    // result lines written
  std::int64_t markers = 0;    // marker lines written
  std::int64_t pasteRest = 0;  // paste-file lines copied after the source had ended
};

LineManipulationResult RunLineManipulation(const LineEdit& edit,
                                           const LineManipulationStreams& streams,
                                           const LineProgress& progress = {});

// The end of the complex edit's copy: the text as a last line when there is one, then
// eofSigns codes 26 without a line end.
void WriteComplexEnd(ByteWriter& copy, const std::optional<std::string>& text, int eofSigns);

// Menu II choice 2: the menu of the six line manipulations and their shared frame.
void LineManipulations();

}  // namespace qv
