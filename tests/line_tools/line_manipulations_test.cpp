/*
 * Drives RunLineManipulation with trims, inserts, cuts, copies and complex edits and checks the
 * text it writes. Manipulate runs one edit at each of the shared buffer sizes and returns a single
 * Output, which the tests hold against literal text or against ManipulateByLines, a model that
 * reads with ReadLine and applies the line functions one line at a time. Two tests call the engine
 * or WriteComplexEnd directly, because they need a progress callback or no edit at all. The last
 * test compares LineViews with ReadLine.
 */
#include "line_tools/line_manipulations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_tools/line_edits.h"
#include "platform/errors.h"
#include "platform/line_views.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::CrLfLines;
using testing::kBufferSizes;

// Shared by the engine runs and the model. The model fills only lines, written and markers of
// result, and deleted stays empty unless the edit is a cut.
struct Output {
  std::string copy;
  std::string deleted;
  LineManipulationResult result;
};

// Runs the edit with every buffer size (reader, writer and read chunk alike); all must agree.
Output Manipulate(const LineEdit& edit, const std::string& input,
                  const std::string* paste = nullptr) {
  Output first;
  for (const std::size_t size : kBufferSizes) {
    SCOPED_TRACE("buffer " + std::to_string(size));
    Output out;
    auto source = ReaderOver(input, size);
    auto copy = WriterInto(&out.copy, size);
    auto pasteReader = paste ? ReaderOver(*paste, size) : nullptr;
    auto deleted = WriterInto(&out.deleted, size);
    // Only a cut gets the second writer; for the other edits the stream is null and deleted stays
    // empty, which the comparison with the model counts on.
    const bool cut = std::holds_alternative<CutOptions>(edit);
    LineManipulationStreams streams{*source, *copy, pasteReader.get(),
                                    cut ? deleted.get() : nullptr, size};
    out.result = RunLineManipulation(edit, streams);
    copy->Close();
    deleted->Close();
    if (size == kBufferSizes[0]) {
      first = out;
    } else {
      EXPECT_EQ(out.copy, first.copy);
      EXPECT_EQ(out.deleted, first.deleted);
    }
  }
  return first;
}

TEST(LineManipulation, WritesOneResultLinePerSourceLine) {
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  // The literals are split after \x1a because b and c are hex digits and would otherwise belong to
  // the escape. The NUL case gives its length, 5, since the string constructor would stop at the
  // NUL without it.
  const std::vector<Case> cases = {
      {"lines with CR LF", "  a \r\n\tb\r\n", "a\r\nb\r\n"},
      {"empty results are written", " \r\n\t\r\nc\r\n", "\r\n\r\nc\r\n"},
      {"a last line without end", "a\r\n b ", "a\r\nb\r\n"},
      {"a lone CR ends a line", "a\rb\r\n", "a\r\nb\r\n"},
      {"a lone LF stays in the line (dropped as a code)", "a\nb\r\n", "ab\r\n"},
      {"code 26 ends the text",
       "a\r\nb\x1a"
       "c\r\n",
       "a\r\nb\r\n"},
      {"code 26 right after a line end",
       "a\r\n\x1a"
       "b\r\n",
       "a\r\n"},
      {"NUL is a code like the others", std::string("a\0b\r\n", 5), "ab\r\n"},
      {"empty source", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Manipulate(TrimOptions{}, c.input).copy, c.expected);
  }
}

TEST(LineManipulation, CutTextGoesToTheSecondFileLineByLine) {
  // Code 167 is the byte \xa7 of the input. The cut takes the mark along with the text before it:
  // 12\xa7one leaves one and moves 12\xa7. A line without the mark stays whole and still puts an
  // empty line into the second file, so line n of both files comes from line n of the source.
  CutOptions mark;
  mark.kind = CutKind::kToMark;
  mark.mark = static_cast<char>(167);
  const Output numbered = Manipulate(mark, "12\xa7one\r\n\r\nno number\r\n7\xa7\r\n");
  EXPECT_EQ(numbered.copy, "one\r\n\r\nno number\r\n\r\n");
  EXPECT_EQ(numbered.deleted, "12\xa7\r\n\r\n\r\n7\xa7\r\n");
  CutOptions end;
  end.kind = CutKind::kAtEnd;
  end.count = 5;
  const Output shortLine = Manipulate(end, "abc\r\nabcdefgh\r\n");
  EXPECT_EQ(shortLine.copy, "\r\nabc\r\n");
  EXPECT_EQ(shortLine.deleted, "abc\r\ndefgh\r\n");
}

