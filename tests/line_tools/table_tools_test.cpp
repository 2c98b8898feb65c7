/*
 * Checks the two table passes: one copies lines and appends missing marks while measuring fields,
 * the other turns that copy into padded columns. Build runs both passes once per buffer size,
 * feeding the copy and the layout from the first into the second, and returns the result all sizes
 * must share. Fixed cases compare that result with written-out text. A randomized test compares it
 * with Model, a plain byte-by-byte version of the same rules, so a change of those rules has to be
 * made in both places.
 */
#include "line_tools/table_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::CrLfLines;
using testing::kBufferSizes;

// What one run of both passes leaves behind. The table stays empty when the first pass stops
// early, because Build then skips the second.
struct Tables {
  std::string copy;
  std::string table;
  TableMarksResult marks;
};

// Both passes with every buffer size; all must agree.
Tables Build(TableToolsOptions o, const std::string& input) {
  Tables first;
  for (const std::size_t size : kBufferSizes) {
    SCOPED_TRACE("buffer " + std::to_string(size));
    // The options, the readers and the writers all get the same size, so with 1, 2 and 7 nearly
    // every field and line end falls across a buffer boundary.
    o.chunkSize = size;
    Tables out;
    auto source = ReaderOver(input, size);
    auto copy = WriterInto(&out.copy, size);
    out.marks = RunTableMarks(o, *source, *copy);
    copy->Close();
    if (!out.marks.stopped) {
      // The second pass reads the copy and not the input, since only the copy has the appended
      // marks.
      auto again = ReaderOver(out.copy, size);
      auto table = WriterInto(&out.table, size);
      RunBuildTable(o, out.marks.layout, *again, *table);
      table->Close();
    }
    // The first size, 4096, sets the reference. The other sizes are compared with it, and callers
    // then check this one result.
    if (size == kBufferSizes[0]) {
      first = out;
    } else {
      EXPECT_EQ(out.copy, first.copy);
      EXPECT_EQ(out.table, first.table);
    }
  }
  return first;
}

// The values go in by position, so their order here has to follow TableToolsOptions. Build
// overwrites chunkSize afterwards.
TableToolsOptions Marks(char mark, int minMarks, bool quotes = false) {
  return {mark, quotes, minMarks, 1 << 16};
}

