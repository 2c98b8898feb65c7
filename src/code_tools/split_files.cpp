#include "code_tools/split_files.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "code_tools/byte_count.h"
#include "platform/ordered_pool.h"
#include "platform/processors.h"

namespace qv {
namespace {

constexpr char kLf = '\n';
constexpr char kEndOfFile = 26;

std::size_t CountLineEnds(std::string_view bytes) {
  return CountByte(bytes.data(), bytes.size(), kLf);
}

// The pieces of one split: the current one, its line counter, and the step to the next. The
// line counter is reported once for every run of bytes written: a call for every line would
// cost more than the copying.
class Pieces {
 public:
  Pieces(std::string_view prefix, const CreatePiece& create, const PieceProgress& progress)
      : prefix_(prefix), create_(create), progress_(progress), out_(create(PieceName(prefix, 1))) {}

  bool Last() const { return number_ >= kMostPieces; }
  int Number() const { return number_; }
  std::int64_t Line() const { return line_; }

  // Writes bytes to the current piece, counting their LFs.
  void Write(std::string_view bytes) {
    const std::size_t lines = CountByte(bytes.data(), bytes.size(), kLf);
    out_->Write(bytes);
    if (lines == 0) return;
    line_ += static_cast<std::int64_t>(lines);
    if (progress_) progress_(number_, line_);
  }
  void Next() {
    line_ = 1;
    ++number_;
    out_->Close();
    out_ = create_(PieceName(prefix_, number_));
  }
  void Close() { out_->Close(); }

