// One line of a search list: the search text in positions 1 to 40 (blanks at its end dropped,
// and a marker code ending it), the replacement from position 41. Empty lines and "REM "
// comments hold no entry.
#pragma once

#include <optional>
#include <string_view>

namespace qv {

inline constexpr int kSearchTextWidth = 40;

// One entry of a search list, as views into its line.
struct ListEntry {
  std::string_view search;
  std::string_view replacement;
};

// The entry of one list line; none for an empty line, a line of blanks only or a "REM " comment.
std::optional<ListEntry> ParseListLine(std::string_view line, int marker);

}  // namespace qv
