#include "platform/terminal_keys.h"

#include <sstream>

#include "platform/cp437.h"

namespace qv {
namespace {

TerminalInput KeyInput(Key key) { return {TerminalInputKind::kKey, key}; }

TerminalInput DecodeFunctionKey(int code, const TerminalKeyCodes& codes) {
  if (code == codes.resize) return {TerminalInputKind::kResize, {}};
  if (code == codes.backspace) return KeyInput(Key::Plain(kKeyBackspace));
  if (code == codes.enter) return KeyInput(Key::Plain(kKeyEnter));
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
  if (functionKey) return DecodeFunctionKey(static_cast<int>(value), codes);
  return DecodeCharacter(value);
}

int TerminalColourOf(int textModeColour) {
  // Text mode numbers blue, green, red as bits 0, 1, 2; the terminal the other way round.
  const int c = textModeColour & 7;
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
      style.combination = 1 + 16 * (back & 7) + (fore & 15);
      return style;
    case ColourSupport::kEight:
      style.bold = bright;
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

std::vector<std::string> EnlargeMessageLines(int width, int height) {
  std::ostringstream text;
  text << "Please enlarge the terminal to at least 80 x 25 (now " << width << " x " << height
       << ")";
  std::istringstream words(text.str());
  std::vector<std::string> lines;
  std::string word;
  while (words >> word) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= static_cast<std::size_t>(width))
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  return lines;
}

}  // namespace qv
