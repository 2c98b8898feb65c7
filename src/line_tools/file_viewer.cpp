/*
 * Finds the lines of a text file without keeping its text in memory. Build counts the CRs of each
 * block, in one pass or in pieces on several threads, and stores running totals; Finish then
 * decides whether text after the last CR makes one more line. LineStart and LineAt use these
 * totals to jump to the right block and count only inside it, and ReadLinePrefixes uses LineStart
 * to fetch a window of lines. The index holds numbers only, so each look-up needs a reader on the
 * same, unchanged file.
 */
#include "line_tools/file_viewer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "line_tools/byte_scan.h"
#include "platform/files.h"
#include "platform/piece_scan.h"

namespace qv {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
constexpr int kEofSign = 26;
constexpr std::size_t kBlocksPerChunk = 4;
// Sources from this length are counted in pieces on threads.
constexpr std::uint64_t kPiecesFrom = 4 << 20;
// The pieces are read in slices of about this size, which stay in the caches.
constexpr std::size_t kSliceBytes = 1 << 16;

std::size_t CountCr(const char* bytes, std::size_t n) { return CountByte(bytes, n, kCr); }

// Keeps bytes above 127 from becoming negative numbers when they are used as table indexes.
std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace

void PrepareViewLine(std::string& line) {
  // 80 input bytes are enough, because each of them yields at least one column.
  const std::size_t n = std::min(line.size(), kViewWidth);
  std::string out;
  out.reserve(n + 8);
  for (std::size_t i = 0; i < n; ++i) {
    if (line[i] == kTab) {
      // The blanks depend on the width written so far: after "ab" a TAB adds 6, and at column 8 it
      // adds a full 8. Such growth is why the result is cut once more at the end.
      out.append(8 - out.size() % 8, ' ');
    } else {
      out.push_back(static_cast<char>(kViewByteMap[Byte(line[i])]));
    }
  }
  if (out.size() > kViewWidth) out.resize(kViewWidth);
  line = std::move(out);
}

LineIndex LineIndex::Build(ByteReader& source, std::size_t blockSize, unsigned threads,
                           std::size_t pieceBlocks) {
  LineIndex index;
  index.blockSize_ = blockSize;
  // An explicit thread count skips this estimate, but a source that cannot read at offsets is
  // still read in one pass.
  if (threads == 0) threads = PieceThreads(source.Length(), kPiecesFrom);
  if (threads > 1 && source.ReadsAtOffsets()) {
    index.BuildInPieces(source, threads, pieceBlocks);
  } else {
    index.BuildInOnePass(source);
  }
  return index;
}

void LineIndex::BuildInOnePass(ByteReader& source) {
  const std::size_t chunk = blockSize_ * kBlocksPerChunk;
  std::vector<char> buffer(chunk);
  source.Seek(0);
  std::uint64_t offset = 0;
  std::int64_t crs = 0;
  std::int64_t lastCr = -1;
  for (bool ended = false; !ended;) {
    // Blocks are laid out from the start of each chunk, so every read except the last must fill
    // the chunk to keep the entries on multiples of blockSize_.
    const std::size_t n = source.Read(buffer.data(), chunk);
    if (n == 0) break;
    std::size_t limit = n;
    if (const void* eof = std::memchr(buffer.data(), kEofSign, n)) {
      limit = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer.data());
      ended = true;
    }
    for (std::size_t block = 0; block < limit; block += blockSize_) {
      // The total is stored before the block is counted, so entry k covers the blocks before k.
      // With blocks of 4 bytes, "ab\rcd\re" gives the entries 0 and 1 and two CRs in all.
      crBefore_.push_back(crs);
      crs += static_cast<std::int64_t>(
          CountCr(buffer.data() + block, std::min(blockSize_, limit - block)));
    }
    // Later chunks overwrite this position, so at the end it holds the last CR of the whole text.
    if (const void* cr = memrchr(buffer.data(), kCr, limit)) {
      lastCr = static_cast<std::int64_t>(offset) + (static_cast<const char*>(cr) - buffer.data());
    }
    offset += limit;
  }
  textEnd_ = offset;
  lineCount_ = crs;
  Finish(source, lastCr);
}

