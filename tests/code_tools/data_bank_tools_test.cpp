/*
 * Checks three conversions of fixed-length records by giving them text in memory and comparing the
 * text that comes out. Tables of hand-written cases state the rules, and each case runs through
 * Convert, which repeats it for a range of buffer sizes and expects one and the same output. SDF
 * to delimited is also held against SdfByLines, a plain model that cuts one line at a time, first
 * on random input and then with several threads. The random generators have fixed seeds, so a
 * failing round can be repeated. The progress callback is checked both as a counter and as a way
 * out by exception.
 */
#include "code_tools/data_bank_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

using Conversion = std::function<std::int64_t(const FixedFieldOptions&, ByteReader&, ByteWriter&,
                                              const LineProgress&, std::size_t)>;

// Runs one conversion at each buffer size and returns the output of the first. A field or line end
// that falls on a buffer boundary must not change the result, so later outputs are compared with
// the first here and the caller checks only the returned one.
std::string Convert(const Conversion& convert, const FixedFieldOptions& o,
                    const std::string& input) {
  std::string first;
  for (const std::size_t size : kBufferSizes) {
    std::string out;
    auto source = ReaderOver(input, size);
    auto sink = WriterInto(&out, size);
    // The same size sets the reader, the writer and the conversion's own block, so boundaries fall
    // at the same small steps on all sides.
    convert(o, *source, *sink, nullptr, size);
    sink->Close();
    if (size == kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "buffer size " << size;
  }
  return first;
}

// The thread count is left out and keeps its default; the tests that need a certain count call
// ConvertSdfToDelimited directly.
const Conversion kSdfToDelimited = [](const FixedFieldOptions& o, ByteReader& source,
                                      ByteWriter& sink, const LineProgress& progress,
                                      std::size_t size) {
  return ConvertSdfToDelimited(o, source, sink, progress, size);
};
// RearrangeSdf takes no block size, so here only the reader and writer vary with it.
const Conversion kRearrange = [](const FixedFieldOptions& o, ByteReader& source, ByteWriter& sink,
                                 const LineProgress& progress,
                                 std::size_t) { return RearrangeSdf(o, source, sink, progress); };
const Conversion kRandomToDelimited = ConvertRandomToDelimited;

// Each field is given as length, position and, for RearrangeSdf, the number of signs to take.
// Positions count from 1.
FixedFieldOptions Fields(std::vector<SdfField> fields, std::string fieldDelimiter,
                         bool trailing = false) {
  FixedFieldOptions o;
  o.fields = std::move(fields);
  o.newFieldDelimiter = std::move(fieldDelimiter);
  o.newRecordDelimiter = "\r\n";
  // Trimmed output goes with a delimiter: without one, only the fixed widths tell where a field
  // ends.
  o.variableOutput = !o.newFieldDelimiter.empty();
  o.trailingDelimiter = trailing;
  return o;
}

// In the first case positions 1 to 5 hold "ab,c " and the rest is x"y with a blank. Both are
// trimmed, the comma forces quotes around the first, and the inner double quote turns into a
// single one so that it can't be taken for a closing quote.
TEST(SdfToDelimited, QuotesFieldsHoldingTheDelimiter) {
  FixedFieldOptions quoteAll = Fields({{5, 1}, {5, 6}}, ",");
  quoteAll.quoteEveryField = true;
  struct Case {
    const char* name;
    FixedFieldOptions options;
    std::string input, output;
  } cases[] = {
      {"a comma in a field: quoted; a double quote becomes '", Fields({{5, 1}, {5, 6}}, ","),
       "ab,c x\"y \r\n", "\"ab,c\",x'y\r\n"},
      {"every field quoted", quoteAll, "ab   cd\r\n", "\"ab\",\"cd\"\r\n"},
      {"the trailing delimiter", Fields({{2, 1}, {2, 3}}, ";", true), "abcd\r\n", "ab;cd;\r\n"},
      {"several codes: no quoting", Fields({{3, 1}, {3, 4}}, "<>"), "a\"cd,e\r\n", "a\"c<>d,e\r\n"},
      {"no field delimiter: widths and blanks kept, short lines give short fields",
       Fields({{5, 1}, {5, 6}}, ""), "a    bc\r\nabcdefghijk\r\n", "a    bc\r\nabcdefghij\r\n"},
      {"fields in any order and overlapping", Fields({{2, 3}, {3, 1}}, "|"), "abcd\r\n",
       "cd|abc\r\n"},
      {"a line ending before a field's position", Fields({{2, 1}, {2, 9}}, ";"), "ab\r\n",
       "ab;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(kSdfToDelimited, c.options, c.input), c.output);
  }
}

// SDF to delimited as text lines read one by one, for comparison with the engine.
std::string SdfByLines(const FixedFieldOptions& o, const std::string& input) {
  std::string out;
  auto source = ReaderOver(input);
  std::string line;
  while (source->ReadLine(line)) {
    for (std::size_t i = 0; i < o.fields.size(); ++i) {
      // The test for a line shorter than the position also keeps substr within its range, since it
      // throws when the start lies past the end. A field that begins inside the line but runs over
      // its end is just shorter.
      std::string field = line.size() < static_cast<std::size_t>(o.fields[i].position)
                              ? ""
                              : line.substr(o.fields[i].position - 1, o.fields[i].length);
      if (o.variableOutput) {
        // For a field of blanks only, find_first_not_of gives npos and the whole text goes. The
        // next line then adds 1 to npos, which wraps to 0, and erasing from 0 in an empty string
        // is harmless.
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
      }
      // Double quotes are replaced before the delimiter is looked for, and the order shows: with '
      // as delimiter a replaced quote counts as a delimiter and the field is quoted, while with "
      // as delimiter none is left to find.
      if (o.newFieldDelimiter.size() == 1) {
        std::replace(field.begin(), field.end(), '"', '\'');
        if (o.quoteEveryField || field.find(o.newFieldDelimiter[0]) != std::string::npos) {
          field = "\"" + field + "\"";
        }
      }
      out += field;
      if (i + 1 < o.fields.size() || o.trailingDelimiter) out += o.newFieldDelimiter;
    }
    out += o.newRecordDelimiter;
  }
  return out;
}

TEST(SdfToDelimited, AgreesWithLinesReadOneByOne) {
  std::mt19937 random(3);
  const std::string alphabet = std::string("ab ,'\"\r\n\x1a", 9);
  const std::string delimiters[] = {",", "'", "\"", "", ";;"};
  for (int round = 0; round < testing::Rounds(2000); ++round) {
    FixedFieldOptions o;
    const int n = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < n; ++k) {
      // Lengths 1 to 4 at positions 1 to 6 make fields overlap, run backwards and start past the
      // end of short lines.
      o.fields.push_back({1 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 6)});
    }
    o.newFieldDelimiter = delimiters[random() % 5];
    o.newRecordDelimiter = random() % 2 ? "\r\n" : "";
    // Drawn apart from the delimiter, so trimming without a delimiter and fixed widths with one
    // are covered too, which Fields can't produce.
    o.variableOutput = random() % 2;
    o.quoteEveryField = random() % 2;
    o.trailingDelimiter = random() % 2;
    std::string input(random() % 40, ' ');
    for (char& c : input) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(::testing::PrintToString(input));
    EXPECT_EQ(Convert(kSdfToDelimited, o, input), SdfByLines(o, input));
  }
}

