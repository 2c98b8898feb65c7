/*
 * Turns one line into a count of blanks, a piece of text and another count of blanks. Most steps
 * merely narrow a view of the line; characters are copied when a TAB is replaced or Joined builds
 * the whole string. The result may therefore view the caller's line or work, and both must stay
 * unchanged while it is in use.
 */
#include "line_tools/complex_edit.h"

#include <algorithm>
#include <cstddef>

namespace qv {
namespace {

// Removes up to most blanks; a TAB ends the run. With most 3, five leading blanks become two.
std::string_view StripLeading(std::string_view s, std::size_t most) {
  std::size_t i = 0;
  while (i < s.size() && i < most && s[i] == ' ') ++i;
  s.remove_prefix(i);
  return s;
}

std::string_view StripTrailing(std::string_view s, bool tabsToo) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || (tabsToo && s[n - 1] == '\t'))) --n;
  s.remove_suffix(s.size() - n);
  return s;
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
  // After the swap the view refers to work, so the next replacement with the same strings
  // invalidates it.
  work.swap(spare);
  return work;
}

}  // namespace

std::string ComplexLine::Joined() const {
  std::string whole(lead, ' ');
  whole.append(text);
  whole.append(tail, ' ');
  return whole;
}

ComplexLine EditComplexLine(const ComplexEditOptions& o, std::string_view line, std::string& work,
                            std::string& spare) {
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
  // Both cuts are bounded by what is left: cutting 5 and 5 from "ABCDEFG" leaves "FG" and then
  // nothing.
  line.remove_prefix(std::min(static_cast<std::size_t>(o.cutStart), line.size()));
  line.remove_suffix(std::min(static_cast<std::size_t>(o.cutEnd), line.size()));
  const auto addStart = static_cast<std::size_t>(o.addStart);
  const auto addEnd = static_cast<std::size_t>(o.addEnd);
  const std::size_t length = addStart + line.size() + addEnd;
  const auto minLength = static_cast<std::size_t>(o.minLength);
  // The comparison keeps the unsigned difference from wrapping. With addStart 2, a text of 5,
  // addEnd 1 and minLength 12, length is 8, padding 4 and the tail 5.
  const std::size_t padding = length < minLength ? minLength - length : 0;
  // The filter judges the final length, with added blanks and padding included.
  if (o.lengthRange && (length + padding < static_cast<std::size_t>(o.rangeMin) ||
                        length + padding > static_cast<std::size_t>(o.rangeMax))) {
    return {};
  }
  return {addStart, line, addEnd + padding};
}

}  // namespace qv
