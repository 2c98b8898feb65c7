// Splicing any two files: the copy must be what reading the second file again from its start
// for every block and skipping the lines taken before gives, at any buffer size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "code_tools/splice_files.h"
#include "fuzz_input.h"

namespace {

std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  auto reader = qv::ReaderOver(bytes, 4096);
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(line);
  return lines;
}

std::string Reference(const qv::SpliceOptions& o, const std::string& one, const std::string& two) {
  std::string out;
  std::size_t taken = 0;
  int block = 0;
  for (const std::string& line : TextLines(one)) {
    out += line + "\r\n";
    if (++block < o.firstLines) continue;
    block = 0;
    const std::vector<std::string> second = TextLines(two);  // read again, as for every block
    int inBlock = 0;
    for (std::size_t i = taken; i < second.size() && inBlock < o.secondLines; ++i, ++inBlock) {
      out += second[i] + "\r\n";
    }
    taken += static_cast<std::size_t>(inBlock);
    if (o.addMissing) {
      for (; inBlock < o.secondLines; ++inBlock) out += "\r\n";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::SpliceOptions o;
  o.firstLines = 1 + in.Byte() % 5;
  o.secondLines = 1 + in.Byte() % 5;
  o.addMissing = (in.Byte() & 1) != 0;
  const std::size_t bufferSize = in.BufferSize();
  const std::string rest = in.Rest();
  const std::string one = rest.substr(0, rest.size() / 2);
  const std::string two = rest.substr(rest.size() / 2);
  std::string copy;
  auto first = qv::ReaderOver(one, bufferSize);
  auto second = qv::ReaderOver(two, bufferSize);
  auto sink = qv::WriterInto(&copy, bufferSize);
  qv::RunSplice(o, *first, *second, *sink, [](std::int64_t) {});
  sink->Close();
  if (copy != Reference(o, one, two)) __builtin_trap();
  return 0;
}
