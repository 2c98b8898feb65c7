// Flow text: reads the text lines of a source and writes them joined into paragraphs, with line
// hyphens removed (and restored before a capital), blanks, TABs and control codes cleaned up,
// and a line end kept only after short lines; the copy ends with CR, LF and code 26. Progress is
// reported per line; the Esc trap and file errors raised there or by the streams pass through.
#pragma once

#include <cstdint>

#include "platform/streams.h"
#include "search_replace/text_scan.h"

namespace qv {

struct FlowTextOptions {
  int paragraphSign = 1;  // code 20: 1 removed, 0 kept, 1000 replaced by CR LF
  int allLeadingBlanks = 1;
  int leadingBlankLimit = 10000;  // blanks removed at a line start; 10000 means all
  int trailingBlanks = 1;
  int hyphens = 1;
  int addBlank = 1;
  int tab = 1;  // 1000 kept, 1 to 80 replaced by that many blanks, 0 removed
  int controlCodes = 1;
};

// Returns the number of lines read.
std::int64_t RunFlowText(const FlowTextOptions& options, ByteReader& source, ByteWriter& sink,
                         const LineProgress& progress);

// Main-menu choice 3.
void FlowText();
// The pre-pass of the direct replacement: the defaults taken without asking, then the file
// dialogs and the run.
void FlowTextPrePass();

}  // namespace qv
