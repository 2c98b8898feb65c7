// The reformatting copy over any bytes and options: no crash, and the same copy whatever the
// chunk and buffer sizes.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "line_tools/reformat_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::ReformatCopyOptions o;
  o.firstLine = in.Int(0, 20);
  o.lastLine = in.Int(0, 40);
  o.lineLength = in.Int(1, 200);
  o.codeMode = in.Int(0, 2);
  o.stopAtEof = in.Int(0, 1);
  o.spaceMode = in.Int(0, 2);
  o.lineNumberMode = in.Int(0, 2);
  o.bracesToBrackets = in.Bool();
  const std::string text = in.Rest();
  o.chunkSize = 1;
  const std::string small = qv::fuzzing::RunOver(
      text, 1, [&](qv::ByteReader& s, qv::ByteWriter& w) { qv::RunReformatCopy(o, s, w); });
  o.chunkSize = 1 << 16;
  const std::string large = qv::fuzzing::RunOver(
      text, 4096, [&](qv::ByteReader& s, qv::ByteWriter& w) { qv::RunReformatCopy(o, s, w); });
  if (small != large) std::abort();
  return 0;
}
