// Runs a clean-up engine over in-memory streams with several buffer sizes, so that every case
// also crosses buffer boundaries, and checks that all sizes give the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/streams.h"

namespace qv::testing {

inline constexpr std::size_t kBufferSizes[] = {1, 2, 7, 4096};

// run(chunkSize, source, copy) with the source over input, the size used for the reader, the
// writer and the engine's chunk; returns the output of the first size after checking the
// others against it.
inline std::string RunAtEveryBufferSize(
    const std::string& input,
    const std::function<void(std::size_t, ByteReader&, ByteWriter&)>& run) {
  std::string first;
  for (std::size_t size : kBufferSizes) {
    std::string out;
    auto source = ReaderOver(input, size);
    auto copy = WriterInto(&out, size);
    run(size, *source, *copy);
    copy->Close();
    if (size == kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "buffer size " << size;
  }
  return first;
}

}  // namespace qv::testing
