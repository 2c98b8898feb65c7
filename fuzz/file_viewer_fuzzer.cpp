// The viewer's line index over any bytes: no crash, the same lines whatever the block size and
// whether counted in pieces on threads, and each line start found again by the line at that
// offset; the search finds the same hit with and without the scan ahead on threads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "line_tools/file_viewer.h"
#include "line_tools/file_viewer_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  const std::size_t blockSize = static_cast<std::size_t>(in.Int(1, 64));
  const std::string search = in.Text(4);
  const auto threads = static_cast<unsigned>(in.Int(1, 4));
  const auto pieceSize = static_cast<std::size_t>(in.Int(1, 300));
  const bool quick = in.Bool();
  const std::string text = in.Rest();
  auto source = qv::ReaderOver(text, 7);
  const qv::LineIndex index = qv::LineIndex::Build(*source, blockSize, threads, 1 + pieceSize % 5);
  auto again = qv::ReaderOver(text, 4096);
  const qv::LineIndex reference = qv::LineIndex::Build(*again, qv::LineIndex::kDefaultBlockSize, 1);
  if (index.LineCount() != reference.LineCount() || index.TextEnd() != reference.TextEnd()) {
    std::abort();
  }
  for (std::int64_t n = 1; n <= index.LineCount() && n <= 64; ++n) {
    const std::uint64_t start = index.LineStart(*source, n);
    if (start != reference.LineStart(*again, n)) std::abort();
    if (start < index.TextEnd() && index.LineAt(*source, start) != n) std::abort();
  }
  qv::ReadLinePrefixes(*source, index, 1, qv::kViewRows);
  if (!search.empty()) {
    qv::SearchRequest request;
    request.text = search;
    request.quickListing = quick;
    request.chunkSize = blockSize;
    request.threads = threads;
    request.pieceSize = pieceSize;
    const auto hit = qv::SearchLines(*source, index, request);
    request.chunkSize = 96 << 10;
    request.threads = 1;
    const auto same = qv::SearchLines(*again, reference, request);
    if (hit.has_value() != same.has_value()) std::abort();
    if (hit && (hit->line != same->line || hit->column != same->column)) std::abort();
  }
  return 0;
}
