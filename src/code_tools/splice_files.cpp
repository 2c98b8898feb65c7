#include "code_tools/splice_files.h"

#include <string>

namespace qv {
namespace {

// The second file read on from block to block; once it has ended it is not asked again, as
// every read at its end would be a call to the system for nothing.
class SecondFile {
 public:
  explicit SecondFile(ByteReader& reader) : reader_(reader) {}
  bool ReadLine(std::string& line) {
    ended_ = ended_ || !reader_.ReadLine(line);
    return !ended_;
  }

 private:
  ByteReader& reader_;
  bool ended_ = false;
};

// Copies the next block of the second file, made up with empty lines when asked.
void CopySecondBlock(const SpliceOptions& options, SecondFile& second, ByteWriter& copy,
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
  SecondFile rest(second);
  std::string line;
  std::int64_t count = 0;
  int block = 0;
  while (first.ReadLine(line)) {
    copy.WriteLine(line);
    ++count;
    if (progress) progress(count);
    if (++block < options.firstLines) continue;
    block = 0;
    CopySecondBlock(options, rest, copy, line);
  }
  return count;
}

}  // namespace qv