// Many lines cut into pieces converted in threads: the copy and the line count as read one by
// one, with CR, LF, CR LF and code 26 across the pieces and batches of every block size.
TEST(SdfToDelimited, PiecesInThreadsAgreeWithLinesReadOneByOne) {
  std::mt19937 random(9);
  const std::string alphabet = std::string("ab ,\"\r\n\r\n\x1a", 10);
  for (int round = 0; round < testing::Rounds(200); ++round) {
    FixedFieldOptions o;
    const int n = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < n; ++k) {
      o.fields.push_back({1 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 6)});
    }
    o.newFieldDelimiter = random() % 2 ? "," : ";;";
    o.newRecordDelimiter = "\r\n";
    o.variableOutput = random() % 2;
    // Every tenth round may reach 3999 bytes, the others 199.
    std::string input(random() % (round % 10 == 0 ? 4000 : 200), ' ');
    // Code 26 is the last character of the alphabet, and only every third round may draw it.
    // Otherwise nearly all long inputs would end early and leave little for the threads.
    for (char& c : input) c = alphabet[random() % (alphabet.size() - (round % 3 == 0 ? 0 : 1))];
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 200)));
    const std::string expected = SdfByLines(o, input);
    std::string unused;
    auto wholeSource = ReaderOver(input);
    auto wholeSink = WriterInto(&unused);
    // SdfByLines gives no line count, so the count to expect comes from a run on one thread.
    const std::int64_t lines =
        ConvertSdfToDelimited(o, *wholeSource, *wholeSink, nullptr, kDefaultBufferSize, 1);
    for (const std::size_t size : kBufferSizes) {
      for (const unsigned threads : {2U, 5U}) {
        std::string out;
        auto source = ReaderOver(input, size);
        auto sink = WriterInto(&out, size);
        // Starts at 0 so that an input without lines agrees even if the callback is never called.
        std::int64_t lastSeen = 0;
        EXPECT_EQ(ConvertSdfToDelimited(
                      o, *source, *sink, [&lastSeen](std::int64_t line) { lastSeen = line; }, size,
                      threads),
                  lines);
        sink->Close();
        ASSERT_EQ(out, expected) << "block " << size << " threads " << threads;
        EXPECT_EQ(lastSeen, lines);
      }
    }
  }
}

