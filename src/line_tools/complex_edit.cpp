#include "line_tools/complex_edit.h"

#include <cstddef>

namespace qv {
namespace {

std::string_view StripLeading(std::string_view s, std::size_t most) {
  std::size_t i = 0;
  while (i < s.size() && i < most && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string_view StripTrailing(std::string_view s, bool tabsToo) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || (tabsToo && s[n - 1] == '\t'))) --n;
  return s.substr(0, n);
}

constexpr std::size_t kAll = std::string_view::npos;

// Every TAB of line replaced by blanks blanks (line itself when it holds none). line may lie in
// work: the result is built in spare, which then changes places with work.
std::string_view ReplaceTabs(std::string_view line, int blanks, std::string& work,
                             std::string& spare) {
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return line;
  std::string& out = spare;
  out.clear();
  std::size_t from = 0;
  while (tab != std::string_view::npos) {
    out.append(line.substr(from, tab - from));
    out.append(static_cast<std::size_t>(blanks), ' ');
    from = tab + 1;
    tab = line.find('\t', from);
  }
  out.append(line.substr(from));
  work.swap(spare);
  return work;
}

}  // namespace

void EditComplexLine(const ComplexEditOptions& o, std::string_view line, std::string& work,
                     std::string& spare, LinePieces& out) {
  out.Clear();
  if (o.removeAllLeading) line = StripLeading(line, kAll);
  if (o.trailing != TrailingRemoval::kNone) {
    line = StripTrailing(line, o.trailing == TrailingRemoval::kBlanksAndTabs);
  }
  if (o.leadingLimit > 0) line = StripLeading(line, static_cast<std::size_t>(o.leadingLimit));
  if (o.replaceTab) {
    line = ReplaceTabs(line, o.tabBlanks, work, spare);
    if (o.trimStartAfterTab) line = StripLeading(line, kAll);
    if (o.trimEndAfterTab) line = StripTrailing(line, false);
  }
  const auto cutStart = static_cast<std::size_t>(o.cutStart);
  const auto cutEnd = static_cast<std::size_t>(o.cutEnd);
  line = cutStart >= line.size() ? std::string_view() : line.substr(cutStart);
  line = cutEnd >= line.size() ? std::string_view() : line.substr(0, line.size() - cutEnd);
  const auto addStart = static_cast<std::size_t>(o.addStart);
  const auto addEnd = static_cast<std::size_t>(o.addEnd);
  const std::size_t length = addStart + line.size() + addEnd;
  const auto minLength = static_cast<std::size_t>(o.minLength);
  const std::size_t padding = length < minLength ? minLength - length : 0;
  if (o.lengthRange && (length + padding < static_cast<std::size_t>(o.rangeMin) ||
                        length + padding > static_cast<std::size_t>(o.rangeMax))) {
    return;
  }
  out.AddBlanks(addStart);
  out.Add(line);
  out.AddBlanks(addEnd + padding);
}

bool MarkerFollows(MarkerCondition condition, const LinePieces& written) {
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
