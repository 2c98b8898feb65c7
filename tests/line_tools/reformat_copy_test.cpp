/*
 * Checks RunReformatCopy, which breaks text at a line width, drops or shows control codes and
 * numbers lines. Copy makes one run with a given buffer size and Check repeats a table of cases at
 * all the shared sizes. The later tests feed random text to Copy and to ModelCopy and want equal
 * bytes. In the model a byte goes into pending, Break writes a full line, End writes a finished
 * one, and Run writes what is left. That last write is unconditional, so a source that ends with a
 * line end gives a final empty line.
 */
#include "line_tools/reformat_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::CrLfLines;
using testing::kBufferSizes;

struct Case {
  std::string name;
  std::string input;
  ReformatCopyOptions options;
  std::vector<std::string> lines;  // the copy, one CR LF after each
};

ReformatCopyOptions Width(std::int64_t lineLength) {
  ReformatCopyOptions options;
  options.lineLength = lineLength;
  return options;
}

// Takes the options by value, so a shared set such as plain or w20 stays as it is. Left-out
// arguments mean: stop at the EOF sign, blanks as they are, no numbers.
ReformatCopyOptions With(ReformatCopyOptions options, int codeMode, int stopAtEof = 1,
                         int spaceMode = 0, int lineNumberMode = 0) {
  options.codeMode = codeMode;
  options.stopAtEof = stopAtEof;
  options.spaceMode = spaceMode;
  options.lineNumberMode = lineNumberMode;
  return options;
}

std::string Copy(const std::string& input, ReformatCopyOptions options, std::size_t bufferSize,
                 ReformatCopyResult* result = nullptr) {
  std::string out;
  auto source = ReaderOver(input, bufferSize);
  auto target = WriterInto(&out, bufferSize);
  options.chunkSize = bufferSize;
  const ReformatCopyResult r = RunReformatCopy(options, *source, *target);
  target->Close();
  if (result) *result = r;
  return out;
}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const std::size_t size : kBufferSizes) {
      SCOPED_TRACE(c.name + ", buffer " + std::to_string(size));
      EXPECT_EQ(Copy(c.input, c.options, size), CrLfLines(c.lines));
    }
  }
}

const std::string kFormFeed = "\x0c";
const std::string kEof = "\x1a";

TEST(ReformatCopy, EndsLinesAtLineFeedsFormFeedsAndEofSigns) {
  const ReformatCopyOptions plain = Width(80);
  Check({
      {"CR LF is one line end", "ab\r\ncd\r\n", plain, {"ab", "cd", ""}},
      {"a CR alone is dropped", "a\rb\n", plain, {"ab", ""}},
      {"LF alone ends a line", "a\nb", plain, {"a", "b"}},
      {"form feed, codes left out", "a" + kFormFeed + "b", plain, {"a", "b"}},
      {"form feed as symbol", "a" + kFormFeed + "b", With(plain, 1), {Cp("a▄"), "b"}},
      {"form feed in braces", "a" + kFormFeed + "b", With(plain, 2), {"a{12}", "b"}},
      {"EOF sign read on", "a" + kEof + "b", With(plain, 1, 0), {Cp("a▌"), "b"}},
      {"EOF sign stops", "a" + kEof + "b\r\n", With(plain, 1, 1), {Cp("a▌")}},
      {"EOF sign stops, braces", "x\n" + kEof + "y", With(plain, 2, 1), {"x", "{26}"}},
      {"EOF sign stops, codes left out", "a" + kEof + "b", With(plain, 0, 1), {"a"}},
      {"empty source", "", plain, {""}},
  });
}

TEST(ReformatCopy, ShowsControlCodesByCodeMode) {
  // A width of 80 keeps breaking out of these cases. A TAB fills up to a multiple of 8: after a it
  // adds 8 - 1 = 7 blanks, and again 7 after the z in column 9.
  const ReformatCopyOptions plain = Width(80);
  Check({
      {"other code left out", "a\x01z", plain, {"az"}},
      {"other code as symbol", "a\x01z", With(plain, 1), {Cp("a°z")}},
      {"other code in braces", "a\x1bz", With(plain, 2), {"a{27}z"}},
      {"TAB as symbol", "a\tz", With(plain, 1), {Cp("a▀z")}},
      {"TAB in braces", "a\tz", With(plain, 2), {"a{9}z"}},
      {"TAB to the next stop", "a\tz\tq", plain, {"a       z       q"}},
      {"leading TAB dropped", "\tz", With(plain, 0, 1, 1), {"z"}},
  });
}

