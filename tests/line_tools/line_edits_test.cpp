/*
 * Tests four edits of one line: trimming, copying or moving a column range, cutting a part out,
 * and inserting text. Small builders turn the few values a case is about into an options object,
 * and table rows pair it with a line and the literal result. Apart from trimming, the edits
 * deliver their result as pieces, which are joined for the comparison while the buffers of the
 * caller are still in scope. Columns count from 1 and ranges include both ends.
 */
#include "line_tools/line_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Shared by the edits whose outcome is one string; copying also needs a paste line and cutting
// also checks the removed part, so those tests have their own row types.
template <class Options>
struct Case {
  std::string name;
  Options options;
  std::string line;
  std::string expected;
};

std::string Trim(const TrimOptions& o, const std::string& line) {
  std::string work;
  // The result becomes a string of its own before work goes out of scope.
  return std::string(TrimLine(o, line, work, line.size()));
}

TrimOptions TabsKept(bool deleteTabEnds, bool eliminateControls) {
  TrimOptions o;
  // With replacement off a TAB is just another code below 32, so eliminateControls would drop it.
  // It survives only when both are off.
  o.replaceTab = false;
  o.deleteTabEnds = deleteTabEnds;
  o.eliminateControls = eliminateControls;
  return o;
}

TEST(TrimLine, RemovesBlanksAndCodesAtBothEnds) {
  // Replacement comes before the trim: "\xff" at both ends turns into blanks that the trim then
  // removes, while the inner one stays as a blank. By default a TAB becomes one blank whatever its
  // column.
  const std::vector<Case<TrimOptions>> cases = {
      {"defaults: TABs and blanks around a word", {}, " \t \tword\t  \t", "word"},
      {"defaults: a line of TABs becomes empty", {}, "\t\t\t", ""},
      {"inner TABs become one blank each", {}, "a\t\tb", "a  b"},
      {"codes below 32 dropped",
       {},
       "\x01"
       "a\x1f"
       "b\x02 ",
       "ab"},
      {"code 255 becomes a blank, then trimmed",
       {},
       "\xff"
       "a\xff"
       "b\xff",
       "a b"},
      {"code 255 kept when not replaced", {true, false, false, true}, "a\xff", "a\xff"},
      {"TABs dropped with the codes when not replaced", TabsKept(false, true), "\ta\tb\t", "ab"},
      {"TABs kept, ends stripped of blanks and TABs", TabsKept(true, false), " \t a\tb \t ",
       "a\tb"},
      {"TABs kept, only blanks stripped", TabsKept(false, false), " \ta\t ", "\ta\t"},
      {"codes kept when not eliminated", TabsKept(false, false),
       "\x01"
       "a",
       "\x01"
       "a"},
      {"plain line unchanged", {}, "plain text", "plain text"},
      {"empty line", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trim(c.options, c.line), c.expected);
  }
}

CopyOptions Columns(int start, int end, bool fill = true) {
  CopyOptions o;
  o.start = start;
  o.end = end;
  // With fill, a range that runs past the line is padded to its full width: columns 3 to 5 of
  // "ABC" give "C" and 2 blanks.
  o.fill = fill;
  return o;
}

CopyOptions Move(int start, int end, int to, bool fill = true, bool moveFill = true) {
  CopyOptions o = Columns(start, end, fill);
  o.paste = PasteKind::kMove;
  // The target is a column of the line before anything is taken out. Moving columns 3 to 5 of
  // "ABCDEFG" to 7 puts CDE in front of G, giving "ABFCDEG", and a target of 6 changes nothing.
  o.moveTo = to;
  // Pads the gap up to the target. For "ABCD" with columns 2 to 3 moved to 8, the line lacks
  // columns 5 to 7, so 3 blanks stand between "AD" and "BC"; without it they join as "ADBC".
  o.moveFill = moveFill;
  return o;
}

