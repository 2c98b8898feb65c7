#include "search_replace/list_entry.h"

#include <cstdint>

#include "platform/text_case.h"

namespace qv {
namespace {

bool IsComment(std::string_view line) {
  return line.size() >= 4 && UpperChar(line[0]) == 'R' && UpperChar(line[1]) == 'E' &&
         UpperChar(line[2]) == 'M' && line[3] == ' ';
}

std::string_view TrimEndBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace

std::optional<ListEntry> ParseListLine(std::string_view line, int marker) {
  if (line.empty() || IsComment(line)) return std::nullopt;
  ListEntry e;
  e.search = TrimEndBlanks(line.substr(0, kSearchTextWidth));
  if (marker >= 1 && marker <= 255 && e.search.size() > 1 &&
      static_cast<std::uint8_t>(e.search.back()) == marker) {
    e.search.remove_suffix(1);
  }
  if (line.size() > kSearchTextWidth) e.replacement = line.substr(kSearchTextWidth);
  // A line of blanks only (a list an editor padded) would match at every position and delete
  // every character of every line: it is skipped like an empty line.
  if (e.search.empty() && TrimEndBlanks(e.replacement).empty()) return std::nullopt;
  return e;
}

}  // namespace qv
