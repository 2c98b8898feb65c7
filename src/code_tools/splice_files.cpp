#include "code_tools/splice_files.h"

#include <memory>
#include <string_view>

#include "platform/line_views.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

// A file's lines as views, read ahead on a thread of its own. Once the lines have ended the
// file is not asked again, as every read at its end would be a call to the system for nothing.
class AheadLines {
 public:
  explicit AheadLines(ByteReader& reader)
      : ahead_(std::make_unique<ReadAhead>(reader)), lines_(*ahead_) {}
  bool Next(std::string_view& line) {
    ended_ = ended_ || !lines_.Next(line);
    return !ended_;
  }

 private:
  std::unique_ptr<ReadAhead> ahead_;
  LineViews<ReadAhead> lines_;
  bool ended_ = false;
};

// Copies the next block of the second file, made up with empty lines when asked.
void CopySecondBlock(const SpliceOptions& options, AheadLines& second, WriteBehind& copy) {
  int taken = 0;
  std::string_view line;
  while (taken < options.secondLines && second.Next(line)) {
    copy.AppendSlackLine(line);
    ++taken;
  }
  if (!options.addMissing) return;
  for (; taken < options.secondLines; ++taken) copy.Append("\r\n");
}

}  // namespace

std::int64_t RunSplice(const SpliceOptions& options, ByteReader& first, ByteReader& second,
                       ByteWriter& copy, const LineProgress& progress) {
  AheadLines lines(first);
  AheadLines rest(second);
  std::int64_t count = 0;
  WriteBehindWith(copy, [&](WriteBehind& out) {
    std::string_view line;
    int block = 0;
    while (lines.Next(line)) {
      out.AppendSlackLine(line);
      ++count;
      if (progress) progress(count);
      if (++block < options.firstLines) continue;
      block = 0;
      CopySecondBlock(options, rest, out);
    }
  });
  return count;
}

}  // namespace qv