TEST(ReformatCopy, TurnsBracesIntoBracketsOnlyForScreenListings) {
  // Only braces from the source become brackets, and only with code mode 2; the braces written
  // around a code number, as in {12}, stay and so remain distinct from them.
  ReformatCopyOptions screen = With(Width(80), 2);
  screen.bracesToBrackets = true;
  ReformatCopyOptions symbols = With(Width(80), 1);
  symbols.bracesToBrackets = true;
  Check({
      {"screen listing", "a{b}c\x0c", screen, {"a[b]c{12}", ""}},
      {"printer or file", "a{b}c\x0c", With(Width(80), 2), {"a{b}c{12}", ""}},
      {"symbols keep braces", "a{b}c", symbols, {"a{b}c"}},
  });
}

TEST(ReformatCopy, BreaksLongLines) {
  // At width 20 the blank after four makes 19 characters, the last break point when the 21st
  // arrives. A blank that is itself character 21 does not count: ten a, a blank and nine b fill
  // the line, so it breaks after character 11. The rest, nine b and a blank, starts without a
  // break point, and the c run is cut hard at 20.
  const ReformatCopyOptions w20 = Width(20);
  const std::string letters20(20, 'a');
  Check({
      {"after the blank that follows four",
       "one two three four five six\r\n",
       w20,
       {"one two three four ", "five six", ""}},
      {"a long word is cut hard",
       std::string(25, 'x'),
       w20,
       {std::string(20, 'x'), std::string(5, 'x')}},
      {"a break point before 10 is not used",
       "abcd efghijklmnopqrstuvw",
       w20,
       {"abcd efghijklmnopqrs", "tuvw"}},
      {"at the closing brace", "aaaaaaaaaaaa}bbbbbbbbbbbb", w20, {"aaaaaaaaaaaa}", "bbbbbbbbbbbb"}},
      {"divide words",
       "one two three four five six",
       With(w20, 0, 1, 2),
       {"one two three four f", "ive six"}},
      {"TAB near the end ends the line",
       std::string(12, 'a') + "\tb",
       w20,
       {std::string(12, 'a'), "b"}},
      {"leading blanks removed", "  ab", With(w20, 0, 1, 1), {"ab"}},
      {"the blank after a break is left out",
       std::string(19, 'a') + ", " + std::string(23, 'b'),
       With(w20, 0, 1, 1),
       {std::string(19, 'a') + ",", std::string(19, 'b'), "bbbb"}},
      {"width below 10 counts as 10", std::string(12, 'q'), Width(3), {std::string(10, 'q'), "qq"}},
      {"a blank that overflows is no break point",
       std::string(10, 'a') + " " + std::string(9, 'b') + " " + std::string(21, 'c'),
       w20,
       {std::string(10, 'a') + " ", std::string(9, 'b') + " " + std::string(10, 'c'),
        std::string(11, 'c')}},
      {"nor after a CR alone",
       std::string(10, 'a') + " " + std::string(9, 'b') + " \r" + std::string(21, 'c'),
       w20,
       {std::string(10, 'a') + " ", std::string(9, 'b') + " " + std::string(10, 'c'),
        std::string(11, 'c')}},
      {"a form feed that overflows",
       letters20 + kFormFeed + "XYZ",
       With(w20, 1),
       {letters20, Cp("▄"), "XYZ"}},
      {"braces that overflow",
       letters20 + kFormFeed + "\nXYZ",
       With(w20, 2),
       {letters20, "{12}", "", "XYZ"}},
      {"the stopping EOF sign that overflows",
       letters20 + kEof + "XYZ",
       With(w20, 2, 1),
       {letters20, "{26}"}},
  });
}

