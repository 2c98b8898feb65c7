// Flow text: reads the text lines of a source and writes them joined into paragraphs, with line
// hyphens removed (and restored before a capital), blanks, TABs and control codes cleaned up,
// and a line end kept only after short lines; the copy ends with CR, LF and code 26. Progress is
// reported per line; the Esc trap and file errors raised there or by the streams pass through.
#pragma once

#include <cstdint>

#include "platform/streams.h"
#include "search_replace/text_scan.h"

namespace qv {

// What becomes of the paragraph sign, code 20.
enum class ParagraphSign { kRemoved, kKept, kLineEnd };

struct FlowTextOptions {
  ParagraphSign paragraphSign = ParagraphSign::kRemoved;
  // Every blank at a line start removed before its control codes are handled.
  bool leadingBlanksFirst = true;
  // Blanks at the start of the cleaned line: all removed, or else at most leadingBlankLimit.
  bool allLeadingBlanks = true;
  int leadingBlankLimit = 0;
  bool trailingBlanks = true;  // removed
  bool hyphens = true;         // a hyphen at a line end removed (restored before a capital)
  bool addBlank = true;        // a blank after the last word of a line
  bool keepTabs = false;
  int tabBlanks = 1;         // unless kept, a TAB becomes this many blanks (0 to 80; 0 removes it)
  bool controlCodes = true;  // codes below 32 removed from position 3 on
};

// Returns the number of lines read. A line longer than chunkSize is worked on in pieces of
// about that size, so memory stays bounded and progress (with the line's number) comes for
// every piece.
std::int64_t RunFlowText(const FlowTextOptions& options, ByteReader& source, ByteWriter& sink,
                         const LineProgress& progress, std::size_t chunkSize = kDefaultBufferSize);

// Main-menu choice 3.
void FlowText();
// The pre-pass of the direct replacement: the defaults taken without asking, then the file
// dialogs and the run.
void FlowTextPrePass();

}  // namespace qv