namespace {

// What one piece holds: the CRs of each block that starts before the text end, where the first
// code 26 of the piece lies, and where its last CR before that lies (-1: none).
struct PieceLines {
  std::vector<std::int64_t> blockCrs;
  std::int64_t eofSign = -1;
  std::int64_t lastCr = -1;
};

// Counts one slice into its piece; false at a code 26. Slices start at block boundaries.
bool CountSlice(const PieceSlice& slice, std::size_t blockSize, PieceLines& lines) {
  std::size_t limit = slice.length;
  const void* eof = std::memchr(slice.bytes, kEofSign, slice.length);
  if (eof) limit = static_cast<std::size_t>(static_cast<const char*>(eof) - slice.bytes);
  for (std::size_t block = 0; block < limit; block += blockSize) {
    lines.blockCrs.push_back(static_cast<std::int64_t>(
        CountCr(slice.bytes + block, std::min(blockSize, limit - block))));
  }
  if (const void* cr = memrchr(slice.bytes, kCr, limit)) {
    // slice.offset turns the position inside the slice into one in the file, which the merge
    // compares across pieces.
    lines.lastCr =
        static_cast<std::int64_t>(slice.offset) + (static_cast<const char*>(cr) - slice.bytes);
  }
  if (!eof) return true;
  lines.eofSign = static_cast<std::int64_t>(slice.offset + limit);
  return false;
}

void LowerTo(std::atomic<std::size_t>& value, std::size_t lower) {
  // A failed exchange reloads seen, so the loop ends once this value is stored or another thread
  // has stored one at least as low.
  std::size_t seen = value.load();
  while (lower < seen && !value.compare_exchange_weak(seen, lower)) {
  }
}

}  // namespace

// Every piece is counted on its own; the pieces after the first one with a code 26 are not
// needed, so they are left as soon as that is known.
void LineIndex::BuildInPieces(ByteReader& source, unsigned threads, std::size_t pieceBlocks) {
  const std::uint64_t length = source.Length();
  const std::size_t pieceSize = blockSize_ * pieceBlocks;
  // Slices of whole blocks, a quarter piece at least, so that small pieces are read in several.
  const std::size_t sliceBlocks = std::clamp<std::size_t>(
      pieceBlocks / 4, 1, std::max<std::size_t>(1, kSliceBytes / blockSize_));
  // With the default sizes a piece is 1 MiB and a slice 4 blocks, or 64 KiB. A block larger than
  // that still gives slices of one whole block.
  const std::size_t sliceSize = blockSize_ * sliceBlocks;
  std::vector<PieceLines> pieces(static_cast<std::size_t>((length + pieceSize - 1) / pieceSize));
  // Starts above every piece number, so no piece is skipped until a code 26 is found.
  std::atomic<std::size_t> firstEnded{pieces.size()};
  ScanPieces(source, 0, length, pieceSize, sliceSize, 0, threads,
             [&](std::size_t piece, const PieceSlice& slice) {
               // An outdated value here only causes needless counting, because the merge stops at
               // the first ended piece anyway. Earlier pieces must still be counted in full.
               if (piece > firstEnded.load(std::memory_order_relaxed)) return false;
               if (CountSlice(slice, blockSize_, pieces[piece])) return true;
               LowerTo(firstEnded, piece);
               return false;
             });
  std::int64_t crs = 0;
  std::int64_t lastCr = -1;
  textEnd_ = length;
  // The pieces are joined in file order, which turns their separate counts into the same running
  // totals that one pass gives.
  for (const PieceLines& piece : pieces) {
    for (const std::int64_t blockCrs : piece.blockCrs) {
      crBefore_.push_back(crs);
      crs += blockCrs;
    }
    lastCr = std::max(lastCr, piece.lastCr);
    if (piece.eofSign >= 0) {
      textEnd_ = static_cast<std::uint64_t>(piece.eofSign);
      break;
    }
  }
  lineCount_ = crs;
  Finish(source, lastCr);
}

