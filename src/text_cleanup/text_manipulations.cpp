#include "text_cleanup/text_manipulations.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_case.h"

namespace qv {
namespace {

constexpr std::uint8_t kSharpS = 225;

// What one byte becomes: up to two bytes, or the sharp-s rule (kSharp), and the state after it.
struct Step {
  static constexpr std::uint8_t kSharp = 3;
  std::uint8_t length = 1;
  std::uint8_t next = 0;
  char bytes[2] = {};
};

enum State : std::uint8_t { kWordStart = 0, kInsideWord = 1 };

using StepTable = std::array<Step, 256>;

struct Replacement {
  std::uint8_t from;
  const char* to;
};

// Letters as code-page bytes.
constexpr std::uint8_t kAeSmall = 132, kAeCapital = 142, kOeSmall = 148, kOeCapital = 153,
                       kUeSmall = 129, kUeCapital = 154;

constexpr Replacement kAccents[] = {
    {131, "A"}, {133, "A"}, {136, "E"}, {138, "E"}, {137, "E"}, {140, "I"}, {139, "I"}, {141, "I"},
    {147, "O"}, {149, "O"}, {162, "O"}, {151, "U"}, {163, "U"}, {150, "U"}, {152, "Y"},
};

void Set(Step& step, std::string_view to) {
  step.length = static_cast<std::uint8_t>(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) step.bytes[i] = to[i];
}

void SetByte(Step& step, std::uint8_t to) {
  step.length = 1;
  step.bytes[0] = static_cast<char>(to);
}

StepTable IdentitySteps() {
  StepTable table;
  for (int b = 0; b < 256; ++b) SetByte(table[b], static_cast<std::uint8_t>(b));
  return table;
}

// Choice 2 as one table over the source bytes: the whole-line upper-case conversion, then the
// per-character steps on its result.
StepTable UpperSteps(const TextManipulationsOptions& o) {
  StepTable table;
  for (int b = 0; b < 256; ++b) SetByte(table[b], UpperTable()[b]);
  auto replaceConverted = [&](std::uint8_t converted, std::string_view to) {
    for (int b = 0; b < 256; ++b) {
      if (UpperTable()[b] == converted) Set(table[b], to);
    }
  };
  if (o.specialCharacters) {
    if (o.umlautPairs) {
      replaceConverted(kAeCapital, "AE");
      replaceConverted(kUeCapital, "UE");
      replaceConverted(kOeCapital, "OE");
    }
    if (o.accentsToCapitals) {
      // The line is upper case already when the accents are looked at: the table applies to
      // the capital forms, or it would never find a letter to change.
      for (const Replacement& r : kAccents) replaceConverted(UpperTable()[r.from], r.to);
    }
  }
  if (o.sharpS) table[kSharpS] = Step{Step::kSharp, 0, {'S', 'S'}};
  return table;
}

bool StartsWord(const TextManipulationsOptions& o, int b) {
  if (o.moreWordStarts || o.choice == CaseChoice::kLower) {
    return (b >= 32 && b <= 64) || (b >= 91 && b <= 96);
  }
  return b == ' ' || b == '\'' || b == '.' || b == '-' || b == '\t';
}

void SetWordStartStep(const TextManipulationsOptions& o, bool upperFirst, int b, Step& step) {
  step.next = kWordStart;
  if (b >= 'A' && b <= 'Z') step.next = kInsideWord;
  if (b >= 'a' && b <= 'z') {
    if (upperFirst) SetByte(step, static_cast<std::uint8_t>(b - 32));
    step.next = kInsideWord;
  }
  if (o.specialCharacters && upperFirst) {
    constexpr std::uint8_t kToCapital[][2] = {
        {145, 146}, {130, 144}, {135, 128}, {134, 143}, {164, 165}};
    for (const auto& pair : kToCapital) {
      if (b == pair[0]) SetByte(step, pair[1]);
    }
    if (o.umlautsAsFirst) {
      if (b == kAeSmall || b == kAeCapital) Set(step, "Ae");
      if (b == kUeSmall || b == kUeCapital) Set(step, "Ue");
      if (b == kOeSmall || b == kOeCapital) Set(step, "Oe");
    } else {
      if (b == kAeSmall) SetByte(step, kAeCapital);
      if (b == kUeSmall) SetByte(step, kUeCapital);
      if (b == kOeSmall) SetByte(step, kOeCapital);
    }
    if (o.accentsAsFirst) {
      for (const Replacement& r : kAccents) {
        if (b == r.from) Set(step, r.to);
      }
    }
  }
  if (b >= 128 && b <= 165) step.next = kInsideWord;
}

void SetInsideWordStep(const TextManipulationsOptions& o, int b, Step& step) {
  step.next = kInsideWord;
  if (b >= 'A' && b <= 'Z') SetByte(step, static_cast<std::uint8_t>(b + 32));
  if (o.specialCharacters) {
    constexpr std::uint8_t kToSmall[][2] = {{kAeCapital, kAeSmall},
                                            {kUeCapital, kUeSmall},
                                            {kOeCapital, kOeSmall},
                                            {144, 130},
                                            {128, 135},
                                            {146, 145},
                                            {143, 134},
                                            {165, 164}};
    for (const auto& pair : kToSmall) {
      if (b == pair[0]) SetByte(step, pair[1]);
    }
    if (o.umlautPairs) {
      if (b == kAeSmall || b == kAeCapital) Set(step, "ae");
      if (b == kUeSmall || b == kUeCapital) Set(step, "ue");
      if (b == kOeSmall || b == kOeCapital) Set(step, "oe");
    }
  }
  if (o.sharpS && b == kSharpS) step = Step{Step::kSharp, kInsideWord, {'s', 's'}};
}

// Choices 1 and 3, the first-letter procedure: a table per state over the source bytes. Without
// upper first letters and without kept first letters the line is lower-cased first and stays
// inside a word, which the tables take in by looking at the lowered byte.
std::array<StepTable, 2> FirstLetterSteps(const TextManipulationsOptions& o) {
  const bool upperFirst = o.choice == CaseChoice::kFirstUpper;
  const bool wordStarts = upperFirst || o.keepFirstLetters;
  std::array<StepTable, 2> tables{IdentitySteps(), IdentitySteps()};
  for (int b = 0; b < 256; ++b) {
    const int seen = wordStarts ? b : LowerTable()[b];
    SetByte(tables[kWordStart][b], static_cast<std::uint8_t>(seen));
    SetWordStartStep(o, upperFirst, seen, tables[kWordStart][b]);
    SetByte(tables[kInsideWord][b], static_cast<std::uint8_t>(seen));
    SetInsideWordStep(o, seen, tables[kInsideWord][b]);
    if (wordStarts && StartsWord(o, seen)) {
      tables[kWordStart][b].next = kWordStart;
      tables[kInsideWord][b].next = kWordStart;
    }
  }
  return tables;
}

// Appends the steps of line to out; out holds only this line's output after start.
void ApplySteps(const std::array<StepTable, 2>& tables, std::uint8_t state, std::string_view line,
                std::string& out, std::size_t start) {
  for (const char c : line) {
    const Step& step = tables[state][static_cast<std::uint8_t>(c)];
    if (step.length == 1) {
      out += step.bytes[0];
    } else if (step.length == Step::kSharp) {
      if (out.size() > start && out.back() != ' ') {
        out.append(step.bytes, 2);
      } else {
        out += static_cast<char>(kSharpS);
      }
    } else {
      out.append(step.bytes, step.length);
    }
    state = step.next;
  }
}

// Choice 4: the punctuation correction of one line.
class PunctuationFixer {
 public:
  explicit PunctuationFixer(const TextManipulationsOptions& o)
      : several_(o.severalFullStops), special_(o.specialCharacters), sharp_(o.sharpS) {
    for (const char c : std::string_view(".,:;")) stop_[static_cast<std::uint8_t>(c)] = true;
    // A byte that may change itself or its neighbours; every other byte is copied while the
    // bytes around it are quiet too.
    for (const char c : std::string_view(" .,:;!?([{)]}"))
      loud_[static_cast<std::uint8_t>(c)] = true;
    loud_[0] = true;
    for (int c = 'A'; c <= 'Z'; ++c) loud_[c] = true;
    if (sharp_) loud_[kSharpS] = true;
    if (special_) {
      for (const std::uint8_t c : kSpecialCapitals) loud_[c] = true;
    }
  }

