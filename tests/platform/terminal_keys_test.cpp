/*
 * Checks the pure functions between a terminal and a text-mode program: decoding input into keys,
 * mapping colours to terminal styles, and wrapping the message that asks for a larger window.
 * Decoding takes a flag that tells function codes from characters, the value, and a table of key
 * codes, so the tests need no real terminal. Colours go from text-mode numbers to terminal
 * numbers, and the style adds a combination number and attributes according to what the terminal
 * supports. Most tests walk a table of named cases and compare whole results.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/sample_key_codes.h"

namespace qv {
namespace {

TerminalInput Typed(Key key) { return {TerminalInputKind::kKey, key}; }
// A default TerminalInput stands for input that gives no key, so these cases also depend on its
// default kind.
TerminalInput Ignored() { return {}; }

TEST(DecodeTerminalKey, FunctionKeysBecomeScanCodes) {
  const TerminalKeyCodes codes = SampleCodes();
  // The last two codes, 0536 and 0541, match no entry of the sample table and must be ignored,
  // though they lie right beside the keypad codes 0535, 0537 and 0540. Of the function keys only
  // f0 + 1 to f0 + 10 count.
  const struct {
    const char* name;
    int code;
    TerminalInput expected;
  } kCases[] = {
      {"F1", codes.f0 + 1, Typed(Key::Extended(kScanF1))},
      {"F3", codes.f0 + 3, Typed(Key::Extended(kScanF3))},
      {"F10", codes.f0 + 10, Typed(Key::Extended(kScanF10))},
      {"F11 is no key", codes.f0 + 11, Ignored()},
      {"F0 is no key", codes.f0, Ignored()},
      {"Up", codes.up, Typed(Key::Extended(kScanUp))},
      {"Down", codes.down, Typed(Key::Extended(kScanDown))},
      {"Left", codes.left, Typed(Key::Extended(kScanLeft))},
      {"Right", codes.right, Typed(Key::Extended(kScanRight))},
      {"Home", codes.home, Typed(Key::Extended(kScanHome))},
      {"End", codes.end, Typed(Key::Extended(kScanEnd))},
      {"PgUp", codes.pageUp, Typed(Key::Extended(kScanPageUp))},
      {"PgDn", codes.pageDown, Typed(Key::Extended(kScanPageDown))},
      {"Ins", codes.insert, Typed(Key::Extended(kScanInsert))},
      {"Del", codes.del, Typed(Key::Extended(kScanDelete))},
      {"keypad home", codes.a1, Typed(Key::Extended(kScanHome))},
      {"keypad page up", codes.a3, Typed(Key::Extended(kScanPageUp))},
      {"keypad end", codes.c1, Typed(Key::Extended(kScanEnd))},
      {"keypad page down", codes.c3, Typed(Key::Extended(kScanPageDown))},
      {"Backspace", codes.backspace, Typed(Key::Plain(kKeyBackspace))},
      {"keypad Enter", codes.enter, Typed(Key::Plain(kKeyEnter))},
      {"resize", codes.resize, {TerminalInputKind::kResize, {}}},
      {"keypad centre", 0536, Ignored()},
      {"shift tab", 0541, Ignored()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTerminalKey(true, static_cast<std::uint32_t>(c.code), codes), c.expected);
  }
}

TEST(DecodeTerminalKey, CharactersBecomeCodePageBytes) {
  const TerminalKeyCodes codes = SampleCodes();
  const struct {
    const char* name;
    // A Unicode code point, not a byte: 0xE4 becomes byte 132. With the flag false, 0403 is the
    // character U+0103, which has no byte here, and not the Up key. Two code points may share a
    // byte, as sharp s and Greek beta do with 225.
    std::uint32_t value;
    TerminalInput expected;
  } kCases[] = {
      {"letter", 'a', Typed(Key::Plain('a'))},
      {"digit", '9', Typed(Key::Plain('9'))},
      {"carriage return", '\r', Typed(Key::Plain(kKeyEnter))},
      {"line feed", '\n', Typed(Key::Plain(kKeyEnter))},
      {"DEL from the Backspace key", 127, Typed(Key::Plain(kKeyBackspace))},
      {"Ctrl-H", 8, Typed(Key::Plain(kKeyBackspace))},
      {"Tab", 9, Typed(Key::Plain(kKeyTab))},
      {"Esc", 27, Typed(Key::Plain(kKeyEsc))},
      {"Ctrl-A", 1, Typed(Key::Plain(1))},
      {"Ctrl-C interrupts", 3, {TerminalInputKind::kInterrupt, {}}},
      {"NUL", 0, Ignored()},
      {"a umlaut", 0xE4, Typed(Key::Plain(132))},
      {"sharp s", 0xDF, Typed(Key::Plain(225))},
      {"Greek beta for the sharp s", 0x3B2, Typed(Key::Plain(225))},
      {"light shade", 0x2591, Typed(Key::Plain(176))},
      {"no-break space", 0xA0, Typed(Key::Plain(255))},
      {"euro sign has no byte", 0x20AC, Ignored()},
      {"emoji has no byte", 0x1F600, Ignored()},
      {"function code read as a character", 0403, Ignored()},
      {"beyond Unicode", 0xFFFFFFFF, Ignored()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTerminalKey(false, c.value, codes), c.expected);
  }
}

TEST(DecodeTerminalKey, EveryGlyphTypesItsByte) {
  const TerminalKeyCodes codes = SampleCodes();
  // Starts at 128 because some lower codes don't give themselves back: 3 interrupts, 10 becomes
  // Enter and 127 becomes Backspace.
  for (int byte = 128; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(DecodeTerminalKey(false, glyph, codes), Typed(Key::Plain(byte)));
  }
}

// The mapping swaps the lowest and highest of the three colour bits, so cyan 3 (011) becomes 6
// (110) while magenta 5 (101) stays 5.
TEST(TerminalColourOf, MapsTextModeNumbersToTerminalNumbers) {
  // Text mode: black, blue, green, cyan, red, magenta, brown, grey. Terminal: black 0, red 1,
  // green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
  const int kExpected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(TerminalColourOf(colour), kExpected[colour]);
    // Adding 8 for brightness doesn't change the result; the caller has to express brightness
    // itself.
    EXPECT_EQ(TerminalColourOf(colour + 8), kExpected[colour]);
  }
}

TEST(MapTextModeColour, GivesColoursBrightnessAndBlink) {
  const struct {
    const char* name;
    // Bits 0 to 2 hold the colour, 8 means bright and 16 means blinking, so 16 + 8 + 4 is blinking
    // bright red.
    int fore;
    int back;
    ColourSupport support;
    // The combination is back * 16 + fore + 1 in text-mode numbers without the blink bit: 14 on 4
    // gives 64 + 14 + 1 = 79. With eight colours the bright bit is dropped as well and becomes
    // bold, so 15 on 1 gives 16 + 7 + 1 = 24. Without colour, combination and colours stay 0 and
    // only bold, blink and reverse remain.
    TerminalStyle expected;
  } kCases[] = {
      {"bright white on blue, 16 colours", 15, 1, ColourSupport::kSixteen, {32, 15, 4}},
      {"bright white on blue, 8 colours", 15, 1, ColourSupport::kEight, {24, 7, 4, true}},
      {"yellow on red", 14, 4, ColourSupport::kSixteen, {79, 11, 1}},
      {"blinking bright red on black",
       16 + 8 + 4,
       0,
       ColourSupport::kSixteen,
       {13, 9, 0, false, true}},
      {"blinking brown, 8 colours", 16 + 6, 7, ColourSupport::kEight, {119, 3, 7, false, true}},
      {"grey on black", 7, 0, ColourSupport::kEight, {8, 7, 0}},
      {"black on black", 0, 0, ColourSupport::kSixteen, {1, 0, 0}},
      {"no colour: grey on black is plain", 7, 0, ColourSupport::kNone, {}},
      {"no colour: bright is bold", 15, 0, ColourSupport::kNone, {0, 0, 0, true}},
      {"no colour: black on grey is reversed",
       0,
       7,
       ColourSupport::kNone,
       {0, 0, 0, false, false, true}},
      {"no colour: bright white on blue is bold, not reversed",
       15,
       1,
       ColourSupport::kNone,
       {0, 0, 0, true}},
      {"no colour: blink stays", 16 + 7, 0, ColourSupport::kNone, {0, 0, 0, false, true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapTextModeColour(c.fore, c.back, c.support), c.expected);
  }
}

TEST(MapTextModeColour, CombinationsAreDistinctAndInRange) {
  for (ColourSupport support : {ColourSupport::kEight, ColourSupport::kSixteen}) {
    std::set<int> seen;
    for (int back = 0; back < 8; ++back) {
      for (int fore = 0; fore < 16; ++fore) {
        SCOPED_TRACE(std::to_string(fore) + " on " + std::to_string(back));
        const TerminalStyle style = MapTextModeColour(fore, back, support);
        // Combination 0 is what the styles without colour carry, so coloured ones start at 1.
        EXPECT_GE(style.combination, 1);
        EXPECT_LE(style.combination, kTerminalColourCombinations);
        // Blink is an attribute and must not use up a combination of its own.
        EXPECT_EQ(MapTextModeColour(fore + 16, back, support).combination, style.combination);
        seen.insert(style.combination);
      }
    }
    // Sixteen colours give 8 * 16 = 128 different combinations; with eight, a bright colour shares
    // the number of its dark one, leaving 8 * 8 = 64.
    EXPECT_EQ(seen.size(), support == ColourSupport::kSixteen ? 128u : 64u);
  }
}

TEST(EnlargeMessageLines, WrapsAtWordsToTheWidthAndNamesTheKeysThatQuit) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    // A size such as "60 x 20)." moves to the next line whole: after the 52 characters up to
    // "(now", "60 x" would still fit in 60 columns, but the full size would need 62. Words or
    // sizes wider than the line are broken, as width 4 shows.
    int width;
    // When rows run short the blank line goes first: at 60 x 3, two message lines, a blank and the
    // quit line would need four. With one row only the line naming the quit keys is left.
    int height;
    Lines expected;
  } kCases[] = {
      {"wide",
       100,
       24,
       {"Please enlarge the terminal to at least 80 x 25 (now 100 x 24).", "",
        "q or Ctrl-C quits."}},
      {"sizes kept whole",
       60,
       20,
       {"Please enlarge the terminal to at least 80 x 25 (now", "60 x 20).", "",
        "q or Ctrl-C quits."}},
      {"narrow",
       20,
       20,
       {"Please enlarge the", "terminal to at least", "80 x 25 (now", "20 x 20).", "",
        "q or Ctrl-C quits."}},
      {"narrower than a word", 4, 30, {"Plea", "se", "enla", "rge",  "the",  "term", "inal",
                                       "to",   "at", "leas", "t 80", "x 25", "(now", "4 x",
                                       "30).", "",   "q or", "Ctrl", "-C",   "quit", "s."}},
      {"no room for the blank line",
       60,
       3,
       {"Please enlarge the terminal to at least 80 x 25 (now", "60 x 3).", "q or Ctrl-C quits."}},
      {"the keys first when rows are few", 60, 1, {"q or Ctrl-C quits."}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EnlargeMessageLines(c.width, c.height), c.expected);
  }
}

}  // namespace
}  // namespace qv
