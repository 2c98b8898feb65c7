/*
 * Runs RunFlowText over small texts and compares the whole output, closing CR, LF and code 26
 * included. The tables go through RunCases, which takes each entry once through Flow and then
 * through FlowInPieces with tiny pieces and buffers, so a result that depends on where the input
 * is cut shows up. Very long lines come from EndlessLine, which makes its bytes as they are read,
 * and go to CountingSink, which keeps a number and no text. The remaining tests cover binary input
 * and an Esc trap raised from the progress callback.
 */
#include "search_replace/flow_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::RunEngine;

struct FlowCase {
  const char* name;
  std::string input;
  // Settings an entry does not name keep their defaults, so {} runs the case with the default
  // options.
  FlowTextOptions options;
  std::string expected;
};

std::string Flow(const std::string& input, const FlowTextOptions& options) {
  return RunEngine(input, [&](ByteReader& source, ByteWriter& sink, const LineProgress& p) {
    RunFlowText(options, source, sink, p);
  });
}

// Lines longer than the chunk are worked on in pieces of that size.
std::string FlowInPieces(const std::string& input, const FlowTextOptions& options,
                         std::size_t chunk) {
  std::string out;
  // Buffers of three bytes cut the text at other places than the pieces do, so a CR LF pair or a
  // hyphen and its line end can be split by either.
  auto source = ReaderOver(input, 3);
  auto sink = WriterInto(&out, 3);
  RunFlowText(options, *source, *sink, nullptr, chunk);
  // The writer may still hold bytes in its buffer; out is complete only after the close.
  sink->Close();
  return out;
}

void RunCases(const std::vector<FlowCase>& cases) {
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Flow(c.input, c.options), c.expected);
    // With pieces of 1 a hyphen never shares a piece with the character after it, so the state
    // carried from piece to piece has to decide alone.
    for (const std::size_t chunk : {1, 2, 7}) {
      EXPECT_EQ(FlowInPieces(c.input, c.options, chunk), c.expected) << "pieces of " << chunk;
    }
  }
}

// A source of `length` bytes of `fill` without a line end, made as it is read.
class EndlessLine : public InputChannel {
 public:
  EndlessLine(std::uint64_t length, char fill) : length_(length), fill_(fill) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    // pos_ never passes length_, so the difference cannot wrap. At the end it is 0, and the
    // returned 0 tells the reader that the data is over.
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - pos_));
    std::memset(buffer, fill_, got);
    pos_ += got;
    return got;
  }
  std::uint64_t Length() const override { return length_; }
  // The clamp keeps pos_ within length_, which the subtraction in Read relies on.
  void Seek(std::uint64_t offset) override { pos_ = std::min(offset, length_); }

 private:
  std::uint64_t length_;
  char fill_;
  std::uint64_t pos_ = 0;
};

// Counts the bytes written.
class CountingSink : public OutputChannel {
 public:
  explicit CountingSink(std::uint64_t* count) : count_(count) {}
  void Write(const char*, std::size_t n) override { *count_ += n; }

 private:
  // Belongs to the test, which has to keep the number alive longer than the writer that owns this
  // sink.
  std::uint64_t* count_;
};

