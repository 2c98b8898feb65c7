#include "text_cleanup/equal_length_replace.h"

#include <algorithm>
#include <array>

#include "platform/byte_counts.h"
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

// The CRs in block.
std::size_t CountCrs(std::string_view block) { return CountByte(block.data(), block.size(), '\r'); }

// After the user has stopped, every byte goes out as it is: the rest is copied whole (by the
// kernel where it can), and the line count is reported once a block that holds a CR.
std::int64_t CopyRestCountingLines(ByteReader& source, ByteWriter& sink, std::int64_t line,
                                   const LineProgress& progress) {
  CopyRestCounting(source, sink, kCopyBlock, CountCrs, [&](std::size_t crs) {
    if (crs == 0) return;
    line += static_cast<std::int64_t>(crs);
    if (progress) progress(line);
  });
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
    if (copier.Stopped()) return CopyRestCountingLines(source, sink, line, progress);
  }
  copier.FlushUnchanged();
  return line;
}

}  // namespace qv
