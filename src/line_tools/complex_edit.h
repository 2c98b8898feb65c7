// The complex line edit (line manipulation 5): a fixed chain of optional steps on each line
// (blanks and TABs at both ends, TAB replacement, cutting and adding characters, a minimum
// length, a length filter) and the test that decides whether a marker line follows a written
// line. Pure functions; nothing here reads or writes files.
#pragma once

#include <string>
#include <string_view>

#include "line_tools/line_pieces.h"

namespace qv {

enum class TrailingRemoval { kNone = 0, kBlanks = 1, kBlanksAndTabs = 3 };

enum class MarkerCondition : char {
  kAlways = 'A',
  kAfterEmpty = 'E',
  kAfterNonEmpty = 'N',
  kAfterDigit = 'Z',  // the line written starts with "0" to "9"
};

struct ComplexEditOptions {
  bool removeAllLeading = false;
  int leadingLimit = 0;  // at most this many leading blanks removed (0: none)
  TrailingRemoval trailing = TrailingRemoval::kNone;
  bool replaceTab = false;
  int tabBlanks = 0;  // blanks per TAB; 0 deletes TABs
  bool trimStartAfterTab = false;
  bool trimEndAfterTab = false;
  int cutStart = 0;
  int cutEnd = 0;
  int addStart = 0;
  int addEnd = 0;
  int minLength = 0;         // padded with blanks up to this length
  bool lengthRange = false;  // lines shorter than rangeMin or longer than rangeMax become empty
  int rangeMin = 1;
  int rangeMax = 32000;
  bool emptyLines = true;  // empty result lines are written
  int markerInterval = 0;  // a marker line may follow every n-th written line; 0: never
  char markerCode = '\0';
  MarkerCondition markerCondition = MarkerCondition::kAlways;
};

// The line after the chain of steps into out, as pieces of line, work and blanks (spare is
// used on the way).
void EditComplexLine(const ComplexEditOptions& options, std::string_view line, std::string& work,
                     std::string& spare, LinePieces& out);

// Whether the written line passes the marker condition.
bool MarkerFollows(MarkerCondition condition, const LinePieces& written);

}  // namespace qv