// One line of 64 MiB without a line end: worked on in pieces of a buffer, each reported with the
// line's number, so Esc is answered within a buffer and the line is never held whole.
TEST(FlowText, ALineLongerThanTheBufferGoesThroughInPieces) {
  constexpr std::uint64_t kLength = std::uint64_t{64} << 20;
  std::uint64_t written = 0;
  std::vector<std::int64_t> reported;
  ByteReader source(std::make_unique<EndlessLine>(kLength, 'x'));
  ByteWriter sink(std::make_unique<CountingSink>(&written));
  EXPECT_EQ(RunFlowText({}, source, sink, [&](std::int64_t line) { reported.push_back(line); }), 1);
  sink.Close();
  // 67108864 bytes of text and 4 more make 67108868; a piece lost or written twice would change
  // the sum.
  EXPECT_EQ(written, kLength + 1 + 3);  // the added blank, then CR, LF and code 26
  // One report for every two buffers is enough, so the pieces need not match the buffer size
  // exactly.
  EXPECT_GE(reported.size(), kLength / (2 * kDefaultBufferSize));
  EXPECT_EQ(reported.back(), 1);

  // The first source is used up, so the Esc run needs a new one. The count in written simply goes
  // on and is not looked at again.
  ByteReader again(std::make_unique<EndlessLine>(kLength, 'x'));
  ByteWriter discard(std::make_unique<CountingSink>(&written));
  int calls = 0;
  EXPECT_THROW(RunFlowText({}, again, discard,
                           [&](std::int64_t) {
                             if (++calls == 3) throw EscTrap{};
                           }),
               EscTrap);
  // The trap comes with the third report, so less than 32 MiB may have been read; a run that
  // finished the line first would fail here.
  EXPECT_LT(again.Position(), kLength / 2);
}

// A line counts as short, and keeps its line end, when it has at most two characters including the
// added blank: "a" becomes "a " and is short, "ab" becomes "ab " with three and is joined to what
// follows. The closing CR LF comes on top, which is why short last lines show two line ends.
TEST(FlowText, JoinsParagraphLinesAndKeepsShortLines) {
  RunCases({
      {"hyphen before small letter goes, before capital stays",
       "a long-\r\nwinded text for East-\r\nWest talks\r\n\r\n",
       {},
       "a longwinded text for East-West talks \r\n\r\n\x1a"},
      {"empty source still gets the closing codes", "", {}, "\r\n\x1a"},
      {"empty line keeps its line end", "one\r\n\r\ntwo\r\n", {}, "one \r\ntwo \r\n\x1a"},
      {"one character plus the added blank is short", "a\r\n", {}, "a \r\n\r\n\x1a"},
      {"two characters plus the added blank are not short", "ab\r\n", {}, "ab \r\n\x1a"},
      {"two characters without added blank are short",
       "ab\r\n",
       {.addBlank = false},
       "ab\r\n\r\n\x1a"},
      {"LF without CR, unterminated last line", "one\ntwo", {}, "onetwo \r\n\x1a"},
      {"text ends at code 26", "one\r\ntwo\x1athree\r\n", {}, "one two \r\n\x1a"},
      {"blanks at both ends removed", "   one   \r\n", {}, "one \r\n\x1a"},
  });
}

// The hyphen is held back until the next line is known: "Nord-" before a capital gets it back,
// "page-" before "12" does not. In either case no blank is added, as the word may go on.
TEST(FlowText, HandlesHyphensAtLineEnds) {
  RunCases({
      {"hyphen before a one-character line is dropped and not restored",
       "abc-\r\nX\r\n",
       {},
       "abcX \r\n\r\n\x1a"},
      {"restored before an umlaut capital",
       Cp("Nord-\r\nÖsterreich\r\n"),
       {},
       Cp("Nord-Österreich \r\n\x1a")},
      {"not restored before a digit", "page-\r\n12 more\r\n", {}, "page12 more \r\n\x1a"},
      {"hyphen option off keeps it and adds no blank",
       "abc-\r\ndef\r\n",
       {.hyphens = false},
       "abc-def \r\n\x1a"},
      {"a lone hyphen line is removed and leaves a line end",
       "-\r\nabc\r\n",
       {},
       "\r\nabc \r\n\x1a"},
      {"hyphen state ends after an empty line", "abc-\r\n\r\nDef\r\n", {}, "abc\r\nDef \r\n\x1a"},
  });
}

