#include "code_tools/splice_files.h"

#include <string>

namespace qv {
namespace {

// Copies the next block of the second file, made up with empty lines when asked.
void CopySecondBlock(const SpliceOptions& options, ByteReader& second, ByteWriter& copy,
                     std::string& line) {
  int taken = 0;
  while (taken < options.secondLines && second.ReadLine(line)) {
    copy.WriteLine(line);
    ++taken;
  }
  if (!options.addMissing) return;
  for (; taken < options.secondLines; ++taken) copy.Write("\r\n");
}

}  // namespace

std::int64_t RunSplice(const SpliceOptions& options, ByteReader& first, ByteReader& second,
                       ByteWriter& copy, const LineProgress& progress) {
  std::string line;
  std::int64_t count = 0;
  int block = 0;
  while (first.ReadLine(line)) {
    copy.WriteLine(line);
    ++count;
    if (progress) progress(count);
    if (++block < options.firstLines) continue;
    block = 0;
    CopySecondBlock(options, second, copy, line);
  }
  return count;
}

}  // namespace qv
