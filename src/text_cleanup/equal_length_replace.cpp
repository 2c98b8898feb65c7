#include "text_cleanup/equal_length_replace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "text_cleanup/text_lines.h"

namespace qv {
namespace {

constexpr std::array<bool, 256> MakeTextTable() {
  std::array<bool, 256> table{};
  for (int c = 32; c <= 122; ++c) table[c] = true;
  for (const int c : {129, 132, 142, 148, 153, 154, 225}) table[c] = true;
  return table;
}

constexpr std::array<bool, 256> kText = MakeTextTable();

// Blocks of the streams' buffer size pass them by: read into the block, written from it.
constexpr std::size_t kCopyBlock = kCleanupChunk;

class RunCopier {
 public:
  RunCopier(ByteWriter& sink, PatchPresenter& presenter) : sink_(sink), presenter_(presenter) {}

  // The run before a separator.
  void Flush() {
    if (run_.empty()) return;
    if (run_.size() >= kPatchMinimalRun && !stopped_) {
      Present();
    } else {
      sink_.Write(run_);
    }
    run_.clear();
  }
  // The run at the end of the source goes out as it is.
  void FlushUnchanged() {
    sink_.Write(run_);
    run_.clear();
  }
  std::string& Run() { return run_; }
  bool Stopped() const { return stopped_; }

 private:
  void Present() {
    presenter_.StartRun();
    for (std::size_t at = 0; at < run_.size(); at += kPatchPiece) {
      const std::string_view piece =
          std::string_view(run_).substr(at, std::min(kPatchPiece, run_.size() - at));
      if (stopped_) {
        sink_.Write(piece);
        continue;
      }
      const PatchAnswer answer = presenter_.Ask(piece);
      if (answer.kind == PatchAnswer::kReplace) {
        const std::string text = FitToLength(answer.text, piece.size());
        sink_.Write(text);
        presenter_.Written(text, false);
        continue;
      }
      sink_.Write(piece);
      stopped_ = answer.kind == PatchAnswer::kStop;
      presenter_.Written(piece, stopped_);
    }
  }

  ByteWriter& sink_;
  PatchPresenter& presenter_;
  std::string run_;
  bool stopped_ = false;
};

// After the user has stopped, every byte goes out as it is: the rest is copied in blocks, and
// the line count is reported once a block that holds a CR.
std::int64_t CopyRest(ByteReader& source, ByteWriter& sink, std::int64_t line,
                      const LineProgress& progress) {
  const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  while (const std::size_t n = source.Read(block.get(), kCopyBlock)) {
    sink.Write(std::string_view(block.get(), n));
    const char* const end = block.get() + n;
    std::int64_t crs = 0;
    for (const char* cr = block.get();
         (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))); ++cr) {
      ++crs;
    }
    if (crs == 0) continue;
    line += crs;
    if (progress) progress(line);
  }
  return line;
}

}  // namespace

bool IsPatchText(std::uint8_t byte) { return kText[byte]; }

std::string FitToLength(std::string_view text, std::size_t length) {
  std::string fitted(text.substr(0, std::min(length, text.size())));
  fitted.resize(length, ' ');
  return fitted;
}

std::int64_t RunEqualLengthReplace(ByteReader& source, ByteWriter& sink, PatchPresenter& presenter,
                                   const LineProgress& progress) {
  RunCopier copier(sink, presenter);
  std::int64_t line = 1;
  for (int b = source.Get(); b >= 0; b = source.Get()) {
    if (kText[b]) {
      copier.Run() += static_cast<char>(b);
      continue;
    }
    if (b == '\r') {
      ++line;
      if (progress) progress(line);
    }
    copier.Flush();
    sink.Put(static_cast<char>(b));
    if (copier.Stopped()) return CopyRest(source, sink, line, progress);
  }
  copier.FlushUnchanged();
  return line;
}

}  // namespace qv
