#include "line_tools/table_tools.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "line_tools/byte_scan.h"
#include "platform/line_views.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

constexpr char kQuote = '"';
constexpr std::int64_t kFieldsBeyondMinimum = 97;
// What the writing of a line may put beyond its end: whole vectors of 64 bytes.
constexpr std::size_t kOverrun = 64;

// Walks the fields of a line: onField(start, end) at each mark that ends a field, a mark
// between quotation marks not counting when those are disregarded (false from onField stops
// the walk). Returns the start of the field after the last mark. The marks and quotation marks
// are found 64 bytes at a time: the line must stay readable 63 bytes beyond its end
// (LineViews::kSlack).
template <class OnField>
std::size_t ScanFields(const TableToolsOptions& o, std::string_view line, OnField&& onField) {
  const char quote = o.disregardQuotes ? kQuote : o.mark;
  bool inQuotes = false;
  std::size_t start = 0;
  for (std::size_t base = 0; base < line.size(); base += 64) {
    std::uint64_t found = EitherMask(line.data() + base, o.mark, quote);
    if (const std::size_t left = line.size() - base; left < 64) {
      found &= (std::uint64_t{1} << left) - 1;
    }
    for (; found != 0; found &= found - 1) {
      const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(found));
      // A quotation mark that is also the mark toggles first, as any quotation mark does.
      if (o.disregardQuotes && line[i] == kQuote) inQuotes = !inQuotes;
      if (line[i] == o.mark && !inQuotes) {
        if (!onField(start, i)) return start;
        start = i + 1;
      }
    }
  }
  return start;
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

// n blanks at out, written 64 at a time: out must stay writable 63 bytes beyond n.
void PutBlanks(char* out, std::uint64_t n) {
  static constexpr auto kBlanks = [] {
    std::array<char, 64> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  for (std::uint64_t i = 0; i < n; i += 64) std::memcpy(out + i, kBlanks.data(), 64);
}

// The columns of a table and what a line of it can take at most beyond its text.
struct Columns {
  Columns(const TableToolsOptions& o, const TableLayout& layout)
      : count(std::max<std::int64_t>(layout.fieldCount, o.minMarks)), widths(layout) {
    for (std::int64_t k = 1; k <= count; ++k) padding += widths.Width(k) + 1;
  }
  std::int64_t count;
  const TableLayout& widths;
  std::uint64_t padding = 0;  // every column's width and its "|"
};

// The table line of a copy line at out, which has room for it and kOverrun more; returns its
// end.
char* PutTableLine(const TableToolsOptions& o, const Columns& columns, std::string_view line,
                   char* out) {
  std::int64_t r = 0;
  // The mark itself is not copied: a field is padded to its column and closed with "|".
  auto closeField = [&](std::size_t start, std::size_t end) {
    const std::uint64_t length = end - start;
    if (length > 0) CopyWhole(out, line.data() + start, length);
    out += length;
    ++r;
    const std::uint64_t width = columns.widths.Width(r);
    if (width > length) {
      PutBlanks(out, width - length);
      out += width - length;
    }
    if (r <= columns.count) *out++ = '|';
    return true;
  };
  const std::size_t last = ScanFields(o, line, closeField);
  if (last < line.size()) closeField(last, line.size());
  for (std::int64_t k = r + 1; k <= columns.count; ++k) {
    const std::uint64_t width = columns.widths.Width(k);
    PutBlanks(out, width);
    out += width;
    *out++ = '|';
  }
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace

TableMarksResult RunTableMarks(const TableToolsOptions& o, ByteReader& source, ByteWriter& copy,
                               const LineProgress& progress) {
  TableMarksResult result;
  FieldMeter meter(o.minMarks);
  // On the heap: what the thread writes stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source);
  LineViews<ReadAhead> lines(*ahead, o.chunkSize);
  const auto minMarks = static_cast<std::size_t>(std::max(o.minMarks, 0));
  WriteBehindWith(copy, [&](WriteBehind& out) {
    std::string_view line;
    std::int64_t count = 0;
    while (lines.Next(line)) {
      if (progress) progress(++count);
      std::int64_t r = 0;
      const std::size_t last = ScanFields(o, line, [&](std::size_t start, std::size_t end) {
        if (meter.Count(++r, end - start)) return true;
        result.stopped = true;
        return false;
      });
      if (result.stopped) {
        result.fieldsAtStop = r;
        return;
      }
      const std::size_t missing = minMarks > static_cast<std::size_t>(r) ? minMarks - r : 0;
      char* at = out.Reserve(line.size() + missing + 2 + kOverrun);
      if (!line.empty()) CopyWhole(at, line.data(), line.size());
      at += line.size();
      std::memset(at, o.mark, missing);
      at += missing;
      *at++ = '\r';
      *at++ = '\n';
      out.Commit(at);
      if (last < line.size()) meter.Count(++r, line.size() - last);
      ++result.lines;
    }
  });
  result.layout = std::move(meter.Layout());
  return result;
}

std::int64_t RunBuildTable(const TableToolsOptions& o, const TableLayout& layout, ByteReader& copy,
                           ByteWriter& table, const LineProgress& progress) {
  const Columns columns(o, layout);
  const auto ahead = std::make_unique<ReadAhead>(copy);
  LineViews<ReadAhead> lines(*ahead, o.chunkSize);
  std::int64_t count = 0;
  WriteBehindWith(table, [&](WriteBehind& out) {
    std::string_view line;
    while (lines.Next(line)) {
      if (progress) progress(++count);
      // A field is never padded beyond its column: the text, the columns and the line end
      // bound the line.
      char* at = out.Reserve(line.size() + columns.padding + 2 + kOverrun);
      out.Commit(PutTableLine(o, columns, line, at));
    }
  });
  return count;
}

std::string TableFileStem(std::string_view copyName) {
  const std::size_t dot = copyName.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(copyName.substr(0, dot + 1));
}

}  // namespace qv
