// A range of a source read on several threads: the range is cut into pieces, and every piece is
// read in slices at its offsets (ByteReader::ReadAt) into a buffer of its own, so that the
// threads share nothing but the source. A read failure passes on once every thread has stopped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/parallel_for.h"
#include "platform/processors.h"
#include "platform/streams.h"

namespace qv {

// Threads beyond these add nothing: copying from the system's file cache is then the bound.
inline constexpr unsigned kMaxPieceThreads = 8;

// The threads for a scan of length bytes: one below minimum (starting threads would cost more
// than they save), else as many as the processors allow, at most kMaxPieceThreads.
inline unsigned PieceThreads(std::uint64_t length, std::uint64_t minimum) {
  if (length < minimum) return 1;
  return std::clamp(UsableProcessors(), 1u, kMaxPieceThreads);
}

// One slice of a piece: bytes[0, length) lie at offset of the source; the `readable` bytes from
// bytes[0] (length and the overlap after it, as far as the source goes) may be read.
struct PieceSlice {
  std::uint64_t offset = 0;
  const char* bytes = nullptr;
  std::size_t length = 0;
  std::size_t readable = 0;
};

// Calls work(piece, slice) for the slices of each piece of [from, to) in order, pieces of
// pieceSize bytes (the last one shorter) numbered from 0, slices of sliceSize bytes, each with up
// to `overlap` bytes after it; work returns false when the rest of its piece is not needed.
// Pieces run on up to `threads` threads in about their order. Requires: pieceSize, sliceSize >= 1.
template <class Work>
void ScanPieces(const ByteReader& source, std::uint64_t from, std::uint64_t to,
                std::size_t pieceSize, std::size_t sliceSize, std::size_t overlap, unsigned threads,
                Work&& work) {
  if (from >= to) return;
  const std::uint64_t length = source.Length();
  const auto pieces = static_cast<std::size_t>((to - from + pieceSize - 1) / pieceSize);
  ParallelFor(pieces, threads, [&](std::size_t piece) {
    std::vector<char> buffer(sliceSize + overlap);
    const std::uint64_t pieceStart = from + static_cast<std::uint64_t>(piece) * pieceSize;
    const std::uint64_t pieceEnd = std::min<std::uint64_t>(to, pieceStart + pieceSize);
    for (std::uint64_t at = pieceStart; at < pieceEnd; at += sliceSize) {
      const auto sliceLength =
          static_cast<std::size_t>(std::min<std::uint64_t>(sliceSize, pieceEnd - at));
      const auto wanted = static_cast<std::size_t>(
          std::min<std::uint64_t>(sliceLength + overlap, length > at ? length - at : 0));
      std::size_t got = 0;
      while (got < wanted) {
        const std::size_t n = source.ReadAt(buffer.data() + got, wanted - got, at + got);
        if (n == 0) break;
        got += n;
      }
      const PieceSlice slice{at, buffer.data(), std::min(sliceLength, got), got};
      if (!work(piece, slice) || got < sliceLength) break;
    }
  });
}

}  // namespace qv
