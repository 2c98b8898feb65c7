#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

// The bytes of the glyphs, sorted by code point at compile time, so that start-up builds no
// table. Where bytes share a glyph, the lowest byte comes first, which keeps the printable byte
// of a glyph shared with a control picture; the extra forms come before all.
struct GlyphByte {
  char32_t codePoint;
  bool extra;  // a form accepted besides the glyphs
  std::uint8_t byte;
};

constexpr auto kReverseTable = [] {
  std::array<GlyphByte, 258> entries{};
  for (int b = 0; b < 256; ++b) entries[b] = {kCp437Glyphs[b], false, static_cast<std::uint8_t>(b)};
  entries[256] = {U'\u03B2', true, 225};  // Greek beta, often typed for the sharp s
  entries[257] = {U'\u00A0', true, 255};
  std::sort(entries.begin(), entries.end(), [](const GlyphByte& a, const GlyphByte& b) {
    if (a.codePoint != b.codePoint) return a.codePoint < b.codePoint;
    if (a.extra != b.extra) return a.extra;
    return a.byte < b.byte;
  });
  return entries;
}();

// Decodes one UTF-8 sequence at text[i]; an invalid byte stands for itself.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return lead;
  }
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  i += extra + 1;
  return cp;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kCp437Glyphs[byte]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  const auto it = std::lower_bound(
      kReverseTable.begin(), kReverseTable.end(), codePoint,
      [](const GlyphByte& entry, char32_t wanted) { return entry.codePoint < wanted; });
  if (it == kReverseTable.end() || it->codePoint != codePoint) return std::nullopt;
  return it->byte;
}

std::string Cp(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    out.push_back(static_cast<char>(UnicodeToCp437(cp).value_or('?')));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace qv
