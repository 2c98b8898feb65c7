#include "line_tools/table_tools.h"

#include <algorithm>
#include <cstddef>

#include "line_tools/line_views.h"

namespace qv {
namespace {

constexpr char kQuote = '"';
constexpr std::int64_t kFieldsBeyondMinimum = 97;

// The end of the text run from i: the next mark outside quotation marks, or the line's end.
// Quotation marks met on the way toggle inQuotes when they are disregarded.
std::size_t RunEnd(const TableToolsOptions& o, std::string_view line, std::size_t i,
                   bool& inQuotes) {
  if (!o.disregardQuotes) return std::min(line.find(o.mark, i), line.size());
  for (; i < line.size(); ++i) {
    // The mark is never the quotation mark here.
    if (line[i] == kQuote) inQuotes = !inQuotes;
    if (line[i] == o.mark && !inQuotes) break;
  }
  return i;
}

// Walks the fields of a line: onText(run) for each run of text, onField(length) at each mark
// that ends a field (false stops the walk). Returns the length of the field after the last
// mark.
template <class OnText, class OnField>
std::uint64_t ScanFields(const TableToolsOptions& o, std::string_view line, OnText&& onText,
                         OnField&& onField) {
  bool inQuotes = false;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t end = RunEnd(o, line, i, inQuotes);
    onText(line.substr(i, end - i));
    length += end - i;
    if (end == line.size() || !onField(length)) break;
    length = 0;
    i = end + 1;
  }
  return length;
}

class FieldMeter {
 public:
  explicit FieldMeter(std::int64_t minMarks) : limit_(minMarks + kFieldsBeyondMinimum) {}

  // Field number r of the current line ends with length; false once r exceeds the limit.
  bool Count(std::int64_t r, std::uint64_t length) {
    if (static_cast<std::size_t>(r) >= layout_.widths.size()) {
      layout_.widths.resize(static_cast<std::size_t>(r) + 1, 0);
    }
    auto& width = layout_.widths[static_cast<std::size_t>(r)];
    width = std::max(width, length);
    layout_.fieldCount = std::max(layout_.fieldCount, r);
    return r <= limit_;
  }
  TableLayout& Layout() { return layout_; }

 private:
  std::int64_t limit_;
  TableLayout layout_;
};

void WriteBlanks(ByteWriter& out, std::uint64_t n) {
  static const std::string kBlanks(256, ' ');
  for (; n > kBlanks.size(); n -= kBlanks.size()) out.Write(kBlanks);
  out.Write(std::string_view(kBlanks).substr(0, n));
}

}  // namespace

TableMarksResult RunTableMarks(const TableToolsOptions& o, ByteReader& source, ByteWriter& copy,
                               const LineProgress& progress) {
  TableMarksResult result;
  FieldMeter meter(o.minMarks);
  LineViews lines(source, o.chunkSize);
  std::string_view line;
  std::int64_t count = 0;
  while (lines.Next(line)) {
    if (progress) progress(++count);
    std::int64_t r = 0;
    const std::uint64_t last = ScanFields(
        o, line, [](std::string_view) {},
        [&](std::uint64_t length) {
          if (meter.Count(++r, length)) return true;
          result.stopped = true;
          return false;
        });
    if (result.stopped) {
      result.fieldsAtStop = r;
      break;
    }
    copy.Write(line);
    for (std::int64_t k = r; k < o.minMarks; ++k) copy.Put(o.mark);
    copy.Write("\r\n");
    if (last > 0) meter.Count(++r, last);
    ++result.lines;
  }
  result.layout = std::move(meter.Layout());
  return result;
}

std::int64_t RunBuildTable(const TableToolsOptions& o, const TableLayout& layout, ByteReader& copy,
                           ByteWriter& table, const LineProgress& progress) {
  const std::int64_t columns = std::max<std::int64_t>(layout.fieldCount, o.minMarks);
  LineViews lines(copy, o.chunkSize);
  std::string_view line;
  std::int64_t count = 0;
  while (lines.Next(line)) {
    if (progress) progress(++count);
    std::int64_t r = 0;
    // The mark itself is not copied: a field is padded to its column and closed with "|".
    auto closeField = [&](std::uint64_t length) {
      ++r;
      const std::uint64_t width = layout.Width(r);
      if (width > length) WriteBlanks(table, width - length);
      if (r <= columns) table.Put('|');
      return true;
    };
    const std::uint64_t last = ScanFields(
        o, line, [&](std::string_view text) { table.Write(text); }, closeField);
    if (last > 0) closeField(last);
    for (std::int64_t k = r + 1; k <= columns; ++k) {
      WriteBlanks(table, layout.Width(k));
      table.Put('|');
    }
    table.Write("\r\n");
  }
  return count;
}

std::string TableFileStem(std::string_view copyName) {
  const std::size_t dot = copyName.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(copyName.substr(0, dot + 1));
}

}  // namespace qv