  void Fix(std::string_view f, std::string& out, std::size_t start) const;

 private:
  static constexpr std::uint8_t kSpecialCapitals[] = {kAeCapital, kUeCapital, kOeCapital,
                                                      146,        144,        128};

  bool Stop(char c) const { return stop_[static_cast<std::uint8_t>(c)]; }
  // One position p (from 2) of the procedure; prev is f[p - 1] as corrected so far.
  void Step(std::string_view f, std::size_t p, char prev, bool& seen, std::string& h) const;

  bool several_;
  bool special_;
  bool sharp_;
  std::array<bool, 256> stop_{};
  std::array<bool, 256> loud_{};
};

bool Exclamation(char c) { return c == '!' || c == '?'; }
bool SmallLetter(char c) { return c >= 'a' && c <= 'z'; }
bool AfterLowerRange(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  return u >= 91 && u <= 122;
}

void TrimTrailingBlanks(std::string& h) {
  while (!h.empty() && h.back() == ' ') h.pop_back();
}

void TrimLeadingBlanks(std::string& h) {
  std::size_t i = 0;
  while (i < h.size() && h[i] == ' ') ++i;
  h.erase(0, i);
}

void PunctuationFixer::Step(std::string_view f, std::size_t p, char prev, bool& seen,
                            std::string& h) const {
  // Positions count from 1 as the procedure states them: f[p] is f[p - 1] here.
  const std::size_t n = f.size();
  const char o = prev;
  const char u = p < n ? f[p] : '\0';
  h.assign(1, f[p - 1]);
  if (static_cast<std::uint8_t>(h[0]) > 32) seen = true;
  if (seen && o == ' ' && h == " ") h = "\0";
  const bool hStop = h.size() == 1 && Stop(h[0]);
  const bool oStop = Stop(o);
  const bool uStop = Stop(u);
  const bool uExclamation = Exclamation(u);
  const bool oExclamation = Exclamation(o);
  const bool uClosing = u == ']' || u == '}' || u == ')';
  const bool oOpening = o == '[' || o == '{' || o == '(';
  if (h[0] >= 'A' && h[0] <= 'Z' && AfterLowerRange(o)) h[0] = static_cast<char>(h[0] + 32);
  if (AfterLowerRange(o) && special_) {
    constexpr std::uint8_t kToSmall[][2] = {{kAeCapital, kAeSmall},
                                            {kUeCapital, kUeSmall},
                                            {kOeCapital, kOeSmall},
                                            {146, 145},
                                            {144, 130},
                                            {128, 135}};
    for (const auto& pair : kToSmall) {
      if (static_cast<std::uint8_t>(h[0]) == pair[0]) h[0] = static_cast<char>(pair[1]);
    }
  }
  if (SmallLetter(h[0])) {
    if (o == '.' || (p > 2 && f[p - 3] == '.' && o == ' ')) h[0] = static_cast<char>(h[0] - 32);
  }
  if (uStop && h == " ") {
    const bool keptBeforeStops = u == '.' && several_ && p + 1 < n && f[p + 1] == '.';
    if (p + 2 > n || !keptBeforeStops) h = "\0";
  }
  if (oStop) {
    if (o == '.' && ((h == "." && several_) || h == ":")) {
    } else if (hStop || h == "?" || h == "!") {
      h = "\0";
    } else if (h != " " && u != ' ' && static_cast<std::uint8_t>(h[0]) > 32) {
      h.insert(0, 1, ' ');
    }
  }
  if (uExclamation) {
    if (h.size() > 1) TrimTrailingBlanks(h);
    if (h == " " || hStop) h = "\0";
  }
  if (oExclamation && !h.empty()) {
    const char c = h[0];
    if (h == "?" || h == "!" || h == "]" || h == "}" || h == ")" || h == " ") {
    } else if (hStop) {
      h = u == ' ' ? std::string("\0", 1) : std::string(" ");
    } else if (u != ' ' && static_cast<std::uint8_t>(c) > 32) {
      h.insert(0, 1, ' ');
    }
  }
  if (oOpening) {
    if (h.size() > 1) {
      TrimLeadingBlanks(h);
    } else if (h == " ") {
      h = "\0";
    }
  }
  if (uClosing) {
    if (h.size() > 1) {
      TrimTrailingBlanks(h);
    } else if (h == " ") {
      h = "\0";
    }
  }
}

void PunctuationFixer::Fix(std::string_view f, std::string& out, std::size_t start) const {
  const std::size_t n = f.size();
  if (n == 0) return;
  out += f[0];
  if (n == 1) return;
  bool seen = static_cast<std::uint8_t>(f[0]) > 32;
  char prev = f[0];
  std::string h;
  for (std::size_t p = 2; p <= n; ++p) {
    const char c = f[p - 1];
    const char next = p < n ? f[p] : '\0';
    const bool quiet = !loud_[static_cast<std::uint8_t>(c)] &&
                       !loud_[static_cast<std::uint8_t>(prev)] &&
                       !loud_[static_cast<std::uint8_t>(next)];
    if (quiet) {
      // Neither c nor its neighbours is a blank, a sign, a capital or a letter to change:
      // nothing of the procedure applies.
      if (static_cast<std::uint8_t>(c) > 32) seen = true;
      out += c;
      prev = c;
      continue;
    }
    Step(f, p, prev, seen, h);
    // Only a capital corrected in place changes f; a dropped byte stays in it.
    const char original = f[p - 1];
    prev = (original >= 'A' && original <= 'Z' && AfterLowerRange(prev))
               ? static_cast<char>(original + 32)
               : original;
    for (const char b : h) {
      if (b == '\0') continue;
      if (sharp_ && static_cast<std::uint8_t>(b) == kSharpS && h.size() == 1 &&
          out.size() > start && out.back() != ' ') {
        out += "ss";
        continue;
      }
      out += b;
    }
  }
}

class Manipulator {
 public:
  explicit Manipulator(const TextManipulationsOptions& o)
      : o_(o), punctuation_(o), prefix_(static_cast<std::size_t>(o.indent), ' ') {
    if (o.choice == CaseChoice::kUpper) {
      const StepTable upper = UpperSteps(o);
      steps_ = {upper, upper};
    } else if (o.choice != CaseChoice::kPunctuation) {
      steps_ = FirstLetterSteps(o);
      const bool wordStarts = o.choice == CaseChoice::kFirstUpper || o.keepFirstLetters;
      firstState_ = wordStarts ? kWordStart : kInsideWord;
    }
    work_ = prefix_;
  }

  // The output line for line, indent included.
  std::string_view Change(std::string_view line) {
    if (o_.trimLines) line = TrimBlanks(line);
    work_.resize(prefix_.size());
    if (o_.choice == CaseChoice::kPunctuation) {
      punctuation_.Fix(line, work_, prefix_.size());
    } else {
      ApplySteps(steps_, firstState_, line, work_, prefix_.size());
    }
    return work_;
  }

 private:
  const TextManipulationsOptions& o_;
  PunctuationFixer punctuation_;
  std::array<StepTable, 2> steps_{};
  std::uint8_t firstState_ = kInsideWord;
  std::string prefix_;
  std::string work_;
};

}  // namespace

std::int64_t RunTextManipulations(const TextManipulationsOptions& options, ByteReader& source,
                                  ByteWriter& sink, const LineProgress& progress) {
  Manipulator manipulator(options);
  std::string line;
  std::int64_t count = 0;
  while (source.ReadLine(line)) {
    ++count;
    if (progress) progress(count);
    sink.WriteLine(manipulator.Change(line));
  }
  sink.Put('\x1a');
  return count;
}

}  // namespace qv
