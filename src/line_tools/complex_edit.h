// The complex line edit (line manipulation 5): a fixed chain of optional steps on each line
// (blanks and TABs at both ends, TAB replacement, cutting and adding characters, a minimum
// length, a length filter) and the test that decides whether a marker line follows a written
// line. Pure functions; nothing here reads or writes files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// A result line of the complex edit: lead blanks, a text, then tail blanks, so that a copy of
// the text is needed only where a TAB was replaced.
struct ComplexLine {
  std::size_t lead = 0;
  std::string_view text;  // a view into the line or into a work string
  std::size_t tail = 0;

  std::size_t Size() const { return lead + text.size() + tail; }
  bool Empty() const { return Size() == 0; }
  // Requires: !Empty()
  char Front() const { return lead > 0 || text.empty() ? ' ' : text.front(); }
  std::string Joined() const;
};

// The line after the chain of steps (work and spare are used on the way; the text may view
// work); an empty line when the length filter leaves it out.
ComplexLine EditComplexLine(const ComplexEditOptions& options, std::string_view line,
                            std::string& work, std::string& spare);

// Whether the written line (anything with Empty() and Front()) passes the marker condition.
template <class Line>
bool MarkerFollows(MarkerCondition condition, const Line& written) {
  switch (condition) {
    case MarkerCondition::kAlways:
      return true;
    case MarkerCondition::kAfterEmpty:
      return written.Empty();
    case MarkerCondition::kAfterNonEmpty:
      return !written.Empty();
    case MarkerCondition::kAfterDigit:
      return !written.Empty() && written.Front() >= '0' && written.Front() <= '9';
  }
  return true;
}

}  // namespace qv
