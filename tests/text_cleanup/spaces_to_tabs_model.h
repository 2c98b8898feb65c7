// The literal reading of the space-to-TAB compression, one whole line at a time: the reference
// of the engine tests and the fuzzer.
#pragma once

#include <cstdint>
#include <string>

#include "text_cleanup/spaces_to_tabs.h"

namespace qv {

// One line the literal way: blanks and TABs gathered, written before the next character.
inline std::string SpacesToTabsModelLine(const SpacesToTabsOptions& o, const std::string& line) {
  std::string out;
  std::string tabs;
  std::string run;
  unsigned long column = 0;
  bool active = true;
  bool printable = false;
  for (char c : line) {
    const auto code = static_cast<std::uint8_t>(c);
    if (c == ' ' && active) {
      const unsigned long distance = 8 - column % 8;
      run.push_back(' ');
      if (run.size() == distance) {
        tabs.push_back(o.keepSingleBlanks && run.size() == 1 ? ' ' : '\t');
        column = 0;
        run.clear();
      }
    } else if (c == '\t' && active) {
      column = 0;
      tabs.push_back('\t');
      run.clear();
    } else if (c == ' ' || c == '\t') {
      run.push_back(c);
    } else if (code >= 32 || !o.dropCodes) {
      column += run.size() + 1;
      printable = true;
      if (o.startOnly) active = false;
      out += tabs + run + c;
      tabs.clear();
      run.clear();
    }
  }
  if (!printable && o.blankLinesEmpty) return "";
  if (!o.trimEnd) out += tabs + run;
  return out;
}

}  // namespace qv
