#include "code_tools/split_files.h"

#include <algorithm>
#include <cstring>

#include "code_tools/byte_count.h"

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

}  // namespace

std::string_view PiecePrefix(SplitWay way) { return way == SplitWay::kLines ? "ASC." : "BIN."; }

std::string PieceName(std::string_view prefix, int number) {
  std::string digits = std::to_string(number);
  digits.insert(0, 3 - std::min<std::size_t>(digits.size(), 3), '0');
  return std::string(prefix) + digits;
}

int RunSplit(const SplitOptions& options, ByteReader& source, const CreatePiece& create,
             const PieceProgress& progress) {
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
