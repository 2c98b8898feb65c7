// The pure parts of the terminal front end: terminal key codes to keys, text-mode colours to
// terminal colours and the message shown in a terminal that is too small. No curses here; the
// front end passes the curses constants in as plain numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace qv {

// The curses codes of the function keys the decoder knows.
struct TerminalKeyCodes {
  int f0 = 0;  // F1 ... F10 are f0 + 1 ... f0 + 10
  int up = 0;
  int down = 0;
  int left = 0;
  int right = 0;
  int home = 0;
  int end = 0;
  int pageUp = 0;
  int pageDown = 0;
  int insert = 0;
  int del = 0;
  int backspace = 0;
  int enter = 0;
  int resize = 0;
  // The keypad's corners: home, page up, end, page down.
  int a1 = 0;
  int a3 = 0;
  int c1 = 0;
  int c3 = 0;
};

// kInterrupt is Ctrl-C, which raw keyboard mode delivers as a character instead of a signal.
enum class TerminalInputKind { kKey, kResize, kInterrupt, kIgnored };

struct TerminalInput {
  TerminalInputKind kind = TerminalInputKind::kIgnored;
  Key key;
  bool operator==(const TerminalInput&) const = default;
};

// One result of the terminal's wide-character read: a function-key code when functionKey is
// set, else a Unicode character. Characters become code-page bytes (unmappable ones and NUL are
// ignored), line ends Enter 13, DEL Backspace 8, Ctrl-C an interrupt; function keys become
// extended keys by scan code.
TerminalInput DecodeTerminalKey(bool functionKey, std::uint32_t value,
                                const TerminalKeyCodes& codes);

// How many colours the terminal draws: none (attributes only), 8, or 16 (bright foregrounds of
// their own).
enum class ColourSupport { kNone, kEight, kSixteen };

// A cell's look on the terminal. Colour numbers are the terminal's (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, +8 bright).
struct TerminalStyle {
  int combination = 0;  // 1-128 (fore and back), 0 when drawn without colour
  int fore = 0;
  int back = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const TerminalStyle&) const = default;
};

// Combinations are 1 ... kTerminalColourCombinations.
inline constexpr int kTerminalColourCombinations = 128;

// The terminal's colour number of text-mode colour 0-7 (1 blue, 2 green, 3 cyan, 4 red, ...).
int TerminalColourOf(int textModeColour);

// The style of a cell with text-mode foreground 0-31 (8 bright, 16 blink) and background 0-7.
// Combinations are numbered 1 + 16 * background + foreground (with 8 colours the bright ones
// share the combination of their dark colour and are bold).
TerminalStyle MapTextModeColour(int fore, int back, ColourSupport support);

// The lines asking a terminal of width x height for a larger one and naming the keys that quit,
// wrapped at words to the width (a word longer than the width is cut) and at most height lines.
// Sizes such as "80 x 25" stay on one line where the width allows.
std::vector<std::string> EnlargeMessageLines(int width, int height);

}  // namespace qv