TEST(LineManipulation, PasteFileLinesTakeTheCopiedParts) {
  // Columns count from 1 and the end is included, so 1 to 2 of AB1 is AB. Offset 0 puts the part
  // in front of the paste line, giving ABx; offset 2 below pads x to two columns first, giving x
  // AB. Once the paste file has run out, the padding alone remains and CD follows two blanks.
  CopyOptions o;
  o.start = 1;
  o.end = 2;
  o.paste = PasteKind::kIntoFile;
  o.pasteOffset = 0;
  const std::string source = CrLfLines({"AB1", "CD2", "EF3"});
  const std::string longer = CrLfLines({"x", "y", "z", "rest 1", "", "rest 3"});
  const Output more = Manipulate(o, source, &longer);
  EXPECT_EQ(more.copy, CrLfLines({"ABx", "CDy", "EFz", "rest 1", "", "rest 3"}));
  EXPECT_EQ(more.result.pasteRest, 3);
  const std::string shorter = CrLfLines({"x"});
  o.pasteOffset = 2;
  const Output fewer = Manipulate(o, source, &shorter);
  EXPECT_EQ(fewer.copy, CrLfLines({"x AB", "  CD", "  EF"}));
  EXPECT_EQ(fewer.result.pasteRest, 0);
  const std::string empty;
  EXPECT_EQ(Manipulate(o, "", &longer).copy, longer);
}

ComplexEditOptions EveryOther(MarkerCondition condition, bool emptyLines = true) {
  ComplexEditOptions o;
  o.markerInterval = 2;
  o.markerCode = '*';
  o.markerCondition = condition;
  o.emptyLines = emptyLines;
  return o;
}

TEST(LineManipulation, MarkerLinesFollowEveryNthWrittenLine) {
  const std::string input = CrLfLines({"1", "", "3", "x", "", "", "7"});
  EXPECT_EQ(Manipulate(EveryOther(MarkerCondition::kAlways), input).copy,
            CrLfLines({"1", "", "*", "3", "x", "*", "", "", "*", "7"}));
  EXPECT_EQ(Manipulate(EveryOther(MarkerCondition::kAfterEmpty), input).copy,
            CrLfLines({"1", "", "*", "3", "x", "", "", "*", "7"}));
  EXPECT_EQ(Manipulate(EveryOther(MarkerCondition::kAfterNonEmpty), input).copy,
            CrLfLines({"1", "", "3", "x", "*", "", "", "7"}));
  // Without empty lines only the written ones count.
  EXPECT_EQ(Manipulate(EveryOther(MarkerCondition::kAfterDigit, false), input).copy,
            CrLfLines({"1", "3", "*", "x", "7", "*"}));
  ComplexEditOptions strip = EveryOther(MarkerCondition::kAlways, false);
  strip.trailing = TrailingRemoval::kBlanksAndTabs;
  EXPECT_EQ(Manipulate(strip, " \t \r\nab \r\n").copy, "ab\r\n");
  strip.emptyLines = true;
  EXPECT_EQ(Manipulate(strip, " \t \r\nab \r\n").copy, "\r\nab\r\n*\r\n");
}

TEST(LineManipulation, ComplexEndAddsTextAndEofSigns) {
  std::string out;
  auto copy = WriterInto(&out);
  // A text gets its own CR LF, even an empty one, while nullopt writes no line. The three calls
  // give THE END with a line end and three signs, then a bare CR LF, then one sign.
  WriteComplexEnd(*copy, std::string("THE END"), 3);
  WriteComplexEnd(*copy, std::string(), 0);
  WriteComplexEnd(*copy, std::nullopt, 1);
  copy->Close();
  EXPECT_EQ(out, "THE END\r\n\x1a\x1a\x1a\r\n\x1a");
}