TEST(ReformatCopy, NumbersLines) {
  std::string seven;
  for (int i = 1; i <= 6; ++i) seven += "x\n";
  seven += std::string(100, 'L') + "\n\n";
  std::vector<std::string> sevenLines;
  for (int i = 1; i <= 6; ++i) sevenLines.push_back(std::to_string(i) + Cp("ºx"));
  sevenLines.push_back(Cp("7º") + std::string(78, 'L'));
  sevenLines.push_back("  " + std::string(22, 'L'));
  sevenLines.push_back(Cp("8º"));
  sevenLines.push_back("");
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "L" + std::to_string(i) + "\r\n";
  ReformatCopyOptions range = With(Width(80), 0, 1, 0, 1);
  range.firstLine = 5;
  range.lastLine = 9;
  Check({
      {"mode 1, line 7 broken, empty line 8", seven, With(Width(80), 0, 1, 0, 1), sevenLines},
      {"mode 1, last line without line end",
       "a\nb",
       With(Width(80), 0, 1, 0, 1),
       {Cp("1ºa"), "  b"}},
      {"mode 2 skips empty lines",
       "a\n\nb\n",
       With(Width(80), 0, 1, 0, 2),
       {Cp("1ºa"), "", Cp("2ºb"), ""}},
      {"mode 2, broken line",
       std::string(30, 'c') + "\nd\n",
       With(Width(20), 0, 1, 0, 2),
       {Cp("1º") + std::string(18, 'c'), "  " + std::string(12, 'c'), Cp("2ºd"), ""}},
      {"range 5 to 9",
       twelve,
       range,
       {Cp("5ºL5"), Cp("6ºL6"), Cp("7ºL7"), Cp("8ºL8"), Cp("9ºL9"), ""}},
      {"numbers count form feeds",
       "a\x0c"
       "b\n",
       With(Width(80), 0, 1, 0, 1),
       {Cp("1ºa"), Cp("2ºb"), ""}},
  });
}

TEST(ReformatCopy, ReportsLinesWrittenAndLineEndsRead) {
  struct Count {
    std::string name;
    std::string input;
    ReformatCopyOptions options;
    std::int64_t linesInCopy;
    std::int64_t lineEndsRead;
  };
  ReformatCopyOptions range = Width(80);
  range.firstLine = 2;
  range.lastLine = 3;
  // linesInCopy counts broken parts and the last, perhaps empty, line; lineEndsRead counts LF and
  // EOF signs, also in skipped lines. For the range 2 to 3 that gives 2, 3 and an empty line in
  // the copy, and the line ends of 1, 2 and 3, after which reading stops.
  const std::vector<Count> counts = {
      {"two lines", "a\r\nb\r\n", Width(80), 3, 2},
      {"no final line end", "a\r\nb", Width(80), 2, 1},
      {"the stopping EOF sign ends its line", "a\r\nb" + kEof + "c\r\n", Width(80), 2, 2},
      {"EOF sign after the last line end", "a\r\nb\r\n" + kEof, Width(80), 3, 3},
      {"EOF sign read on", "a" + kEof + "b\n", With(Width(80), 0, 0), 3, 2},
      {"broken lines count", std::string(30, 'x') + "\n", Width(20), 3, 1},
      {"range", "1\n2\n3\n4\n5\n", range, 3, 3},
  };
  for (const Count& c : counts) {
    for (const std::size_t size : kBufferSizes) {
      SCOPED_TRACE(c.name + ", buffer " + std::to_string(size));
      ReformatCopyResult result;
      Copy(c.input, c.options, size, &result);
      EXPECT_TRUE(result.ran);
      EXPECT_EQ(result.linesInCopy, c.linesInCopy);
      EXPECT_EQ(result.lineEndsRead, c.lineEndsRead);
    }
  }
}

TEST(ReformatCopy, DoesNothingForAFirstLineBelowOne) {
  ReformatCopyOptions options;
  options.firstLine = 0;
  ReformatCopyResult result;
  EXPECT_EQ(Copy("abc\n", options, 7, &result), "");
  EXPECT_FALSE(result.ran);
}

