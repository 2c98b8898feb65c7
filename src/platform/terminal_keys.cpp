/*
 * Translates curses input into the program's keys, text-mode colours into terminal styles, and a
 * window size into the lines of the notice asking for a larger one. It keeps no state and makes no
 * curses call: key codes, colour support and dimensions come in as arguments, so results depend on
 * these alone. The three jobs are independent, and the terminal front end runs them while reading
 * input, drawing cells and finding the window too small.
 */
#include "platform/terminal_keys.h"

#include <algorithm>
#include <sstream>

#include "platform/cp437.h"

namespace qv {
namespace {

TerminalInput KeyInput(Key key) { return {TerminalInputKind::kKey, key}; }

TerminalInput DecodeFunctionKey(int code, const TerminalKeyCodes& codes) {
  if (code == codes.resize) return {TerminalInputKind::kResize, {}};
  if (code == codes.backspace) return KeyInput(Key::Plain(kKeyBackspace));
  if (code == codes.enter) return KeyInput(Key::Plain(kKeyEnter));
  // Relies on the scan codes of F1 to F10 being consecutive: f0 + 3 gives kScanF1 + 2. Higher
  // function keys fall through to the table.
  if (code > codes.f0 && code <= codes.f0 + 10) {
    return KeyInput(Key::Extended(static_cast<std::uint8_t>(kScanF1 + code - codes.f0 - 1)));
  }
  const struct {
    int code;
    ScanCode scan;
  } kTable[] = {
      {codes.up, kScanUp},         {codes.down, kScanDown},         {codes.left, kScanLeft},
      {codes.right, kScanRight},   {codes.home, kScanHome},         {codes.end, kScanEnd},
      {codes.pageUp, kScanPageUp}, {codes.pageDown, kScanPageDown}, {codes.insert, kScanInsert},
      {codes.del, kScanDelete},    {codes.a1, kScanHome},           {codes.a3, kScanPageUp},
      {codes.c1, kScanEnd},        {codes.c3, kScanPageDown},
  };
  for (const auto& row : kTable) {
    if (code == row.code) return KeyInput(Key::Extended(row.scan));
  }
  return {};
}

TerminalInput DecodeCharacter(std::uint32_t value) {
  switch (value) {
    case 0:
      return {};
    case 3:
      return {TerminalInputKind::kInterrupt, {}};
    case '\n':
    case '\r':
      return KeyInput(Key::Plain(kKeyEnter));
    case 127:
      // Most terminals send DEL for the Backspace key.
      return KeyInput(Key::Plain(kKeyBackspace));
    default:
      break;
  }
  const auto byte = UnicodeToCp437(static_cast<char32_t>(value));
  if (!byte) return {};
  return KeyInput(Key::Plain(*byte));
}

}  // namespace

TerminalInput DecodeTerminalKey(bool functionKey, std::uint32_t value,
                                const TerminalKeyCodes& codes) {
  // Key codes and characters are separate number ranges, so the flag must be tested before the
  // value means anything.
  if (functionKey) return DecodeFunctionKey(static_cast<int>(value), codes);
  return DecodeCharacter(value);
}

int TerminalColourOf(int textModeColour) {
  // Text mode numbers blue, green, red as bits 0, 1, 2; the terminal the other way round.
  const int c = textModeColour & 7;
  // Green stays in the middle while blue and red swap: 1 becomes 4, and 6 becomes 3.
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

TerminalStyle MapTextModeColour(int fore, int back, ColourSupport support) {
  TerminalStyle style;
  const bool bright = (fore & 8) != 0;
  style.blink = (fore & 16) != 0;
  style.fore = TerminalColourOf(fore);
  style.back = TerminalColourOf(back);
  switch (support) {
    case ColourSupport::kSixteen:
      style.fore += bright ? 8 : 0;
      // Numbers run from 1 to 128, as PairFor takes 0 for the default colours. Fore 14 on back 1
      // gives 1 + 16 + 14 = 31.
      style.combination = 1 + 16 * (back & 7) + (fore & 15);
      return style;
    case ColourSupport::kEight:
      style.bold = bright;
      // Bold carries the brightness here, so fore 6 and fore 14 share one pair.
      style.combination = 1 + 16 * (back & 7) + (fore & 7);
      return style;
    case ColourSupport::kNone:
      // Dark text on a coloured background is the inverse of the plain look.
      style.bold = bright;
      style.reverse = (back & 7) != 0 && (fore & 7) == 0;
      style.fore = 0;
      style.back = 0;
      return style;
  }
  return style;
}

namespace {

// Adds the phrases of one paragraph to lines of at most width characters. A phrase too long
// for a line is taken word by word, and a word too long is cut.
void WrapPhrases(const std::vector<std::string>& phrases, std::size_t width,
                 std::vector<std::string>& lines, bool& lineOpen) {
  for (std::string phrase : phrases) {
    if (phrase.size() > width && phrase.find(' ') != std::string::npos) {
      std::istringstream words(phrase);
      std::vector<std::string> parts;
      for (std::string word; words >> word;) parts.push_back(word);
      // The parts hold no spaces, so this goes only one level deep. Sharing lines and lineOpen
      // lets the words continue the line already begun.
      WrapPhrases(parts, width, lines, lineOpen);
      continue;
    }
    // Width must be at least 1, or this would never end. At width 3, "terminal" leaves "ter" and
    // "min" here, and "al" opens the next line.
    while (phrase.size() > width) {
      lines.push_back(phrase.substr(0, width));
      phrase.erase(0, width);
      lineOpen = false;
    }
    if (lineOpen && lines.back().size() + 1 + phrase.size() <= width) {
      lines.back() += " " + phrase;
    } else {
      lines.push_back(phrase);
      lineOpen = true;
    }
  }
}

std::vector<std::string> Wrapped(const std::vector<std::string>& phrases, std::size_t width) {
  std::vector<std::string> lines;
  bool lineOpen = false;
  WrapPhrases(phrases, width, lines, lineOpen);
  return lines;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::vector<std::string> EnlargeMessageLines(int width, int height) {
  const std::size_t columns = static_cast<std::size_t>(std::max(1, width));
  const std::vector<std::string> request =
      Wrapped({"Please", "enlarge", "the", "terminal", "to", "at", "least", SizeText(80, 25),
               "(now", SizeText(width, height) + ")."},
              columns);
  std::vector<std::string> keys = Wrapped({"q", "or", "Ctrl-C", "quits."}, columns);
  const std::size_t rows = static_cast<std::size_t>(std::max(0, height));
  std::vector<std::string> lines = request;
  // The keys that quit matter most when the rows are few; a blank line parts them when there
  // is room.
  if (lines.size() + 1 + keys.size() <= rows) lines.push_back("");
  // With fewer rows than key lines, the request is dropped entirely; zero rows give an empty
  // result.
  if (rows < keys.size()) {
    keys.resize(rows);
    return keys;
  }
  // At 20 x 3 the request wraps to four lines and the keys to one, so the first two request lines
  // stay.
  if (lines.size() + keys.size() > rows) lines.resize(rows - keys.size());
  lines.insert(lines.end(), keys.begin(), keys.end());
  return lines;
}

}  // namespace qv
