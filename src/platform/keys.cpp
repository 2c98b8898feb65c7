/*
 * Converts key-script text to Key values and back. ParseKeyScript walks the text once: a name in
 * angle brackets is looked up by ParseName, first in the table and then as a number, while other
 * characters go through the code-page conversion. KeyName searches the same table in the other
 * direction and falls back to the number or the bare character.
 */
#include "platform/keys.h"

#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/text_case.h"

namespace qv {
namespace {

// The name has no angle brackets: ParseKeyScript cuts them off and KeyName puts them back.
struct NamedKey {
  std::string_view name;
  Key key;
};

// One table serves parsing and naming; the first name of a key is the one written.
constexpr NamedKey kNamedKeys[] = {
    {"CR", {kKeyEnter, false}},
    {"Enter", {kKeyEnter, false}},
    {"Esc", {kKeyEsc, false}},
    {"Tab", {kKeyTab, false}},
    {"BS", {kKeyBackspace, false}},
    {"Space", {' ', false}},
    {"lt", {'<', false}},
    {"F1", {kScanF1, true}},
    {"F2", {kScanF2, true}},
    {"F3", {kScanF3, true}},
    {"F4", {kScanF4, true}},
    {"F5", {kScanF5, true}},
    {"F6", {kScanF6, true}},
    {"F7", {kScanF7, true}},
    {"F8", {kScanF8, true}},
    {"F9", {kScanF9, true}},
    {"F10", {kScanF10, true}},
    {"Home", {kScanHome, true}},
    {"End", {kScanEnd, true}},
    {"PageUp", {kScanPageUp, true}},
    {"PageDown", {kScanPageDown, true}},
    {"Up", {kScanUp, true}},
    {"Down", {kScanDown, true}},
    {"Left", {kScanLeft, true}},
    {"Right", {kScanRight, true}},
    {"Insert", {kScanInsert, true}},
    {"Del", {kScanDelete, true}},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ToUpper(a) == ToUpper(b);
}

// Base 0 lets strtol choose the number's base from its prefix, so "Char-65", "Char-0x41" and
// "Char-0101" all give the plain key 65.
std::optional<Key> ParseCharName(std::string_view name) {
  if (name.size() <= 5 || !SameNameIgnoringCase(name.substr(0, 5), "Char-")) return std::nullopt;
  // strtol needs a terminated string, and the view ends in the middle of the script.
  const std::string digits(name.substr(5));
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 0);
  // The range is tested before the cast to a byte, which would turn 256 into 0.
  if (end == digits.c_str() || *end != '\0' || value < 0 || value > 255) return std::nullopt;
  return Key::Plain(static_cast<std::uint8_t>(value));
}

std::optional<Key> ParseName(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (SameNameIgnoringCase(named.name, name)) return named.key;
  }
  return ParseCharName(name);
}

}  // namespace

std::string Key::AsString() const {
  // The braces build the string from two chars, so the leading zero byte is kept; F1 gives the
  // bytes 0 and 59.
  if (extended) return std::string{'\0', static_cast<char>(code)};
  return std::string(1, static_cast<char>(code));
}

namespace {

// At most 24 characters of a refused name, its control codes and other bytes outside printable
// ASCII as "?", so that a script cannot send escape sequences to the terminal through the
// message.
std::string ShownName(std::string_view name) {
  constexpr std::size_t kShown = 24;
  std::string shown;
  for (const char c : name.substr(0, kShown)) shown.push_back(c >= 32 && c < 127 ? c : '?');
  if (name.size() > kShown) shown += "...";
  return shown;
}

}  // namespace

// A failure returns no keys, not even those already read. An empty script also gives an empty
// vector but leaves error untouched, so only the message tells the two apart. The error pointer
// may be null.
std::vector<Key> ParseKeyScript(std::string_view script, KeyScriptError* error) {
  std::vector<Key> keys;
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '<') {
      const auto close = script.find('>', i);
      const auto key = close == std::string_view::npos
                           ? std::nullopt
                           : ParseName(script.substr(i + 1, close - i - 1));
      if (!key) {
        if (error) {
          // An unclosed name is reported up to the end of the script. The position counts from 1:
          // "ab<Foo>" is refused at byte 3.
          const std::size_t end = close == std::string_view::npos ? script.size() : close + 1;
          error->message = "unknown key name in key script at byte " + std::to_string(i + 1) +
                           ": " + ShownName(script.substr(i, end - i));
        }
        return {};
      }
      keys.push_back(*key);
      i = close + 1;
      continue;
    }
    // One UTF-8 character: its code-page byte.
    std::size_t length = 1;
    // The lead byte tells the length of the sequence; it must be unsigned, since a negative char
    // would fail these comparisons.
    const auto lead = static_cast<unsigned char>(c);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    const std::string bytes = Cp(script.substr(i, length));
    // A "?" that the script did not contain itself counts as a failed conversion.
    if (bytes.size() != 1 || (bytes[0] == '?' && script[i] != '?')) {
      if (error) error->message = "character without a code-page byte in key script";
      return {};
    }
    keys.push_back(Key::Plain(static_cast<std::uint8_t>(bytes[0])));
    i += length;
  }
  return keys;
}

std::string KeyName(const Key& key) {
  // The table goes first because a bare "<" would be read back as the start of a name.
  for (const auto& named : kNamedKeys) {
    if (named.key == key) return "<" + std::string(named.name) + ">";
  }
  if (key.extended || key.code < 32 || key.code >= 127) {
    return "<Char-" + std::to_string(key.code) + ">";
  }
  return std::string(1, static_cast<char>(key.code));
}

}  // namespace qv
