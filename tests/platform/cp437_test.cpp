/*
 * Checks the code page 437 conversions in both directions: byte to Unicode and back, UTF-8 text to
 * bytes through Cp, and the compile-time Glyph. The three have to agree, since the tests compare
 * each with another or with written-out bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, b);
  }
  // Byte 0 shows as a blank, and a blank is byte 32.
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437, ControlCodesShowAsPicturesNotAsControls) {
  for (int b = 0; b < 32; ++b) {
    SCOPED_TRACE(b);
    EXPECT_GE(Cp437ToUnicode(static_cast<std::uint8_t>(b)), 0x20u);
  }
  EXPECT_EQ(Cp437ToUnicode(27), U'←');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
}

TEST(Cp437, SourceTextsBecomeCodePageBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"░", "\xB0"}, {"═║╔╗╚╝", "\xCD\xBA\xC9\xBB\xC8\xBC"}, {"º", "\xA7"},      {"ß", "\xE1"},
      {"±", "\xF1"}, {"ÄÖÜäöü", "\x8E\x99\x9A\x84\x94\x81"}, {"plain", "plain"}, {"€", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp(c.utf8), c.bytes);
    // A character without a byte becomes "?", which cannot lead back to the original, so the way
    // back is checked just for the others.
    if (c.bytes != "?") {
      EXPECT_EQ(Cp437ToUtf8(c.bytes), c.utf8);
    }
  }
}

// Glyph is evaluated by the compiler; each glyph must agree with Cp's byte for it.
TEST(Cp437, GlyphsAreTheirCodePageBytes) {
  // A wrong glyph here stops the build instead of failing at run time.
  static_assert(Glyph("░") == '\xB0' && Glyph("═") == '\xCD' && Glyph("º") == '\xA7');
  static_assert(Glyph("ß") == '\xE1' && Glyph("x") == 'x' && Glyph("▌") == '\xDD');
  constexpr char kGlyphs[] = {Glyph("╔"), Glyph("▀"), Glyph("▄"), Glyph("°"), Glyph("▒")};
  // The array has no terminating zero, so its length must be passed.
  EXPECT_EQ(std::string(kGlyphs, sizeof kGlyphs), Cp("╔▀▄°▒"));
}

}  // namespace
}  // namespace qv
