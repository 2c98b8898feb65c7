#include "line_tools/table_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::CrLfLines;
using testing::kBufferSizes;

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
    o.chunkSize = size;
    Tables out;
    auto source = ReaderOver(input, size);
    auto copy = WriterInto(&out.copy, size);
    out.marks = RunTableMarks(o, *source, *copy);
    copy->Close();
    if (!out.marks.stopped) {
      auto again = ReaderOver(out.copy, size);
      auto table = WriterInto(&out.table, size);
      RunBuildTable(o, out.marks.layout, *again, *table);
      table->Close();
    }
    if (size == kBufferSizes[0]) {
      first = out;
    } else {
      EXPECT_EQ(out.copy, first.copy);
      EXPECT_EQ(out.table, first.table);
    }
  }
  return first;
}

TableToolsOptions Marks(char mark, int minMarks, bool quotes = false) {
  return {mark, quotes, minMarks, 1 << 16};
}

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

TEST(TableTools, MeasuresFieldsWithTheirQuotes) {
  const Tables out = Build(Marks(',', 1, true), "\"a,b\",c\r\n");
  ASSERT_EQ(out.marks.layout.fieldCount, 2);
  EXPECT_EQ(out.marks.layout.Width(1), 5u);
  EXPECT_EQ(out.marks.layout.Width(2), 1u);
  EXPECT_EQ(out.marks.lines, 1);
}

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
}

TEST(TableFileStem, KeepsTheNameUpToItsLastDot) {
  EXPECT_EQ(TableFileStem("RESULT.ASC"), "RESULT.");
  EXPECT_EQ(TableFileStem("C:\\DATA\\A.B"), "C:\\DATA\\A.");
  EXPECT_EQ(TableFileStem("NODOT"), "");
}

}  // namespace
}  // namespace qv