TEST(LineManipulation, LongLinesCrossEveryBuffer) {
  const std::string longLine(300000, 'x');
  InsertOptions o{"<>", 5001, false, false, false};
  const Output out = Manipulate(o, longLine + "\r\n" + longLine);
  const std::string expected = longLine.substr(0, 5000) + "<>" + longLine.substr(5000);
  // EXPECT_TRUE keeps a failure from printing two texts of 600,000 characters; only the size is
  // shown.
  EXPECT_TRUE(out.copy == expected + "\r\n" + expected + "\r\n") << out.copy.size();
  EXPECT_EQ(out.result.lines, 2);
}

TEST(LineManipulation, ProgressComesEveryBlockOfLinesAndEscPassesThrough) {
  const std::string input = CrLfLines(std::vector<std::string>(2100, "a"));
  std::vector<std::int64_t> reported;
  std::string out;
  auto source = ReaderOver(input, 7);
  auto copy = WriterInto(&out, 7);
  RunLineManipulation(TrimOptions{}, {*source, *copy, nullptr, nullptr, 7},
                      [&](std::int64_t line) { reported.push_back(line); });
  EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 1025, 2049}));
  auto again = ReaderOver(input, 7);
  const auto progress = [](std::int64_t line) {
    if (line == 1025) throw EscTrap{};
  };
  EXPECT_THROW(RunLineManipulation(TrimOptions{}, {*again, *copy, nullptr, nullptr, 7}, progress),
               EscTrap);
}

// The complex edit's line the straightforward way, with its marker line.
void EditByLine(const ComplexEditOptions& o, const std::string& line, int& sinceMarker,
                Output& out) {
  std::string work, spare;
  const ComplexLine edited = EditComplexLine(o, line, work, spare);
  // A dropped line returns before written and sinceMarker move, so it counts neither as written
  // nor towards the next marker.
  if (edited.Empty() && !o.emptyLines) return;
  out.copy += edited.Joined() + "\r\n";
  ++out.result.written;
  if (o.markerInterval > 0 && ++sinceMarker == o.markerInterval) {
    // The count restarts before the condition is asked, so a refused marker uses up its interval
    // instead of moving to the next line.
    sinceMarker = 0;
    if (MarkerFollows(o.markerCondition, edited)) {
      out.copy += std::string(1, o.markerCode) + "\r\n";
      ++out.result.markers;
    }
  }
}

// The loop the straightforward way: lines by ReadLine, each edited by the line functions and
// written with CR LF (the cut range into the second file).
Output ManipulateByLines(const LineEdit& edit, const std::string& input) {
  Output out;
  auto source = ReaderOver(input);
  std::string line, work, scratch;
  LinePieces pieces;
  int sinceMarker = 0;
  while (source->ReadLine(line)) {
    ++out.result.lines;
    if (const auto* complex = std::get_if<ComplexEditOptions>(&edit)) {
      EditByLine(*complex, line, sinceMarker, out);
      continue;
    }
    pieces.Clear();
    std::string_view removed;
    if (const auto* insert = std::get_if<InsertOptions>(&edit)) {
      InsertIntoLine(*insert, line, pieces);
    } else if (const auto* cut = std::get_if<CutOptions>(&edit)) {
      CutLine(*cut, line, line.size(), removed, pieces);
      out.deleted += std::string(removed) + "\r\n";
    } else {
      CopyLinePart(std::get<CopyOptions>(edit), line, {}, work, scratch, pieces);
    }
    out.copy += pieces.Joined() + "\r\n";
    ++out.result.written;
  }
  return out;
}

// Random complex edit options within the dialogue's ranges, the minimum length now and then at
// its largest.
ComplexEditOptions RandomComplexEdit(std::mt19937& random) {
  const auto upTo = [&](int most) { return static_cast<int>(random() % (most + 1)); };
  ComplexEditOptions o;
  o.removeAllLeading = upTo(1) == 1;
  o.leadingLimit = upTo(80);
  // The product gives 0 in half the draws and otherwise 1 or 3; the value 2 is not drawn.
  o.trailing = static_cast<TrailingRemoval>(upTo(1) * (upTo(1) == 1 ? 3 : 1));
  o.replaceTab = upTo(1) == 1;
  o.tabBlanks = upTo(80);
  o.trimStartAfterTab = upTo(1) == 1;
  o.trimEndAfterTab = upTo(1) == 1;
  o.cutStart = upTo(3) == 0 ? upTo(80) : 0;
  o.cutEnd = upTo(3) == 0 ? upTo(80) : 0;
  o.addStart = upTo(1) == 0 ? upTo(80) : 0;
  o.addEnd = upTo(1) == 0 ? upTo(80) : 0;
  o.minLength = upTo(9) == 0 ? 9999 : upTo(300);
  o.lengthRange = upTo(3) == 0;
  o.rangeMin = 1 + upTo(200);
  // Built on rangeMin, so the range is never reversed: rangeMin runs from 1 to 201 and rangeMax
  // reaches at most 401.
  o.rangeMax = o.rangeMin + upTo(200);
  o.emptyLines = upTo(1) == 1;
  o.markerInterval = upTo(3);
  o.markerCode = static_cast<char>(1 + upTo(254));
  o.markerCondition = static_cast<MarkerCondition>("AENZ"[upTo(3)]);
  return o;
}

