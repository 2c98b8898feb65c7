// Code page 437: the one character set of the program. Texts in our sources are UTF-8 and become
// code-page bytes through Cp(); only the terminal front end and the screen dump turn bytes back
// into Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The glyph shown for a byte; control codes map to their pictures (byte 0 to a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is codePoint; ASCII maps to itself.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// A UTF-8 text of our sources as code-page bytes ("░" becomes byte 176); unknown characters
// become "?".
std::string Cp(std::string_view utf8);

// Code-page bytes as UTF-8 glyphs, for screen dumps.
std::string Cp437ToUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace qv
