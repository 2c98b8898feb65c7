#include "text_cleanup/punctuation.h"

namespace qv {
namespace {

constexpr std::uint8_t kSharpS = 225;
// Small and capital code-page letters that the correction lowers after a small letter.
constexpr std::uint8_t kSpecialPairs[][2] = {{132, 142}, {129, 154}, {148, 153},
                                             {145, 146}, {130, 144}, {135, 128}};

enum Class : std::uint8_t {
  kStop = 1,         // . , : ;
  kExclamation = 2,  // ! ?
  kOpening = 4,      // [ { (
  kClosing = 8,      // ] } )
  kCapital = 16,     // A-Z
  kOwnRules = 32,    // NUL, the special capitals, a sharp s to change
  kBlank = 64,
  kAfterLower = 128,  // codes 91-122: a capital after one of them becomes small
};

// A byte that the fast paths of Fix leave to Step.
constexpr std::uint8_t kLoud = kStop | kExclamation | kOpening | kClosing | kOwnRules;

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

char* PunctuationFixer::Fix(std::string_view f, char* out) const {
  const std::size_t n = f.size();
  if (n == 0) return out;
  const char* start = out;
  *out++ = f[0];
  if (n == 1) return out;
  bool seen = Code(f[0]) > 32;
  char prev = f[0];
  Piece h;
  char before = '\0';  // the byte before prev
  for (std::size_t p = 2; p <= n; ++p) {
    const char c = f[p - 1];
    if (fastPaths_) {
      // Whether the rules may change c, found without a branch (over-estimated where that is
      // cheaper): a blank only through the classes of its neighbours, a capital after a small
      // letter or a capital, any byte after a sign or after a blank behind a full stop, and the
      // signs, brackets and bytes with rules of their own themselves.
      const std::uint8_t hClass = classes_[Code(c)];
      const std::uint8_t oClass = classes_[Code(prev)];
      const std::uint8_t uClass = classes_[Code(p < n ? f[p] : '\0')];
      const unsigned blank = (hClass & kBlank) ? ~0u : 0u;
      const unsigned capital = (hClass & kCapital) ? ~0u : 0u;
      const unsigned afterStop = ((oClass & kBlank) && before == '.') ? 1u : 0u;
      const unsigned changes = (hClass & kLoud) | (oClass & (kStop | kExclamation)) |
                               (blank & ((oClass & (kBlank | kOpening)) |
                                         (uClass & (kStop | kExclamation | kClosing)))) |
                               (capital & (oClass & (kAfterLower | kCapital))) | afterStop;
      if (changes == 0) [[likely]] {
        seen = seen || Code(c) > 32;
        *out++ = c;
        before = prev;
        prev = c;
        continue;
      }
    }
    before = prev;
    Step(f, p, prev, seen, h);
    // Only a capital made small changes f; a dropped byte stays in it.
    prev = (c >= 'A' && c <= 'Z' && AfterLower(prev)) ? static_cast<char>(c + 32) : c;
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