// The text after the last CR (and its LF) is one more line when it holds anything.
void LineIndex::Finish(ByteReader& source, std::int64_t lastCr) {
  // Needs textEnd_ and lineCount_ already set. "a\rb" has one CR and text behind it, so it counts
  // 2 lines; in "a\r\n" only the LF follows, so it stays at 1. Without any CR the tail starts at
  // 0, and only an empty text has no lines.
  auto tail = static_cast<std::uint64_t>(lastCr + 1);
  if (lastCr >= 0 && tail < textEnd_) {
    source.Seek(tail);
    if (source.Get() == kLf) ++tail;
  }
  if (tail < textEnd_) ++lineCount_;
}

std::uint64_t LineIndex::LineStart(ByteReader& source, std::int64_t n) const {
  if (n <= 1) return 0;
  const std::int64_t wanted = n - 1;  // the CR that ends line n - 1
  const auto first = std::lower_bound(crBefore_.begin(), crBefore_.end(), wanted);
  const auto block = static_cast<std::size_t>(first - crBefore_.begin()) - 1;
  std::int64_t remaining = wanted - crBefore_[block];
  std::uint64_t position = block * blockSize_;
  source.Seek(position);
  std::vector<char> buffer(std::min<std::size_t>(blockSize_ * kBlocksPerChunk, 1 << 16));
  while (position < textEnd_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), textEnd_ - position));
    const std::size_t got = source.Read(buffer.data(), want);
    if (got == 0) break;
    const char* p = buffer.data();
    const char* end = p + got;
    while (const void* cr = std::memchr(p, kCr, static_cast<std::size_t>(end - p))) {
      p = static_cast<const char*>(cr) + 1;
      if (--remaining == 0) {
        std::uint64_t start = position + static_cast<std::uint64_t>(p - buffer.data());
        // The LF is read from the source, because it may lie just behind the bytes in the buffer.
        source.Seek(start);
        if (start < textEnd_ && source.Get() == kLf) ++start;
        return start;
      }
    }
    position += got;
  }
  return textEnd_;
}

std::int64_t LineIndex::LineAt(ByteReader& source, std::uint64_t offset) const {
  const std::size_t block = static_cast<std::size_t>(offset / blockSize_);
  const std::uint64_t start = block * blockSize_;
  std::vector<char> bytes(static_cast<std::size_t>(offset - start));
  source.Seek(start);
  bytes.resize(source.Read(bytes.data(), bytes.size()));
  // Only the CRs before offset count, so a CR belongs to the line it ends.
  return crBefore_[block] + static_cast<std::int64_t>(CountCr(bytes.data(), bytes.size())) + 1;
}

std::vector<std::string> ReadLinePrefixes(ByteReader& source, const LineIndex& index,
                                          std::int64_t first, int count, std::size_t width) {
  std::vector<std::string> lines;
  std::int64_t n = std::max<std::int64_t>(first, 1);
  const std::int64_t last = std::min(first + count - 1, index.LineCount());
  if (n > last) return lines;
  std::uint64_t position = index.LineStart(source, n);
  for (;; ++n) {
    source.Seek(position);
    std::string text;
    bool crSeen = false;
    while (text.size() < width) {
      const int c = source.Get();
      if (c < 0 || c == kEofSign) break;
      if (c == kCr) {
        crSeen = true;
        break;
      }
      text.push_back(static_cast<char>(c));
    }
    // A line of exactly width characters stops the loop before its CR is seen; taking the CR here
    // saves a look-up in the index.
    if (!crSeen && text.size() == width && source.Peek() == kCr) {
      source.Get();
      crSeen = true;
    }
    lines.push_back(std::move(text));
    if (n == last) break;
    if (crSeen) {
      position = source.Position();
      if (source.Peek() == kLf) ++position;
    } else {
      // The line was cut at width, so the index finds the next start instead of reading through
      // the rest of a long line.
      position = index.LineStart(source, n + 1);
    }
  }
  return lines;
}

std::int64_t CountLines(const std::string& name) { return IndexLines(name).LineCount(); }

LineIndex IndexLines(const std::string& name) {
  CloseAllFiles();
  const auto source = OpenInput(name, kStreamBufferSize);
  LineIndex index = LineIndex::Build(*source);
  source->CloseNow();
  return index;
}

}  // namespace qv