TEST(ReformatCopy, ReportsTheLineCounterAndUnwindsOnEsc) {
  std::string out;
  auto source = ReaderOver("a\nb\nc\nd\n", 2);
  auto target = WriterInto(&out, 2);
  std::vector<std::int64_t> seen;
  auto record = [&](std::int64_t line) { seen.push_back(line); };
  RunReformatCopy(ReformatCopyOptions{}, *source, *target, record);
  EXPECT_EQ(seen.back(), 5);
  auto source2 = ReaderOver("a\nb\n", 2);
  auto escape = [](std::int64_t) { throw EscTrap{}; };
  EXPECT_THROW(RunReformatCopy(ReformatCopyOptions{}, *source2, *target, escape), EscTrap);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The copy as a plain byte-by-byte model: each byte through the steps in order, with no fast
// paths. The engine must write the same bytes for any input and options.
struct ModelCopy {
  // Serves one Run: out, pending and running start fresh only in a new object. The options are
  // held by reference and must outlive the model.
  explicit ModelCopy(const ReformatCopyOptions& options) : o(options) {}
  const ReformatCopyOptions& o;
  std::string out;
  std::string pending;
  // Length of pending up to the last place where the line may be broken; 0 means none.
  std::size_t breakPos = 0;
  bool lineEnd = false;
  // True while the number of the current line has not been written; the next written line then
  // takes number, later parts take continuation.
  bool atStart = false;
  // The line number in mode 2, which counts only lines with text. Mode 1 uses the counter in Run.
  std::int64_t running = 1;
  std::string number;
  std::string continuation;
  std::size_t width = 0;
  std::int64_t base = 0;

  // With base 80 and n 12 the prefix is 12º, three bytes, and 77 remain. At least 10 are left for
  // text, so at base 10 a full line with its prefix is longer than base.
  void Prefix(std::int64_t n) {
    number = std::to_string(n) + Cp("º");
    continuation.assign(number.size(), ' ');
    width = static_cast<std::size_t>(
        std::max<std::int64_t>(10, base - static_cast<std::int64_t>(continuation.size())));
  }
  bool Numbering() const { return o.lineNumberMode == 1 || o.lineNumberMode == 2; }
  void Mark() {
    // A break point beyond the width would let Break write too long a line, so the older one is
    // kept.
    if (pending.size() <= width) breakPos = pending.size();
  }
  void Code(int c, const char* symbol) {
    if (o.codeMode == 1) pending += Cp(symbol);
    if (o.codeMode == 2) pending += "{" + std::to_string(c) + "}";
  }
  void Write(const std::string& prefix, const std::string& text) { out += prefix + text + "\r\n"; }
  void Break() {
    // A break point before 10 would leave a very short line, so the cut goes to the full width;
    // space mode 2 cuts there every time. The caller has checked that pending is longer than
    // width, which makes the substr and pending[0] valid.
    if (breakPos < 10 || o.spaceMode == 2) breakPos = width;
    // Mode 1 leaves out a blank carried over from the last break. It still uses up width: a blank
    // and 20 b at width 20 give a line of 19 b.
    const std::size_t start = o.spaceMode == 1 && pending[0] == ' ' ? 1 : 0;
    std::string prefix;
    if (Numbering()) prefix = atStart ? number : continuation;
    atStart = false;
    Write(prefix, pending.substr(start, breakPos - start));
    pending.erase(0, breakPos);
    breakPos = 0;
  }
  void End() {
    std::string prefix;
    bool renumber = false;
    if (o.lineNumberMode == 1) {
      prefix = atStart ? number : continuation;
      atStart = false;
    } else if (o.lineNumberMode == 2) {
      // In mode 2 an empty line does not use up its number: for a, empty, b the second End leaves
      // atStart and running alone, and b gets 2.
      renumber = !atStart || !pending.empty();
      if (!pending.empty()) prefix = atStart ? number : continuation;
    }
    Write(prefix, pending);
    pending.clear();
    lineEnd = false;
    breakPos = 0;
    if (renumber) {
      atStart = true;
      Prefix(++running);
    }
  }
  // false: stop reading.
  bool Byte(int c) {
    const bool braces = o.codeMode == 2 && o.bracesToBrackets;
    bool goOn = true;
    if (c == 12) {
      Code(c, "▄");
      lineEnd = true;
      Mark();
    } else if (c == 9 && o.codeMode == 0) {
      // A TAB with no full stop of 8 left ends the line and adds nothing: at width 20 this starts
      // with 12 characters, as 12 + 8 = 20.
      if (pending.size() + 8 >= width) {
        lineEnd = true;
      } else {
        // Adds 1 to 8 blanks; at a multiple of 8 it is a whole stop. Mode 1 drops a TAB at the
        // start of a line, as it does a blank.
        if (!(pending.empty() && o.spaceMode == 1)) pending.append(8 - pending.size() % 8, ' ');
        Mark();
      }
    } else if (c == 9) {
      Code(c, "▀");
      Mark();
    } else if (c == 26) {
      Code(c, "▌");
      lineEnd = true;
      if (o.stopAtEof == 1) {
        goOn = false;
      } else {
        Mark();
      }
    } else if (c == 10) {
      lineEnd = true;
    } else if (c == 13) {
    } else if (std::string_view(").,-:;_").find(static_cast<char>(c)) != std::string::npos) {
      pending.push_back(static_cast<char>(c));
      Mark();
    } else if (c == ' ') {
      if (o.spaceMode != 1 || !pending.empty()) pending.push_back(' ');
      Mark();
    } else if (c < 32) {
      Code(c, "°");
      Mark();
    } else if (c == '{') {
      pending.push_back(braces ? '[' : '{');
    } else if (c == '}') {
      pending.push_back(braces ? ']' : '}');
      Mark();
    } else {
      pending.push_back(static_cast<char>(c));
    }
    if (pending.size() > width) {
      // One Break is enough. A byte takes pending at most 4 characters over the width, as with
      // {12}, and at least 10 leave, so the rest fits. Break must come before End, which writes
      // pending whole: 20 letters and a form feed sign give two lines.
      Break();
      if (lineEnd && goOn) End();
    } else if (lineEnd && goOn) {
      End();
    }
    return goOn;
  }
  std::string Run(const std::string& input) {
    // Only the low 16 bits count, read as a signed number: 40000 becomes negative and ends up as
    // 10.
    base = std::max<std::int64_t>(10, static_cast<std::int16_t>(o.lineLength & 0xFFFF));
    atStart = Numbering();
    Prefix(1);
    if (!Numbering()) width = static_cast<std::size_t>(base);
    const std::int64_t last = o.lastLine == 0 ? INT64_MAX : o.lastLine;
    std::int64_t counter = 1;
    for (const char ch : input) {
      const int c = static_cast<unsigned char>(ch);
      // Lines before firstLine reach only the counter. When Byte returns false the loop ends at
      // once, before the counter moves.
      if (counter >= o.firstLine && counter <= last && !Byte(c)) break;
      if (c == 10 || c == 12 || c == 26) {
        ++counter;
        if (o.lineNumberMode == 1) {
          atStart = true;
          Prefix(counter);
        }
        if (counter > last) break;
      }
    }
    // Text without a line end gets the blanks of a continuation even when no part of its line was
    // written: a, LF, b gives 1ºa and then b behind two blanks.
    Write(Numbering() && !pending.empty() ? continuation : "", pending);
    return out;
  }
};

TEST(ReformatCopy, AgreesWithTheByteByByteModel) {
  // The count of 31 takes in the literal's closing NUL, which runs through the branch for other
  // control codes. Repeated letters and line feeds shift the odds.
  const std::string alphabet = std::string("aaaaabbbb    ..,-)_}{\t\t\r\n\n\n\x0c\x1a\x01", 31);
  std::mt19937 random(4242);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::Rounds(3000); ++round) {
    std::string input;
    const std::size_t length = pick(round % 20 == 0 ? 600 : 120);
    for (std::size_t i = 0; i < length; ++i) input.push_back(alphabet[pick(alphabet.size())]);
    ReformatCopyOptions options;
    options.lineLength = 5 + static_cast<std::int64_t>(pick(30));
    options.codeMode = static_cast<int>(pick(3));
    options.stopAtEof = static_cast<int>(pick(2));
    options.spaceMode = static_cast<int>(pick(3));
    options.lineNumberMode = static_cast<int>(pick(3));
    options.bracesToBrackets = pick(2) == 0;
    options.firstLine = 1 + static_cast<std::int64_t>(pick(3));
    // 0 means no limit. Other values can lie below firstLine, and then the model writes just one
    // empty line.
    options.lastLine = static_cast<std::int64_t>(pick(8));
    const std::size_t size = kBufferSizes[pick(kBufferSizes.size())];
    SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(size));
    ModelCopy model(options);
    EXPECT_EQ(Copy(input, options, size), model.Run(input));
  }
}