 private:
  std::string prefix_;
  const CreatePiece& create_;
  const PieceProgress& progress_;
  std::unique_ptr<ByteWriter> out_;
  int number_ = 1;
  std::int64_t line_ = 1;
};

// A piece is full after its limit-th LF; code 26 ends the text with a line end. Returns false
// when it did.
bool SplitChunkByLines(std::string_view chunk, std::int64_t limit, Pieces& pieces) {
  const auto* eof = static_cast<const char*>(std::memchr(chunk.data(), kEndOfFile, chunk.size()));
  std::string_view text =
      eof ? chunk.substr(0, static_cast<std::size_t>(eof - chunk.data())) : chunk;
  while (!text.empty()) {
    if (pieces.Last()) {
      pieces.Write(text);
      break;
    }
    const auto missing = static_cast<std::size_t>(limit - pieces.Line() + 1);
    const std::size_t end = FindAfterNth(text.data(), text.size(), kLf, missing);
    pieces.Write(text.substr(0, end));
    text.remove_prefix(end);
    if (pieces.Line() > limit) pieces.Next();
  }
  if (eof) pieces.Write("\r\n");
  return eof == nullptr;
}

void SplitChunkByBytes(std::string_view chunk, std::int64_t limit, std::int64_t& bytes,
                       Pieces& pieces) {
  while (!chunk.empty()) {
    std::size_t take = chunk.size();
    if (!pieces.Last())
      take = static_cast<std::size_t>(std::min<std::int64_t>(limit - bytes, take));
    pieces.Write(chunk.substr(0, take));
    bytes += static_cast<std::int64_t>(take);
    chunk.remove_prefix(take);
    if (!pieces.Last() && bytes >= limit) {
      bytes = 0;
      pieces.Next();
    }
  }
}

void SplitChunkByCode(std::string_view chunk, char code, Pieces& pieces) {
  while (!chunk.empty()) {
    const std::size_t at = pieces.Last() ? std::string_view::npos : chunk.find(code);
    if (at == std::string_view::npos) {
      pieces.Write(chunk);
      return;
    }
    pieces.Write(chunk.substr(0, at + 1));
    chunk.remove_prefix(at + 1);
    pieces.Next();
  }
}

// The full pieces of a split by bytes from a host file are written on worker threads, each into
// a file of its own (the writes to one file would wait for each other), a few pieces ahead of
// the one whose progress is shown. The pieces are created and closed on the calling thread, in
// order.
constexpr unsigned kMostPieceWriters = 4;
constexpr std::size_t kPiecesAheadPerWriter = 2;

struct BytePiece {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::unique_ptr<ByteWriter> out;
  std::vector<std::int64_t> lines;  // the line counter after each run that held an LF
};

// Copies a full piece in the kernel where it can, and counts its LFs in the runs the plain split
// would write (cut where the offset from origin is a multiple of kSplitBufferSize); what the
// kernel leaves is written from the runs read for counting.
void WriteBytePiece(const ByteReader& source, int sourceFd, std::uint64_t origin,
                    BytePiece& piece) {
  const std::uint64_t end = piece.offset + piece.length;
  piece.out->Reserve(piece.length);
  std::uint64_t copied = piece.offset;
  while (copied < end) {
    const std::size_t n =
        piece.out->CopyFromHost(sourceFd, copied, static_cast<std::size_t>(end - copied));
    if (n == 0) break;
    copied += n;
  }
  char* buffer = ThreadBuffer(kSplitBufferSize);
  std::int64_t line = 1;
  for (std::uint64_t at = piece.offset; at < end;) {
    const std::uint64_t runEnd =
        std::min(end, origin + ((at - origin) / kSplitBufferSize + 1) * kSplitBufferSize);
    const auto want = static_cast<std::size_t>(runEnd - at);
    std::size_t got = 0;
    while (got < want) {
      const std::size_t n = source.ReadAt(buffer + got, want - got, at + got);
      if (n == 0) break;
      got += n;
    }
    if (at + got > copied) {
      const std::uint64_t skip = copied > at ? copied - at : 0;
      piece.out->Write(std::string_view(buffer + skip, got - static_cast<std::size_t>(skip)));
    }
    if (const std::size_t lines = CountLineEnds(std::string_view(buffer, got)); lines > 0) {
      line += static_cast<std::int64_t>(lines);
      piece.lines.push_back(line);
    }
    if (got < want) break;
    at = runEnd;
  }
}

// The split by bytes of a host file read from a multiple of kSplitBufferSize: the full pieces
// but piece 999 on worker threads, the rest into the last piece by the kernel's copy.
int SplitHostFileByBytes(std::uint64_t limit, ByteReader& source, const CreatePiece& create,
                         const PieceProgress& progress) {
  const std::string_view prefix = PiecePrefix(SplitWay::kBytes);
  const int sourceFd = source.HostDescriptor();
  const std::uint64_t origin = source.Position();
  const std::uint64_t length = source.Length() > origin ? source.Length() - origin : 0;
  const int full = static_cast<int>(std::min<std::uint64_t>(length / limit, kMostPieces - 1));
  const unsigned writers = std::clamp(UsableProcessors(), 1u, kMostPieceWriters);
  OrderedPool<BytePiece> pool(writers, [&source, sourceFd, origin](BytePiece& piece) {
    WriteBytePiece(source, sourceFd, origin, piece);
  });
  // A piece that cannot be created fails where the plain split would: after the pieces before
  // it are written and reported.
  int created = 0;
  std::exception_ptr createFailure;
  auto createAhead = [&] {
    while (!createFailure && created < full && pool.InFlight() < writers * kPiecesAheadPerWriter) {
      const std::uint64_t offset = origin + static_cast<std::uint64_t>(created) * limit;
      try {
        pool.Submit({offset, limit, create(PieceName(prefix, created + 1)), {}});
      } catch (...) {
        createFailure = std::current_exception();
        return;
      }
      ++created;
    }
  };
  createAhead();
  for (int number = 1; number <= full; ++number) {
    if (number > created) std::rethrow_exception(createFailure);
    BytePiece piece = pool.TakeOldest();
    if (progress) {
      for (const std::int64_t line : piece.lines) progress(number, line);
    }
    piece.out->Close();
    createAhead();
  }
  source.Seek(origin + static_cast<std::uint64_t>(full) * limit);
  const std::unique_ptr<ByteWriter> last = create(PieceName(prefix, full + 1));
  std::int64_t line = 1;
  CopyRestCounting(source, *last, kSplitBufferSize, CountLineEnds, [&](std::size_t lines) {
    line += static_cast<std::int64_t>(lines);
    if (lines > 0 && progress) progress(full + 1, line);
  });
  last->Close();
  return full + 1;
}

// Whether a split by bytes goes over threads: from a host file, read from a multiple of the
// buffer size (the runs of the plain split then fall where the kernel's blocks do), into two
// full pieces at least.
bool SplitsOverThreads(const SplitOptions& options, const ByteReader& source) {
  if (options.way != SplitWay::kBytes || !source.ReadsAtOffsets() || source.HostDescriptor() < 0 ||
      source.Position() % kSplitBufferSize != 0) {
    return false;
  }
  const std::uint64_t length = source.Length();
  return length > source.Position() &&
         (length - source.Position()) / static_cast<std::uint64_t>(options.limit) >= 2;
}

}  // namespace

std::string_view PiecePrefix(SplitWay way) { return way == SplitWay::kLines ? "ASC." : "BIN."; }

std::string PieceName(std::string_view prefix, int number) {
  std::string digits = std::to_string(number);
  digits.insert(0, 3 - std::min<std::size_t>(digits.size(), 3), '0');
  return std::string(prefix) + digits;
}

int RunSplit(const SplitOptions& options, ByteReader& source, const CreatePiece& create,
             const PieceProgress& progress) {
  if (SplitsOverThreads(options, source)) {
    return SplitHostFileByBytes(static_cast<std::uint64_t>(options.limit), source, create,
                                progress);
  }
  Pieces pieces(PiecePrefix(options.way), create, progress);
  const auto buffer = std::make_unique_for_overwrite<char[]>(kSplitBufferSize);
  std::int64_t bytes = 0;
  while (const std::size_t n = source.Read(buffer.get(), kSplitBufferSize)) {
    const std::string_view chunk(buffer.get(), n);
    if (options.way == SplitWay::kLines) {
      if (!SplitChunkByLines(chunk, options.limit, pieces)) break;
    } else if (options.way == SplitWay::kBytes) {
      SplitChunkByBytes(chunk, options.limit, bytes, pieces);
    } else {
      SplitChunkByCode(chunk, static_cast<char>(options.controlCode), pieces);
    }
  }
  pieces.Close();
  return pieces.Number();
}

int RunReunite(std::string_view prefix, const OpenPiece& open, ByteWriter& target,
               const PieceProgress& progress) {
  int last = 0;
  for (int number = 1; number <= kMostPieces; ++number) {
    const std::unique_ptr<ByteReader> piece = open(PieceName(prefix, number));
    if (!piece) break;
    last = number;
    std::int64_t line = 1;
    CopyRestCounting(*piece, target, kSplitBufferSize, CountLineEnds, [&](std::size_t lines) {
      line += static_cast<std::int64_t>(lines);
      if (lines > 0 && progress) progress(number, line);
    });
    piece->CloseNow();
  }
  return last;
}

}  // namespace qv
