// Splitting any bytes: the pieces joined again give the source (up to code 26 and with CR LF
// there for a split by lines), at most 999 pieces, the same at any buffer size.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "code_tools/split_files.h"
#include "fuzz_input.h"

namespace {

using Files = std::map<std::string, std::string>;

Files Split(const qv::SplitOptions& o, const std::string& input, std::size_t size, int& last) {
  Files pieces;
  auto source = qv::ReaderOver(input, size);
  // Each writer keeps a pointer to its string in the map. That holds while further pieces are
  // added, since inserting into a std::map doesn't move existing elements.
  last = qv::RunSplit(
      o, *source, [&](const std::string& name) { return qv::WriterInto(&pieces[name], size); },
      [](int, std::int64_t) {});
  return pieces;
}

std::string Reunite(const Files& pieces, std::string_view prefix, std::size_t size) {
  std::string out;
  auto sink = qv::WriterInto(&out, size);
  qv::RunReunite(
      prefix,
      [&](const std::string& name) -> std::unique_ptr<qv::ByteReader> {
        // Looked up with find because the map is const and a missing name must not create an empty
        // piece; such a name yields a null reader.
        const auto it = pieces.find(name);
        return it == pieces.end() ? nullptr : qv::ReaderOver(it->second, size);
      },
      *sink, [](int, std::int64_t) {});
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::SplitOptions o;
  const int way = in.Byte() % 3;
  o.way = way == 0   ? qv::SplitWay::kLines
          : way == 1 ? qv::SplitWay::kBytes
                     : qv::SplitWay::kControlCode;
  o.limit = 1 + in.Byte() % 16;
  // The remainder runs from 0 to 254, so the code is 1 to 255 and NUL is not tried; a byte of 255
  // gives 1.
  o.controlCode = 1 + in.Byte() % 255;
  const std::size_t bufferSize = in.BufferSize();
  const std::string input = in.Rest();
  int last = 0, bigLast = 0;
  const Files pieces = Split(o, input, bufferSize, last);
  // Comparing the maps checks the piece names as well as their contents, so a cut that moves with
  // the buffer size is caught.
  if (Split(o, input, 4096, bigLast) != pieces || bigLast != last) __builtin_trap();
  // Even empty input must give one piece, and the returned number must equal the count of distinct
  // names written.
  if (last < 1 || last > qv::kMostPieces || pieces.size() != static_cast<std::size_t>(last)) {
    __builtin_trap();
  }
  std::string expected = input;
  if (o.way == qv::SplitWay::kLines) {
    const std::size_t eof = input.find('\x1a');
    // The text stops at the first code 26, which gives way to a line end: "ab", 26, "cd" must come
    // back as "ab" and CR LF. Splits by bytes or control code must return the input whole.
    if (eof != std::string::npos) expected = input.substr(0, eof) + "\r\n";
  }
  const std::string_view prefix = qv::PiecePrefix(o.way);
  if (Reunite(pieces, prefix, bufferSize) != expected) __builtin_trap();
  return 0;
}