// Text as the fast paths see it: lines of words of every length up to several vectors and
// beyond the width, with break characters, high codes and now and then a control code, ended
// by CR LF, LF or nothing, under widths from 10 to 150 and every option.
TEST(ReformatCopy, AgreesWithTheModelOnTextLines) {
  std::mt19937 random(1717);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz\x81\xe1\xff~{}";
  const std::string breaks = " ).,-:;_}";
  const std::string controls = std::string("\t\x0c\x1a\x01\r", 5);
  std::size_t width = 0;
  // Words about as long as the line now and then, so that breaks fall near its end.
  auto word = [&] {
    // The floor of 13 keeps the unsigned subtraction from wrapping: width 10 gives 1 to 16
    // letters, width 100 gives 88 to 103.
    return pick(4) == 0 ? std::max<std::size_t>(width, 13) - 12 + pick(16) : 1 + pick(9);
  };
  auto line = [&] {
    std::string text;
    const std::size_t length = pick(5) == 0 ? pick(400) : pick(90);
    while (text.size() < length) {
      text.append(word(), letters[pick(letters.size())]);
      text.push_back(breaks[pick(4) == 0 ? pick(breaks.size()) : 0]);
      if (pick(40) == 0) text.push_back(controls[pick(controls.size())]);
    }
    const std::size_t end = pick(10);
    return text + (end < 7 ? "\r\n" : end < 9 ? "\n" : "");
  };
  const std::vector<std::size_t> sizes = {1, 2, 7, 100, 4096};
  for (int round = 0; round < testing::Rounds(400); ++round) {
    ReformatCopyOptions options;
    options.lineLength = 10 + static_cast<std::int64_t>(pick(141));
    // word reads this by reference, so it must be set before line is called.
    width = static_cast<std::size_t>(options.lineLength);
    std::string input;
    const std::size_t lines = pick(round % 50 == 0 ? 400 : 20);
    for (std::size_t i = 0; i < lines; ++i) input += line();
    options.codeMode = static_cast<int>(pick(3));
    options.stopAtEof = static_cast<int>(pick(2));
    options.spaceMode = static_cast<int>(pick(4) == 0 ? pick(3) : 0);
    options.lineNumberMode = static_cast<int>(pick(4) == 0 ? pick(3) : 0);
    options.bracesToBrackets = pick(4) == 0;
    options.firstLine = pick(8) == 0 ? 2 : 1;
    options.lastLine = pick(8) == 0 ? static_cast<std::int64_t>(pick(10)) : 0;
    const std::size_t size = sizes[pick(sizes.size())];
    SCOPED_TRACE("round " + std::to_string(round) + ", width " +
                 std::to_string(options.lineLength) + ", buffer " + std::to_string(size));
    ModelCopy model(options);
    EXPECT_EQ(Copy(input, options, size), model.Run(input));
  }
}

// A text of megabytes against the model, so that lines lie on the borders of the reads ahead
// and of the blocks written behind.
TEST(ReformatCopy, AgreesWithTheModelOnMegabytes) {
  std::mt19937 random(88);
  const std::vector<std::string> pieces = {"word ", "a",    "longerword", ".",   " ",
                                           "\t",    "\r\n", "\n",         "\x0c"};
  std::string input;
  while (input.size() < 2500000) input += pieces[random() % pieces.size()];
  for (const int codeMode : {0, 2}) {
    ReformatCopyOptions options;
    options.lineLength = 60;
    options.codeMode = codeMode;
    options.lineNumberMode = codeMode == 2 ? 1 : 0;
    SCOPED_TRACE("code mode " + std::to_string(codeMode));
    ModelCopy model(options);
    EXPECT_EQ(Copy(input, options, 4096), model.Run(input));
  }
}

}  // namespace
}  // namespace qv
