// The byte count takes any bytes: its counts must add up to the input's length and match a plain
// count, and the count file must keep its 259 lines, whatever the buffer size, threads and
// pieces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/ascii_code_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t bufferSize = 1 + data[0] % 16;
  const unsigned threads = 1 + data[0] % 3;
  const std::size_t pieceSize = 1 + static_cast<std::size_t>(data[0] >> 4) * 37;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto source = qv::ReaderOver(input, bufferSize);
  const qv::ByteCounts counts = qv::CountByteValues(*source, nullptr, threads, pieceSize);
  qv::ByteCounts plain{};
  for (const char b : input) ++plain[static_cast<unsigned char>(b)];
  if (counts != plain) __builtin_trap();
  std::string out;
  auto sink = qv::WriterInto(&out, bufferSize);
  qv::WriteByteCount(counts, input.substr(0, 8), *sink);
  sink->Close();
  std::size_t lines = 0;
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) {
    ++lines;
  }
  if (lines < 259) __builtin_trap();
  return 0;
}