// Pieces of a quarter megabyte whose copies fill many chunks of memory each, over several
// batches, with a code 26 late in the source or none: the copy as read line by line.
TEST(SdfToDelimited, LongPiecesAgreeWithLinesReadOneByOne) {
  std::mt19937 random(12);
  FixedFieldOptions o;
  // Six adjoining fields of 10 cover columns 1 to 60, while lines have 0 to 89 characters, so some
  // are cut and some fall short.
  for (int k = 0; k < 6; ++k) o.fields.push_back({1 + 10 * k, 10});
  o.newFieldDelimiter = ";";
  o.newRecordDelimiter = "\r\n";
  std::string input;
  while (input.size() < (std::size_t{5} << 20)) {
    std::string line(random() % 90, ' ');
    for (char& c : line) c = "ab ,\""[random() % 5];
    input += line + (random() % 2 ? "\r\n" : "\n");
  }
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "with a code 26" : "without one");
    std::string text = input;
    // Overwrites a byte instead of inserting one; the last 300000 bytes, more than one piece, must
    // then leave no trace in the copy.
    if (ended) text[text.size() - 300000] = '\x1a';
    const std::string expected = SdfByLines(o, text);
    std::string out;
    auto source = ReaderOver(text);
    auto sink = WriterInto(&out);
    ConvertSdfToDelimited(o, *source, *sink, nullptr, kDefaultBufferSize, 3);
    sink->Close();
    // Size and equality are checked apart, because EXPECT_EQ on the strings would print megabytes
    // when they differ.
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
  }
}

// The third number is how many signs are read, the first the length written. In the first case 10
// signs from position 3 are "  abc     ", trimmed to "abc" and padded to 5. Blanks are trimmed
// only where the signs taken don't fit the length.
TEST(RearrangeSdf, TakesSignsAndFitsThemToTheLength) {
  struct Case {
    const char* name;
    FixedFieldOptions options;
    std::string input, output;
  } cases[] = {
      {"signs 10 length 5: trimmed, then padded", Fields({{5, 3, 10}}, ""), "xx  abc     yy\r\n",
       "abc  \r\n"},
      {"longer after trimming: cut", Fields({{2, 1, 5}}, ""), " abcd\r\n", "ab\r\n"},
      {"shorter: padded, blanks kept", Fields({{6, 1, 3}}, ""), " ab\r\n", " ab   \r\n"},
      {"new order with delimiters", Fields({{2, 3, 2}, {3, 1, 2}}, ",", true), "abcd\r\n",
       "cd,ab ,\r\n"},
      {"a short line gives blanks", Fields({{3, 5, 3}}, ""), "ab\r\n", "   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(kRearrange, c.options, c.input), c.output);
  }
}

// There are no lines here: fields follow each other by length alone, and both may carry position
// 1. Lengths 3 and 2 make records of 5 bytes. Inputs holding a NUL are built with an explicit
// size, and literals are split after a hex escape so that it doesn't swallow the letters behind
// it.
TEST(RandomToDelimited, CutsBytesIntoFields) {
  FixedFieldOptions blanks = Fields({{2, 1}, {1, 1}}, "");
  blanks.controlToBlank = true;
  struct Case {
    const char* name;
    FixedFieldOptions options;
    std::string input, output;
  } cases[] = {
      {"lengths 3 and 2", Fields({{3, 1}, {2, 1}}, ";"), "ABCDEFGHIJ", "ABC;DE\r\nFGH;IJ\r\n"},
      {"a last incomplete record without delimiters", Fields({{3, 1}, {2, 1}}, ";"), "ABCDEFG",
       "ABC;DE\r\nFG"},
      {"code 26 ends the data", Fields({{3, 1}, {2, 1}}, ";"),
       "ABC\x1a"
       "DEF",
       "ABC;"},
      {"codes below 32 to blanks", blanks,
       std::string("\t\0\r\x1f"
                   "ab",
                   6),
       "   \r\n ab\r\n"},
      {"control codes kept", Fields({{2, 1}}, ""), std::string("\t\0\r\n", 4),
       std::string("\t\0\r\n\r\n\r\n", 8)},
      {"the trailing delimiter", Fields({{1, 1}, {1, 1}}, ",", true), "abcd", "a,b,\r\nc,d,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(kRandomToDelimited, c.options, c.input), c.output);
  }
}

TEST(RandomToDelimited, CountsRecordsAndLetsEscThrough) {
  const FixedFieldOptions o = Fields({{2, 1}}, "");
  std::string out;
  auto source = ReaderOver("abcdefg");
  auto sink = WriterInto(&out);
  std::vector<std::int64_t> seen;
  ConvertRandomToDelimited(
      o, *source, *sink, [&seen](std::int64_t n) { seen.push_back(n); }, 3);
  // Seven bytes in records of 2 make three full records; the single byte left over isn't reported.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
  auto again = ReaderOver("abcdefg");
  EXPECT_THROW(ConvertRandomToDelimited(
                   o, *again, *sink, [](std::int64_t) { throw EscTrap{}; }, 3),
               EscTrap);
  // RearrangeSdf has its own reading loop to leave, so the exception is tried there as well.
  auto lines = ReaderOver("a\r\nb\r\n");
  EXPECT_THROW(RearrangeSdf(o, *lines, *sink, [](std::int64_t) { throw EscTrap{}; }), EscTrap);
}

}  // namespace
}  // namespace qv
