#include "word_lists/line_sort.h"

#include <memory>
#include <string_view>

#include "platform/line_views.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

// The progress is reported for the first line of every block of this many lines and for the
// last line: a call per line would cost more than the cleaning of most lines.
constexpr std::int64_t kProgressLines = 1024;

std::string_view CleanLine(std::string_view line, bool removeLeading) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  std::size_t start = 0;
  if (removeLeading) {
    while (start < end && static_cast<std::uint8_t>(line[start]) <= ' ') ++start;
  }
  return line.substr(start, end - start);
}

}  // namespace

std::int64_t RunCleanedCopy(const LineSortOptions& options, ByteReader& source, ByteWriter& copy,
                            const LineProgress& progress, std::size_t chunkSize) {
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto reader = std::make_unique<ReadAhead>(source);
  LineViews lines(*reader, chunkSize);
  const auto copyBehind = std::make_unique<WriteBehind>(copy);
  WriteBehind& out = *copyBehind;
  std::int64_t count = 0;
  std::string_view line;
  while (lines.Next(line)) {
    ++count;
    if (progress && (count - 1) % kProgressLines == 0) progress(count);
    const std::string_view kept = CleanLine(line, options.removeLeading);
    // Within the line, so LineViews' slack follows it too.
    if (!kept.empty()) out.AppendSlackLine(kept);
  }
  // The status row then ends on the count a report per line would have left there.
  if (progress && count > 0 && (count - 1) % kProgressLines != 0) progress(count);
  out.Finish();
  return count;
}

}  // namespace qv
