// The table tools take any file: a random field mark, quote rule and minimum of marks, and
// random bytes (NUL, code 26, lone CR and LF, lines without end). Every chunk size must give
// the same copy and table, with a table line for each copy line as wide as the columns together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>

#include "line_tools/table_tools.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Tables {
  std::string copy;
  std::string table;
  qv::TableMarksResult marks;
};

Tables Build(qv::TableToolsOptions o, const std::string& input, std::size_t chunk) {
  Tables out;
  o.chunkSize = chunk;
  auto source = qv::ReaderOver(input, chunk);
  auto copy = qv::WriterInto(&out.copy, chunk);
  out.marks = qv::RunTableMarks(o, *source, *copy);
  copy->Close();
  if (out.marks.stopped) return out;
  auto again = qv::ReaderOver(out.copy, chunk);
  auto table = qv::WriterInto(&out.table, chunk);
  qv::RunBuildTable(o, out.marks.layout, *again, *table);
  table->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  qv::TableToolsOptions o;
  o.mark = static_cast<char>(data[0] == 0 ? 1 : data[0]);
  o.disregardQuotes = (data[1] & 1) != 0 && o.mark != '"';
  o.minMarks = 1 + data[2] % 12;
  const std::size_t chunk = 1 + data[3] % 32;
  const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);
  const Tables small = Build(o, input, chunk);
  const Tables large = Build(o, input, 1 << 16);
  Check(small.copy == large.copy && small.table == large.table);
  Check(small.marks.stopped == large.marks.stopped);
  // A mark that ends lines or the text changes the lines when the copy is read again, and marks
  // appended after an unclosed quotation mark are text there.
  if (small.marks.stopped || o.mark == '\r' || o.mark == 26 || o.disregardQuotes) return 0;
  const qv::TableLayout& layout = small.marks.layout;
  const std::int64_t columns = std::max<std::int64_t>(layout.fieldCount, o.minMarks);
  std::uint64_t width = static_cast<std::uint64_t>(columns);
  for (std::int64_t k = 1; k <= columns; ++k) width += layout.Width(k);
  auto copyLines = qv::ReaderOver(small.copy);
  auto tableLines = qv::ReaderOver(small.table);
  std::string copyLine;
  std::string tableLine;
  while (copyLines->ReadLine(copyLine)) {
    Check(tableLines->ReadLine(tableLine));
    Check(tableLine.size() == width);
  }
  Check(!tableLines->ReadLine(tableLine));
  return 0;
}