// An insertion, a cut (to or between marks, of columns or at the end), a copy of columns
// (kind 0, 1, 2) at random columns, or a complex edit (kind 3).
LineEdit RandomEdit(std::mt19937& random, int kind) {
  const int from = 1 + static_cast<int>(random() % 100);
  const int to = from + static_cast<int>(random() % 100);
  if (kind == 0) {
    return InsertOptions{std::string(1 + random() % 70, '+'), from, random() % 2 == 0,
                         random() % 2 == 0, false};
  }
  if (kind == 1) {
    const auto cut = static_cast<CutKind>(1 + random() % 4);
    return CutOptions{cut, random() % 2 == 0 ? 'a' : ' ', from, to, from};
  }
  if (kind == 3) return RandomComplexEdit(random);
  return CopyOptions{from, to, random() % 2 == 0};
}

// The pieces go into the writer's block 64 bytes at a time when they lie within the line or are
// blanks: lines and pieces of every length around that, lines longer than the reads, against
// the model.
TEST(LineManipulation, AgreesWithTheLineFunctionsLineByLine) {
  std::mt19937 random(21);
  // The 11 characters include the literal's closing NUL, and one more is appended. CR, LF and NUL
  // thus stand twice among the 12 bytes and are drawn twice as often as the others.
  const std::string bytes = std::string("abc \t\r\n\r\n\x1a", 11) + std::string(1, '\0');
  for (int round = 0; round < testing::Rounds(400); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    const std::size_t length = round % 30 == 0 ? 100000 : random() % 2000;
    while (input.size() < length) {
      input.append(random() % 3 == 0 ? 1 + random() % 150 : 1, bytes[random() % bytes.size()]);
    }
    const LineEdit edit = RandomEdit(random, round % 4);
    const Output expected = ManipulateByLines(edit, input);
    const Output out = Manipulate(edit, input);
    EXPECT_EQ(out.copy, expected.copy);
    EXPECT_EQ(out.deleted, expected.deleted);
    EXPECT_EQ(out.result.lines, expected.result.lines);
    EXPECT_EQ(out.result.written, expected.result.written);
    EXPECT_EQ(out.result.markers, expected.result.markers);
  }
}

// LineViews against the reader's own line rules, on inputs made of the bytes that matter.
TEST(LineViews, SplitsLikeTheReader) {
  const std::string alphabet = std::string("ab\r\n\x1a\0 ", 7);
  std::uint32_t seed = 7;
  for (int round = 0; round < 400; ++round) {
    std::string input;
    const int length = round % 40;
    for (int i = 0; i < length; ++i) {
      // A linear congruential step that wraps at 32 bits. The low bits of such a sequence repeat
      // after short periods, so the index is taken from bit 16 upwards.
      seed = seed * 1103515245 + 12345;
      input += alphabet[(seed >> 16) % alphabet.size()];
    }
    std::vector<std::string> expected;
    auto reader = ReaderOver(input, 3);
    for (std::string line; reader->ReadLine(line);) expected.push_back(line);
    for (const std::size_t chunk : {1, 2, 3, 7, 64}) {
      auto source = ReaderOver(input, chunk);
      LineViews views(*source, chunk);
      std::vector<std::string> got;
      for (std::string_view line; views.Next(line);) got.emplace_back(line);
      EXPECT_EQ(got, expected) << "chunk " << chunk << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace qv