// In the first case "a;b" has one mark of the three required and gets two more. "x;yy;zzz;w"
// already has three, so its open last field gets no mark in the copy, yet the table still closes
// it as a fourth column. The widths 1, 2, 3 and 1 then pad the shorter line to "a|b |   | |".
TEST(TableTools, AppendsMissingMarksAndPadsTheColumns) {
  struct Case {
    std::string name;
    TableToolsOptions options;
    std::vector<std::string> lines;
    std::vector<std::string> copy;
    std::vector<std::string> table;
  };
  const std::vector<Case> cases = {
      {"a table with missing fields",
       Marks(';', 3),
       {"a;b", "x;yy;zzz;w"},
       {"a;b;;", "x;yy;zzz;w"},
       {"a|b |   | |", "x|yy|zzz|w|"}},
      {"every line has enough marks",
       Marks('\t', 1),
       {"ab\t", "c\td\t"},
       {"ab\t", "c\td\t"},
       {"ab| |", "c |d|"}},
      {"fewer fields than marks: zero-width columns",
       Marks('|', 4),
       {"a|b"},
       {"a|b|||"},
       {"a|b|||"}},
      {"an empty line gets the marks",
       Marks(',', 2),
       {"", "aa,b,"},
       {",,", "aa,b,"},
       {"  | |", "aa|b|"}},
      {"the mark itself as text between quotes",
       Marks(',', 1, true),
       {"\"a,b\",c", "d,e"},
       {"\"a,b\",c", "d,e"},
       {"\"a,b\"|c|", "d    |e|"}},
      {"quotes not disregarded", Marks(',', 1), {"\"a,b\",c"}, {"\"a,b\",c"}, {"\"a|b\"|c|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Tables out = Build(c.options, CrLfLines(c.lines));
    EXPECT_EQ(out.copy, CrLfLines(c.copy));
    EXPECT_EQ(out.table, CrLfLines(c.table));
  }
}

// Widths count from 1. The quotation marks belong to the field, so the quoted a,b measures 5 and
// not 3, and the mark between the quotes does not split it.
TEST(TableTools, MeasuresFieldsWithTheirQuotes) {
  const Tables out = Build(Marks(',', 1, true), "\"a,b\",c\r\n");
  ASSERT_EQ(out.marks.layout.fieldCount, 2);
  EXPECT_EQ(out.marks.layout.Width(1), 5u);
  EXPECT_EQ(out.marks.layout.Width(2), 1u);
  EXPECT_EQ(out.marks.lines, 1);
}

// The limit is minMarks + 97, here 98. The line that breaks it is missing from the copy along with
// everything after it, so only the first line, completed to "a;", remains.
TEST(TableTools, StopsBeyondNinetySevenFieldsOverTheMinimum) {
  // G = 1: a line of 98 fields passes, one of 99 stops the run before it is written.
  const std::string fine(98, ';');
  const std::string tooMany(99, ';');
  const Tables ok = Build(Marks(';', 1), CrLfLines({"a", fine}));
  EXPECT_FALSE(ok.marks.stopped);
  EXPECT_EQ(ok.marks.layout.fieldCount, 98);
  const Tables stopped = Build(Marks(';', 1), CrLfLines({"a", tooMany, "b"}));
  EXPECT_TRUE(stopped.marks.stopped);
  EXPECT_EQ(stopped.marks.fieldsAtStop, 99);
  EXPECT_EQ(stopped.copy, CrLfLines({"a;"}));
}

// 70000 bytes exceed every buffer size in use, so the wide field has to be put together from many
// reads. The 0x1A byte ends the text, which drops ";z" from both outputs. The lone y is then
// padded with 70000 - 1 = 69999 blanks.
TEST(TableTools, LongFieldsAndTextEnds) {
  const std::string wide(70000, 'w');
  const Tables out = Build(Marks(';', 1), "x;" + wide + "\r\n;y\x1a;z\r\n");
  EXPECT_EQ(out.copy, "x;" + wide + "\r\n;y\r\n");
  EXPECT_EQ(out.table, "x|" + wide + "|\r\n |y" + std::string(69999, ' ') + "|\r\n");
}

TEST(TableTools, EscFromTheProgressPassesThrough) {
  std::string out;
  auto source = ReaderOver(CrLfLines({"a", "b"}), 2);
  auto copy = WriterInto(&out, 2);
  const auto progress = [](std::int64_t line) {
    if (line == 2) throw EscTrap{};
  };
  EXPECT_THROW(RunTableMarks(Marks(';', 1), *source, *copy, progress), EscTrap);
  // The lines before the Esc reach the copy all the same.
  copy->Close();
  EXPECT_EQ(out, "a;\r\n");
}

// Both passes the straightforward way: lines by ReadLine, fields byte by byte.
Tables Model(const TableToolsOptions& o, const std::string& input) {
  // The field ends of a line: a mark outside quotation marks (when those count).
  auto fieldEnds = [&](const std::string& line) {
    std::vector<std::size_t> ends;
    // The state starts anew on each line, so an unclosed quotation mark does not reach into the
    // next one.
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The toggle comes before the mark test, which matters when the mark is itself a quotation
      // mark that counts: the opening one then sets inQuotes and ends no field, while the closing
      // one clears it and does.
      if (o.disregardQuotes && line[i] == '"') inQuotes = !inQuotes;
      if (line[i] == o.mark && !inQuotes) ends.push_back(i);
    }
    return ends;
  };
  Tables out;
  TableLayout& layout = out.marks.layout;
  auto count = [&](std::int64_t r, std::uint64_t length) {
    // Fields count from 1, so slot 0 stays 0 and the vector holds one entry more than the highest
    // field. The random test compares whole vectors, so this shape matters.
    if (layout.widths.size() <= static_cast<std::size_t>(r)) layout.widths.resize(r + 1, 0);
    layout.widths[r] = std::max(layout.widths[r], length);
    layout.fieldCount = std::max(layout.fieldCount, r);
  };
  auto source = ReaderOver(input);
  std::string line;
  while (source->ReadLine(line)) {
    std::int64_t r = 0;
    std::size_t start = 0;
    for (const std::size_t end : fieldEnds(line)) {
      count(++r, end - start);
      start = end + 1;
      // Leaves with r at minMarks + 98, the first count over the limit. That field has already
      // been measured, and the layout is compared for stopped runs too.
      if (r > o.minMarks + 97) break;
    }
    if (r > o.minMarks + 97) {
      out.marks.stopped = true;
      out.marks.fieldsAtStop = r;
      return out;
    }
    // r may exceed minMarks. Without the max, a negative difference would turn into a huge string
    // length.
    out.copy += line + std::string(std::max<std::int64_t>(o.minMarks - r, 0), o.mark) + "\r\n";
    // Text after the last mark is one more field, but not one more mark, so it is counted after
    // the marks are appended. A line that ends on a mark adds none.
    if (start < line.size()) count(++r, line.size() - start);
    ++out.marks.lines;
  }
  const std::int64_t columns = std::max<std::int64_t>(layout.fieldCount, o.minMarks);
  auto again = ReaderOver(out.copy);
  while (again->ReadLine(line)) {
    std::int64_t r = 0;
    auto close = [&](const std::string& field) {
      ++r;
      out.table += field;
      // A field of the copy can be wider than measured, and the unsigned subtraction would wrap.
      // With quotes counting, mark ',' and minMarks 2, the line "a with its quote left open
      // measures 2, but the marks appended to it fall inside the quotes, so it reads back as one
      // field of 4.
      if (layout.Width(r) > field.size())
        out.table += std::string(layout.Width(r) - field.size(), ' ');
      if (r <= columns) out.table += '|';
    };
    std::size_t start = 0;
    for (const std::size_t end : fieldEnds(line)) {
      close(line.substr(start, end - start));
      start = end + 1;
    }
    if (start < line.size()) close(line.substr(start));
    // Columns the line does not reach are still drawn, blank and at full width.
    for (std::int64_t k = r + 1; k <= columns; ++k)
      out.table += std::string(layout.Width(k), ' ') + "|";
    out.table += "\r\n";
  }
  return out;
}

// The engine's vector scan and block-wise copying against the model: marks and quotation marks
// on both sides of every 64-byte vector, lines longer than the reads and the writer's blocks,
// the mark as a line end, an end-of-text code or a quotation mark, too many fields.
TEST(TableTools, AgreesWithTheStraightforwardModel) {
  // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
  std::mt19937 random(19);
  const std::string alphabet = std::string("ab ,;\"\t\r\n\x1a", 10) + std::string(1, '\0');
  const std::string marks = std::string(",;\"\t\r\n\x1a", 7) + std::string(1, '\0');
  for (int round = 0; round < testing::Rounds(400); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string input;
    const int lines = static_cast<int>(random() % 30);
    for (int k = 0; k < lines; ++k) {
      const std::size_t length = random() % 8 == 0 ? random() % 3000 : random() % 150;
      for (std::size_t i = 0; i < length; ++i) {
        // Mostly text, so that fields reach across vectors.
        input.push_back(random() % 3 == 0 ? alphabet[random() % alphabet.size()] : 'x');
      }
      // The limit lies between 98 and 102 marks depending on minMarks, so runs of 100 to 109
      // commas land on both sides of it when the comma is the mark.
      if (random() % 20 == 0) input += std::string(100 + random() % 10, ',');
      // About one line in ten gets no end and runs into the next, or leaves the input without a
      // final line end.
      if (random() % 10 != 0) input += random() % 2 == 0 ? "\r\n" : "\r";
    }
    if (round % 100 == 0) input += std::string(3 << 20, 'w') + ",\r\n";
    TableToolsOptions o;
    o.mark = marks[random() % marks.size()];
    o.disregardQuotes = random() % 2 == 0;
    o.minMarks = 1 + static_cast<int>(random() % 5);
    const Tables expected = Model(o, input);
    const Tables out = Build(o, input);
    EXPECT_EQ(out.copy, expected.copy);
    EXPECT_EQ(out.table, expected.table);
    EXPECT_EQ(out.marks.lines, expected.marks.lines);
    EXPECT_EQ(out.marks.stopped, expected.marks.stopped);
    EXPECT_EQ(out.marks.fieldsAtStop, expected.marks.fieldsAtStop);
    EXPECT_EQ(out.marks.layout.fieldCount, expected.marks.layout.fieldCount);
    EXPECT_EQ(out.marks.layout.widths, expected.marks.layout.widths);
  }
}

// The stem keeps its dot, so an extension can follow directly. A name without a dot gives an empty
// stem.
TEST(TableFileStem, KeepsTheNameUpToItsLastDot) {
  EXPECT_EQ(TableFileStem("RESULT.ASC"), "RESULT.");
  EXPECT_EQ(TableFileStem("C:\\DATA\\A.B"), "C:\\DATA\\A.");
  EXPECT_EQ(TableFileStem("NODOT"), "");
}

}  // namespace
}  // namespace qv