CopyOptions Paste(int start, int end, int offset, bool fill = true) {
  CopyOptions o = Columns(start, end, fill);
  o.paste = PasteKind::kIntoFile;
  // Unlike the columns, this counts the characters of the paste line that stay in front: 2 puts
  // "AB" between "xy" and "z". An offset of 5 into "xy" is made up with 3 blanks.
  o.pasteOffset = offset;
  return o;
}

TEST(CopyLinePart, CopiesMovesAndPastesAColumnRange) {
  struct CopyCase {
    std::string name;
    CopyOptions options;
    std::string line;
    std::string paste;
    std::string expected;
  };
  // Filling also affects a move towards the front: "ABC" is first taken as 6 columns, so moving 5
  // to 6 to column 2 carries 2 blanks and leaves one at the end, "A  BC ". Without fill there is
  // nothing to move and the line stays as it is.
  const std::vector<CopyCase> cases = {
      {"the copied columns alone", Columns(3, 5), "ABCDEFG", "", "CDE"},
      {"a short line filled", Columns(3, 5), "ABC", "", "C  "},
      {"a short line not filled", Columns(3, 5, false), "ABC", "", "C"},
      {"beyond the line not filled", Columns(5, 9, false), "AB", "", ""},
      {"moved to column 1", Move(3, 5, 1), "ABCDEFG", "", "CDEABFG"},
      {"moved to column 7", Move(3, 5, 7), "ABCDEFG", "", "ABFCDEG"},
      {"moved to column 2", Move(3, 5, 2), "ABCDEFG", "", "ACDEBFG"},
      {"moved right after the copied columns", Move(3, 5, 6), "ABCDEFG", "", "ABCDEFG"},
      {"moved past a short line, padded", Move(2, 3, 8), "ABCD", "", "AD   BC"},
      {"moved past a short line, not padded", Move(2, 3, 8, true, false), "ABCD", "", "ADBC"},
      {"moved with a part beyond the line", Move(3, 5, 7, false, true), "AB", "", "AB "},
      {"moved before, line shorter than the start", Move(5, 6, 2, false), "ABC", "", "ABC"},
      {"moved before, filled line", Move(5, 6, 2), "ABC", "", "A  BC "},
      {"pasted at column 1", Paste(1, 2, 0), "ABCD", "xyz", "ABxyz"},
      {"pasted inside", Paste(1, 2, 2), "ABCD", "xyz", "xyABz"},
      {"pasted after a short paste line", Paste(1, 2, 5), "ABCD", "xy", "xy   AB"},
      {"pasted into an empty paste line", Paste(2, 3, 0), "ABCD", "", "BC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string work;
    std::string scratch;
    LinePieces out;
    CopyLinePart(c.options, c.line, c.paste, work, scratch, out);
    EXPECT_EQ(out.Joined(), c.expected);
  }
}

CutOptions Marks(CutKind kind, char mark) {
  CutOptions o;
  o.kind = kind;
  o.mark = mark;
  return o;
}

CutOptions CutColumns(int from, int to) {
  CutOptions o;
  o.kind = CutKind::kColumns;
  o.from = from;
  o.to = to;
  return o;
}

CutOptions CutEnd(int count) {
  CutOptions o;
  o.kind = CutKind::kAtEnd;
  o.count = count;
  return o;
}

TEST(CutLine, CutsARangeAndHandsItBack) {
  struct CutCase {
    std::string name;
    CutOptions options;
    std::string line;
    std::string expected;
    std::string removed;
  };
  const std::string numbered =
      "12\xa7"
      "Text of the line";  // 167: the number mark
  // The marks are cut along with the text, and only the first pair counts. The two kinds differ
  // when a mark is missing: cutting up to a mark then changes nothing, while one mark without a
  // partner cuts to the end of the line. Column ranges and counts larger than the line take just
  // what is there.
  const std::vector<CutCase> cases = {
      {"the number mark", Marks(CutKind::kToMark, '\xa7'), numbered, "Text of the line", "12\xa7"},
      {"to the first of two marks", Marks(CutKind::kToMark, ';'), "a;b;c", "b;c", "a;"},
      {"no mark, no change", Marks(CutKind::kToMark, ';'), "abc", "abc", ""},
      {"mark at the end", Marks(CutKind::kToMark, ';'), "abc;", "", "abc;"},
      {"between two marks", Marks(CutKind::kBetweenMarks, '#'), "ab#cd#ef", "abef", "#cd#"},
      {"three marks: the third stays", Marks(CutKind::kBetweenMarks, '#'), "a#b#c#d", "ac#d",
       "#b#"},
      {"one mark: to the end", Marks(CutKind::kBetweenMarks, '#'), "ab#cd", "ab", "#cd"},
      {"adjacent marks", Marks(CutKind::kBetweenMarks, '#'), "a##b", "ab", "##"},
      {"no mark between", Marks(CutKind::kBetweenMarks, '#'), "abc", "abc", ""},
      {"columns inside", CutColumns(2, 4), "abcdef", "aef", "bcd"},
      {"columns past the end", CutColumns(4, 9), "abcdef", "abc", "def"},
      {"columns beyond the line", CutColumns(8, 9), "abc", "abc", ""},
      {"the whole line", CutColumns(1, 9999), "abc", "", "abc"},
      {"at the end", CutEnd(2), "abcdef", "abcd", "ef"},
      {"5 at the end of a 3-character line", CutEnd(5), "abc", "", "abc"},
      {"as many as the line holds", CutEnd(3), "abc", "", "abc"},
      {"empty line", CutEnd(1), "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read as far as the line goes, and with readable bytes beyond it that are all marks.
    std::string slack = c.line + std::string(64, c.options.mark);
    // In the second pass a search that uses the readable bytes meets marks behind the line. It
    // must not count them: "abc" has no mark even though one follows directly after its c.
    for (const std::size_t readable : {c.line.size(), slack.size()}) {
      SCOPED_TRACE("readable " + std::to_string(readable));
      // Starts with a value so that a cut which removes nothing has to reset it. As a view it owns
      // no text, so it is compared while slack still exists.
      std::string_view removed = "stale";
      LinePieces out;
      CutLine(c.options, std::string_view(slack).substr(0, c.line.size()), readable, removed, out);
      EXPECT_EQ(out.Joined(), c.expected);
      EXPECT_EQ(removed, c.removed);
    }
  }
}

InsertOptions Insert(int position, bool alsoEmpty = false, bool addSpaces = false,
                     bool noInsert = false) {
  return {"XY", position, alsoEmpty, addSpaces, noInsert};
}

TEST(InsertIntoLine, PutsTheTextAtItsColumn) {
  // A position one past the line, 5 for "abcd", simply appends. Further out there is a gap: for
  // "AB" and 5, ADD SPACES fills 2 blanks, NO INSERT leaves the line alone, and with neither the
  // text follows directly. An empty line stays empty at position 1 unless alsoEmpty is set, but
  // ADD SPACES at position 3 pads and fills it without that flag.
  const std::vector<Case<InsertOptions>> cases = {
      {"at the start", Insert(1), "abc", "XYabc"},
      {"at the end", Insert(kLineEndPosition), "abc", "abcXY"},
      {"empty line left empty", Insert(1), "", ""},
      {"empty line receives it", Insert(1, true), "", "XY"},
      {"empty line at the end", Insert(kLineEndPosition, true), "", "XY"},
      {"before column 3", Insert(3), "abcd", "abXYcd"},
      {"before the last character", Insert(4), "abcd", "abcXYd"},
      {"right after the line", Insert(5), "abcd", "abcdXY"},
      {"5 with ADD SPACES", Insert(5, false, true), "AB", "AB  XY"},
      {"5 with NO INSERT", Insert(5, false, false, true), "AB", "AB"},
      {"5 with neither", Insert(5), "AB", "ABXY"},
      {"middle position, empty line padded", Insert(3, false, true), "", "  XY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinePieces out;
    InsertIntoLine(c.options, c.line, out);
    EXPECT_EQ(out.Joined(), c.expected);
  }
}

}  // namespace
}  // namespace qv
