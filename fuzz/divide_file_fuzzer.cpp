// Dividing any bytes at any markers: the same files as the byte window of the tests, at any
// buffer size; without deletion and new marker every byte lands in one of the two files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "code_tools/divide_file.h"
#include "code_tools/divide_window.h"
#include "fuzz_input.h"

namespace {

std::pair<std::string, std::string> Divide(const qv::DivideOptions& o, const std::string& input,
                                           std::size_t size) {
  std::string one, two;
  auto source = qv::ReaderOver(input, size);
  auto first = qv::WriterInto(&one, size);
  auto second = qv::WriterInto(&two, size);
  qv::RunDivide(o, *source, *first, *second, [](std::int64_t, int) {});
  first->Close();
  second->Close();
  return {one, two};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::DivideOptions o;
  const int flags = in.Byte();
  o.deleteMarkers = (flags & 1) != 0;
  o.newMarkerOnlyInSecond = (flags & 2) != 0;
  const std::size_t bufferSize = in.BufferSize();
  o.marker1 = in.Text(99);
  o.marker2 = in.Text(99);
  if (o.marker1.empty()) o.marker1 = "#";
  if (o.marker2.empty()) o.marker2 = o.marker1;
  if ((flags & 4) != 0) o.newMarker = in.Text(8);
  const std::string input = in.Rest();
  const auto divided = Divide(o, input, bufferSize);
  if (Divide(o, input, 1 << 16) != divided) __builtin_trap();
  if (qv::testing::DivideByWindow(o, input) != divided) __builtin_trap();
  const std::size_t total = divided.first.size() + divided.second.size();
  if (o.newMarker.empty() && !o.deleteMarkers && total != input.size()) __builtin_trap();
  if (o.newMarker.empty() && total > input.size()) __builtin_trap();
  return 0;
}
