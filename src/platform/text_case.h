// Upper-case and lower-case conversion and the string order shared by every comparison: a-z and
// A-Z, plus the code-page letter pairs (small/capital) of the program's character set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Byte-indexed tables, for hot loops.
const std::array<std::uint8_t, 256>& UpperTable();
const std::array<std::uint8_t, 256>& LowerTable();

inline char UpperChar(char c) {
  return static_cast<char>(UpperTable()[static_cast<std::uint8_t>(c)]);
}

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Byte order by unsigned code; a prefix is the smaller. Returns <0, 0 or >0.
int CompareBytes(std::string_view a, std::string_view b);

// Blanks (code 32) removed at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace qv
