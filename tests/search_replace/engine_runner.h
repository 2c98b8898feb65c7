// Runs an engine over in-memory streams with several buffer sizes, so that every case also
// crosses buffer boundaries, and checks that all sizes give the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/errors.h"
#include "platform/streams.h"
#include "search_replace/text_scan.h"

namespace qv::testing {

inline constexpr std::size_t kBufferSizes[] = {1, 2, 7, 4096};

// Rounds of a randomised test: a tenth in the sanitizer build, which runs every case many times
// slower.
constexpr int Rounds(int rounds) {
#if defined(__SANITIZE_ADDRESS__)
  return rounds / 10;
#else
  return rounds;
#endif
}

// run(source, sink, progress) with the source over input; returns the output of the largest
// buffer after checking the smaller ones against it.
inline std::string RunEngine(
    const std::string& input,
    const std::function<void(ByteReader&, ByteWriter&, const LineProgress&)>& run) {
  std::string first;
  for (std::size_t size : kBufferSizes) {
    std::string out;
    auto source = ReaderOver(input, size);
    auto sink = WriterInto(&out, size);
    run(*source, *sink, nullptr);
    sink->Close();
    if (size == kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "buffer size " << size;
  }
  return first;
}

// Raises the Esc trap from the progress of the given line; the engine must let it through.
inline void ExpectEscPassesThrough(
    const std::string& input, std::int64_t atLine,
    const std::function<void(ByteReader&, ByteWriter&, const LineProgress&)>& run) {
  std::string out;
  auto source = ReaderOver(input, 3);
  auto sink = WriterInto(&out, 3);
  const LineProgress progress = [atLine](std::int64_t line) {
    if (line == atLine) throw EscTrap{};
  };
  EXPECT_THROW(run(*source, *sink, progress), EscTrap);
}

}  // namespace qv::testing