// Some expected texts are split into two literals because a hex escape takes in every hex digit
// after it: "\x0c" directly followed by "ab" would be read as one code.
TEST(FlowText, TreatsTabsParagraphSignsAndControlCodes) {
  RunCases({
      {"TAB replaced by blanks that go with the leading blanks",
       "\t\tabc\tdef\r\n",
       {.tabBlanks = 4},
       "abc    def \r\n\x1a"},
      {"TAB kept", "a\tb\r\n", {.keepTabs = true}, "a\tb \r\n\x1a"},
      {"TAB removed", "a\tb\r\n", {.tabBlanks = 0}, "ab \r\n\x1a"},
      {"paragraph sign removed", "abc\x14\r\n", {}, "abc \r\n\x1a"},
      {"paragraph sign kept, no blank after it",
       "abc\x14\r\n",
       {.paragraphSign = ParagraphSign::kKept},
       "abc\x14\r\n\x1a"},
      {"paragraph sign becomes CR LF, no blank and no second CR LF",
       "abc\x14\r\ndef\r\n\x14\r\n",
       {.paragraphSign = ParagraphSign::kLineEnd},
       "abc\r\ndef \r\n\r\n\x1a"},
      {"form feed kept in positions 1 and 2, removed from 3",
       "\x0c\x0c\x0cx\x0c\r\n",
       {},
       "\x0c\x0cx \r\n\x1a"},
      {"positions count after the leading blanks are removed",
       "  \x0c"
       "ab\r\n",
       {},
       "\x0c"
       "ab \r\n\x1a"},
      {"control codes kept when the option is off",
       "ab\x01\r\n",
       {.controlCodes = false},
       "ab\x01 \r\n\x1a"},
      {"bare LF inside a line dropped", "a\nbc\r\n", {}, "abc \r\n\x1a"},
  });
}

// With a limit of two, four leading blanks leave two; a limit of 0 removes none.
TEST(FlowText, RemovesLeadingBlanksUpToTheLimit) {
  RunCases({
      {"limit of two",
       "    abc\r\n",
       {.leadingBlanksFirst = false, .allLeadingBlanks = false, .leadingBlankLimit = 2},
       "  abc \r\n\x1a"},
      {"limit 0 keeps them",
       "  abc\r\n",
       {.leadingBlanksFirst = false, .allLeadingBlanks = false, .leadingBlankLimit = 0},
       "  abc \r\n\x1a"},
      {"no limit (10000 typed) removes all",
       "      abc\r\n",
       {.leadingBlanksFirst = false, .allLeadingBlanks = true},
       "abc \r\n\x1a"},
      {"trailing blanks kept: no blank added",
       "abc  \r\n",
       {.trailingBlanks = false},
       "abc  \r\n\x1a"},
  });
}

TEST(FlowText, HandlesLongAndBinaryLines) {
  const std::string longLine(10 << 20, 'x');
  std::string out;
  auto source = ReaderOver(longLine + "\r\n");
  auto sink = WriterInto(&out);
  EXPECT_EQ(RunFlowText({}, *source, *sink, nullptr), 1);
  sink->Close();
  EXPECT_EQ(out, longLine + " \r\n\x1a");

  // Codes below 32 stay only in positions 1 and 2; CR ends the first line, 26 the text.
  std::string binary;
  // Codes 0 and 1 and the added blank make three characters, so the first line is not short and is
  // joined to the second, which keeps 14 and 15 from its first two positions.
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // The length 9 is given because the text begins with a zero byte, which would otherwise end the
  // literal at once.
  EXPECT_EQ(Flow(binary, {}), std::string("\0\x01 \x0e\x0f \r\n\x1a", 9));
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  EXPECT_EQ(Flow(high, {}), high + " \r\n\x1a");
}

TEST(FlowText, LetsTheEscTrapThrough) {
  testing::ExpectEscPassesThrough(
      "a\r\nb\r\nc\r\n", 2,
      [](ByteReader& s, ByteWriter& w, const LineProgress& p) { RunFlowText({}, s, w, p); });
}

}  // namespace
}  // namespace qv
