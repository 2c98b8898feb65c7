// The one-line edits of the line manipulations 1 to 4: trimming blanks and control codes,
// copying a column range (alone, moved within the line or pasted into another file's line),
// cutting a range (the removed text handed back) and inserting a text at a column. Each takes a
// line and puts the result into pieces that view the line, the options or a work string of
// the caller's; nothing here reads or writes files.
#pragma once

#include <string>
#include <string_view>

#include "line_tools/line_pieces.h"

namespace qv {

struct TrimOptions {
  bool replaceTab = true;         // a TAB becomes one blank
  bool deleteTabEnds = false;     // blanks and TABs stripped at both ends (TABs not replaced)
  bool replace255 = true;         // code 255 becomes a blank
  bool eliminateControls = true;  // codes below 32 dropped (TAB too unless replaced)
};

enum class PasteKind {
  kNone,      // the copied part alone
  kIntoFile,  // into the paste file's line at pasteOffset
  kMove,      // within the line, before column moveTo
};

struct CopyOptions {
  int start = 1;  // the copied part: columns start to end, 1 <= start <= end
  int end = 1;
  bool fill = true;  // lines shorter than end padded with blanks to end first
  PasteKind paste = PasteKind::kNone;
  int pasteOffset = 0;   // kIntoFile: characters of the paste line before the copy
  int moveTo = 0;        // kMove: a column before start or after end
  bool moveFill = true;  // kMove after end: lines shorter than moveTo padded to moveTo - 1
};

enum class CutKind {
  kToMark = 1,    // from the line start through the first mark
  kBetweenMarks,  // from the first mark through the second (or to the end)
  kColumns,       // columns from to to
  kAtEnd,         // the last count characters
};

struct CutOptions {
  CutKind kind = CutKind::kColumns;
  char mark = '\0';
  int from = 1;  // kColumns: 1 <= from <= to
  int to = 1;
  int count = 1;  // kAtEnd
};

struct InsertOptions {
  std::string text;        // not empty
  int position = 1;        // 1 the line start, 9999 the line end, else the column of the text
  bool alsoEmpty = false;  // positions 1 and 9999: empty lines receive the text too
  bool addSpaces = false;  // short lines padded so that the text starts at position
  bool noInsert = false;   // short lines left unchanged (when addSpaces is off)
};

inline constexpr int kLineEndPosition = 9999;

// readable: bytes from the line's start that may be read, so that the scan for codes takes
// whole vectors. Requires: readable >= line.size().
std::string_view TrimLine(const TrimOptions& options, std::string_view line, std::string& work,
                          std::size_t readable);

// The result of copying into out; pasteLine is the paste file's line (kIntoFile only, empty
// when that file is used up). scratch and work hold padded lines.
void CopyLinePart(const CopyOptions& options, std::string_view line, std::string_view pasteLine,
                  std::string& work, std::string& scratch, LinePieces& out);

// The line without the cut range into out; removed receives the range (a view into line).
// readable as for TrimLine. Requires: readable >= line.size().
void CutLine(const CutOptions& options, std::string_view line, std::size_t readable,
             std::string_view& removed, LinePieces& out);

void InsertIntoLine(const InsertOptions& options, std::string_view line, LinePieces& out);

}  // namespace qv
