// Options and data of a fuzz run taken from the fuzzer's bytes: the first bytes choose the
// options, the rest is the input. Runs the engines over in-memory streams with a tiny and a
// large buffer and stops the run when the two differ, so buffer boundaries are checked too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace qv::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  // A value in lo..hi (taken from one or two bytes).
  int Int(int lo, int hi) {
    const unsigned span = static_cast<unsigned>(hi - lo) + 1;
    unsigned value = Byte();
    if (span > 256) value = value << 8 | Byte();
    return lo + static_cast<int>(value % span);
  }
  bool Bool() { return (Byte() & 1) != 0; }
  // The next byte, 0 when none is left.
  unsigned Byte() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  // A buffer size: tiny ones often, so that buffer boundaries fall everywhere.
  std::size_t BufferSize() {
    static constexpr std::size_t kSizes[] = {1, 2, 3, 7, 64, 4096};
    return kSizes[Byte() % std::size(kSizes)];
  }
  // A string of at most maxLength bytes; its length is the first byte taken.
  std::string Text(std::size_t maxLength) { return Take(Byte() % (maxLength + 1)); }
  // The next n bytes, or as many as are left.
  std::string Take(std::size_t n) {
    const std::string_view text = bytes_.substr(0, n);
    bytes_.remove_prefix(text.size());
    return std::string(text);
  }
  std::string Rest() {
    std::string rest(bytes_);
    bytes_ = {};
    return rest;
  }

 private:
  std::string_view bytes_;
};

// run(source, sink) over input with reader and writer buffers of `size` bytes; the output.
inline std::string RunOver(const std::string& input, std::size_t size,
                           const std::function<void(ByteReader&, ByteWriter&)>& run) {
  std::string out;
  auto source = ReaderOver(input, size);
  auto sink = WriterInto(&out, size);
  run(*source, *sink);
  sink->Close();
  return out;
}

// The output with buffers of 1 and 4096 bytes; aborts when they differ.
inline std::string RunAtTwoSizes(const std::string& input,
                                 const std::function<void(ByteReader&, ByteWriter&)>& run) {
  const std::string small = RunOver(input, 1, run);
  const std::string large = RunOver(input, 4096, run);
  if (small != large) std::abort();
  return large;
}

}  // namespace qv::fuzzing
