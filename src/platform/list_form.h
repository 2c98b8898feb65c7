// A number as it stands inside a line of text: a leading blank (or its minus sign), the digits
// and one trailing blank.
#pragma once

#include <string>

namespace qv {

inline std::string ListForm(long long value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

}  // namespace qv
