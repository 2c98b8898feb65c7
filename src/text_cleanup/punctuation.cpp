#include "text_cleanup/punctuation.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

constexpr std::uint8_t kSharpS = 225;
// Small and capital code-page letters that the correction lowers after a small letter.
constexpr std::uint8_t kSpecialPairs[][2] = {{132, 142}, {129, 154}, {148, 153},
                                             {145, 146}, {130, 144}, {135, 128}};

enum Class : std::uint16_t {
  kStop = 1,         // . , : ;
  kExclamation = 2,  // ! ?
  kOpening = 4,      // [ { (
  kClosing = 8,      // ] } )
  kCapital = 16,     // A-Z
  kOwnRules = 32,    // NUL, the special capitals, a sharp s to change
  kBlank = 64,
  kAfterLower = 128,  // codes 91-122: a capital after one of them becomes small
  kSmall = 256,       // a-z
};
static_assert(kSmall == kBlank << 2 && (kCapital << 1) == 0x20 && (kAfterLower >> 2) == 0x20);

bool Stop(char c) { return c == '.' || c == ',' || c == ':' || c == ';'; }
bool Exclamation(char c) { return c == '!' || c == '?'; }
bool AfterLower(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  return u >= 91 && u <= 122;
}
std::uint8_t Code(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace

PunctuationFixer::PunctuationFixer(bool severalFullStops, bool specialCharacters, bool sharpS,
                                   bool fastPaths)
    : several_(severalFullStops),
      special_(specialCharacters),
      sharp_(sharpS),
      fastPaths_(fastPaths) {
  for (const char c : std::string_view(".,:;")) classes_[Code(c)] |= kStop;
  for (const char c : std::string_view("!?")) classes_[Code(c)] |= kExclamation;
  for (const char c : std::string_view("[{(")) classes_[Code(c)] |= kOpening;
  for (const char c : std::string_view("]})")) classes_[Code(c)] |= kClosing;
  for (int c = 'A'; c <= 'Z'; ++c) classes_[c] |= kCapital;
  for (int c = 'a'; c <= 'z'; ++c) classes_[c] |= kSmall;
  for (int c = 91; c <= 122; ++c) classes_[c] |= kAfterLower;
  classes_[' '] |= kBlank;
  classes_[0] |= kOwnRules;
  if (sharp_) classes_[kSharpS] |= kOwnRules;
  if (special_) {
    for (const auto& pair : kSpecialPairs) classes_[pair[1]] |= kOwnRules;
  }
}

void PunctuationFixer::Step(std::string_view f, std::size_t p, char prev, bool& seen,
                            Piece& h) const {
  // Positions count from 1 as in the correction's rules: f[p] is f[p - 1] here.
  const std::size_t n = f.size();
  const char o = prev;
  const char u = p < n ? f[p] : '\0';
  h = Piece(f[p - 1]);
  if (Code(h.first) > 32) seen = true;
  if (seen && o == ' ' && h.Is(' ')) h = Piece('\0');
  // The classes are taken here, before the corrections change h.
  const bool hStop = h.size == 1 && Stop(h.first);
  const bool oStop = Stop(o);
  const bool uStop = Stop(u);
  const bool uClosing = u == ']' || u == '}' || u == ')';
  const bool oOpening = o == '[' || o == '{' || o == '(';
  if (h.first >= 'A' && h.first <= 'Z' && AfterLower(o)) h.first = static_cast<char>(h.first + 32);
  if (AfterLower(o) && special_) {
    for (const auto& pair : kSpecialPairs) {
      if (Code(h.first) == pair[1]) h.first = static_cast<char>(pair[0]);
    }
  }
  if (h.first >= 'a' && h.first <= 'z') {
    if (o == '.' || (p > 2 && f[p - 3] == '.' && o == ' ')) {
      h.first = static_cast<char>(h.first - 32);
    }
  }
  if (uStop && h.Is(' ')) {
    const bool keptBeforeStops = u == '.' && several_ && p + 1 < n && f[p + 1] == '.';
    if (p + 2 > n || !keptBeforeStops) h = Piece('\0');
  }
  if (oStop) {
    if (o == '.' && ((h.Is('.') && several_) || h.Is(':'))) {
      // A run of full stops, or a colon after one, stays.
    } else if (hStop || h.Is('?') || h.Is('!')) {
      h = Piece('\0');
    } else if (!h.Is(' ') && u != ' ' && Code(h.first) > 32) {
      h.PutBlankBefore();
    }
  }
  if (Exclamation(u)) {
    if (h.size > 1 && h.second == ' ') h.size = 1;
    if (h.Is(' ') || hStop) h = Piece('\0');
  }
  if (Exclamation(o)) {
    if (h.Is('?') || h.Is('!') || h.Is(']') || h.Is('}') || h.Is(')') || h.Is(' ')) {
      // Signs that may follow an exclamation stay as they are.
    } else if (hStop) {
      h = Piece(u == ' ' ? '\0' : ' ');
    } else if (u != ' ' && Code(h.first) > 32) {
      h.PutBlankBefore();
    }
  }
  if (oOpening) {
    if (h.size > 1) {
      if (h.first == ' ') h = Piece(h.second);
    } else if (h.Is(' ')) {
      h = Piece('\0');
    }
  }
  if (uClosing) {
    if (h.size > 1) {
      if (h.second == ' ') h.size = 1;
    } else if (h.Is(' ')) {
      h = Piece('\0');
    }
  }
}

namespace {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

Bytes16 Load(const char* at) {
  Bytes16 v;
  std::memcpy(&v, at, 16);
  return v;
}

Bytes16 Stops(Bytes16 v) { return (v == '.') | (v == ',') | (v == ':') | (v == ';'); }
Bytes16 Exclamations(Bytes16 v) { return (v == '!') | (v == '?'); }

}  // namespace

std::size_t PunctuationFixer::QuietBytes(const char* at) const {
  const Bytes16 h = Load(at);
  const Bytes16 o = Load(at - 1);
  const Bytes16 u = Load(at + 1);
  const Bytes16 before = Load(at - 2);
  const Bytes16 blank = h == ' ';
  const Bytes16 oSign = Stops(o) | Exclamations(o);
  Bytes16 own = h == 0;
  if (sharp_) own |= h == kSharpS;
  if (special_) {
    for (const auto& pair : kSpecialPairs) own |= h == pair[1];
  }
  // As the byte-by-byte test, and a capital after a letter or a capital too, so that the bytes
  // taken here need no case correction.
  const Bytes16 capital = static_cast<Bytes16>(h - 'A') < 26;
  const Bytes16 oLetter =
      (static_cast<Bytes16>(o - 'A') < 26) | (static_cast<Bytes16>(o - 91) < 32);
  const Bytes16 changes = own | (~blank & oSign) | (Stops(h) & Exclamations(u)) |
                          (blank & ((o == ' ') | (o == '(') | (o == '[') | (o == '{') | Stops(u) |
                                    Exclamations(u) | (u == ')') | (u == ']') | (u == '}'))) |
                          ((static_cast<Bytes16>(h - 'a') < 26) & (o == ' ') & (before == '.')) |
                          (capital & oLetter);
  std::uint64_t halves[2];
  std::memcpy(halves, &changes, 16);
  if (halves[0] != 0) return static_cast<std::size_t>(__builtin_ctzll(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(__builtin_ctzll(halves[1])) / 8;
  return 16;
}

char* PunctuationFixer::Fix(std::string_view f, char* out) const {
  const std::size_t n = f.size();
  if (n == 0) return out;
  const char* start = out;
  *out++ = f[0];
  if (n == 1) return out;
  bool seen = Code(f[0]) > 32;
  // f[p - 1] as corrected is the byte of the source with its case bit flipped by lowered: only a
  // capital made small changes f (a dropped byte stays in it). So the classes of the bytes
  // before come from the source, and only one bit runs from byte to byte.
  unsigned lowered = 0;  // 0x20 when f[p - 1] was made small
  Piece h;
  const bool fastPaths = fastPaths_;
  for (std::size_t p = 2; p <= n; ++p) {
    if (fastPaths && p > 2) {
      // Up to sixteen bytes at once that the rules leave as they are, up to the line's end. A
      // byte after the line taken for the one after the last byte can only find more to change
      // than the end of the line would: that sends more bytes down the exact path.
      const std::size_t quiet = std::min(QuietBytes(f.data() + p - 1), n - p + 1);
      std::memcpy(out, f.data() + p - 1, 16);
      if (quiet > 0) {
        if (!seen) {
          for (std::size_t i = 0; i < quiet; ++i) seen = seen || Code(f[p - 1 + i]) > 32;
        }
        out += quiet;
        p += quiet;
        lowered = 0;
        if (p > n) break;
      }
    }
    const char c = f[p - 1];
    const char source = f[p - 2];
    if (fastPaths) {
      // Whether the rules may change c, found without a branch (over-estimated where that is
      // cheaper): a blank only through the classes of its neighbours, a full stop, comma, colon
      // or semicolon before ! or ?, a small letter after a blank behind a full stop, any other
      // byte only after a sign; and the bytes with rules of their own. A capital after a small
      // letter is made small here.
      const unsigned hClass = classes_[Code(c)];
      // A capital made small has the classes of a small letter: kAfterLower is 0x20 << 2.
      const unsigned oClass = classes_[Code(source)] | (lowered << 2);
      const unsigned uClass = classes_[Code(p < n ? f[p] : '\0')];
      const unsigned blank = 0u - ((hClass & kBlank) >> 6);
      const unsigned beforeStop = 0u - static_cast<unsigned>(p > 2 && f[p - 3] == '.');
      // Plain arithmetic on the flags: kSmall is kBlank moved by two bits.
      const unsigned afterStop = hClass & ((oClass & kBlank) << 2) & beforeStop;
      const unsigned stopBeforeExclamation = (hClass & kStop) * (uClass & kExclamation);
      const unsigned changes = (hClass & kOwnRules) | (~blank & oClass & (kStop | kExclamation)) |
                               stopBeforeExclamation |
                               (blank & ((oClass & (kBlank | kOpening)) |
                                         (uClass & (kStop | kExclamation | kClosing)))) |
                               afterStop;
      // kCapital is bit 4 and kAfterLower bit 7: both give bit 5, the case bit.
      const unsigned lowerThis = ((hClass & kCapital) << 1) & ((oClass & kAfterLower) >> 2);
      if (changes == 0) [[likely]] {
        seen = seen || Code(c) > 32;
        *out++ = static_cast<char>(Code(c) ^ lowerThis);
        lowered = lowerThis;
        continue;
      }
    }
    const char prev = static_cast<char>(Code(source) ^ lowered);
    // A copy for Step: seen itself stays a register of the fast loop.
    bool stepSeen = seen;
    Step(f, p, prev, stepSeen, h);
    seen = stepSeen;
    lowered = (c >= 'A' && c <= 'Z' && AfterLower(prev)) ? 0x20 : 0;
    if (h.size == 1 && h.first == '\0') continue;
    if (sharp_ && h.Is(static_cast<char>(kSharpS)) && out != start && out[-1] != ' ') {
      *out++ = 's';
      *out++ = 's';
      continue;
    }
    *out++ = h.first;
    if (h.size == 2) *out++ = h.second;
  }
  return out;
}

}  // namespace qv
