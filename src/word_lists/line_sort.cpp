#include "word_lists/line_sort.h"

#include <string>
#include <string_view>

#include "word_lists/line_block.h"

namespace qv {
namespace {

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
                            const LineProgress& progress) {
  LineBlock out(copy);
  std::string line;
  std::int64_t count = 0;
  while (source.ReadLine(line)) {
    ++count;
    if (progress) progress(count);
    const std::string_view kept = CleanLine(line, options.removeLeading);
    if (!kept.empty()) out.Add(kept);
  }
  out.Flush();
  return count;
}

}  // namespace qv
