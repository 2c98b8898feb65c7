// Keys as the program sees them: a plain key (one code-page byte) or an extended key (a scan
// code), and the key-script notation that names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum ScanCode : std::uint8_t {
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF3 = 61,
  kScanF4 = 62,
  kScanF5 = 63,
  kScanF6 = 64,
  kScanF7 = 65,
  kScanF8 = 66,
  kScanF9 = 67,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
};

inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;

struct Key {
  std::uint8_t code = 0;  // the byte, or the scan code of an extended key
  bool extended = false;

  static Key Plain(std::uint8_t c) { return {c, false}; }
  static Key Extended(std::uint8_t scan) { return {scan, true}; }
  bool IsPlain(std::uint8_t c) const { return !extended && code == c; }
  bool IsEsc() const { return IsPlain(kKeyEsc); }
  // The key as a string of one byte, or two (0 and the scan code) for an extended key.
  std::string AsString() const;
  bool operator==(const Key&) const = default;
};

struct KeyScriptError {
  std::string message;
};

// Parses the key notation: every character stands for itself except "<" and line ends (ignored);
// named keys such as <CR>, <Esc>, <F1>, <Char-65>, <lt>. Non-ASCII UTF-8 characters become their
// code-page byte. An unknown name or character gives an error.
std::vector<Key> ParseKeyScript(std::string_view script, KeyScriptError* error);

// The name of a key in the notation ("<F1>", "a", "<lt>").
std::string KeyName(const Key& key);

}  // namespace qv
