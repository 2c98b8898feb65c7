#include "line_tools/line_manipulations.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "line_tools/byte_scan.h"
#include "platform/line_views.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

// The progress is reported for the first line of every block of this many lines: a call per
// line would cost more than the edit of most lines.
constexpr std::int64_t kProgressLines = 1024;

struct Markers {
  int interval = 0;
  char code = '\0';
  MarkerCondition condition = MarkerCondition::kAlways;
};

// Whether piece lies within line (it has LineViews::kSlack readable bytes after it).
bool WithinLine(std::string_view piece, std::string_view line) {
  return reinterpret_cast<std::uintptr_t>(piece.data()) -
             reinterpret_cast<std::uintptr_t>(line.data()) <=
         line.size();
}

// The copies below go 64 bytes at a time, as a call of memcpy or memset would cost more than
// most pieces: the block has 64 bytes of room beyond the line reserved.
[[gnu::always_inline]] inline char* PutBlanks(char* at, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 64) std::memcpy(at + i, LinePieces::Blanks(), 64);
  return at + n;
}

[[gnu::always_inline]] inline char* PutPiece(char* at, std::string_view piece,
                                             std::string_view line) {
  if (WithinLine(piece, line)) {
    CopyWhole(at, piece.data(), piece.size());
  } else if (!piece.empty()) {  // an empty view may hold no pointer at all
    std::memcpy(at, piece.data(), piece.size());
  }
  return at + piece.size();
}

[[gnu::always_inline]] inline void EndLine(WriteBehind& copy, char* at) {
  at[0] = '\r';
  at[1] = '\n';
  copy.Commit(at + 2);
}

// The pieces and CR LF into the copy's block.
[[gnu::always_inline]] inline void PutLine(WriteBehind& copy, const LinePieces& out,
                                           std::string_view line) {
  char* at = copy.Reserve(out.Size() + 2 + 64);
  for (const std::string_view& piece : out) {
    at = LinePieces::IsBlanks(piece) ? PutBlanks(at, piece.size()) : PutPiece(at, piece, line);
  }
  EndLine(copy, at);
}

[[gnu::always_inline]] inline void PutLine(WriteBehind& copy, const ComplexLine& out,
                                           std::string_view line) {
  char* at = copy.Reserve(out.Size() + 2 + 64);
  at = PutBlanks(at, out.lead);
  at = PutPiece(at, out.text, line);
  EndLine(copy, PutBlanks(at, out.tail));
}

// The line loop shared by every edit; editLine(line, pasteLine, removed, out) puts the result
// into out, a LinePieces or a ComplexLine.
template <class Out, class EditLine>
LineManipulationResult RunLines(const LineManipulationStreams& io, const LineProgress& progress,
                                bool emptyLines, const Markers& markers, EditLine&& editLine) {
  LineManipulationResult result;
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto source = std::make_unique<ReadAhead>(io.source);
  LineViews lines(*source, io.chunkSize);
  const auto copyBehind = std::make_unique<WriteBehind>(io.copy);
  WriteBehind& copy = *copyBehind;
  std::unique_ptr<WriteBehind> deleted;
  if (io.deleted != nullptr) deleted = std::make_unique<WriteBehind>(*io.deleted);
  std::string pasteLine;
  bool pasteLeft = io.paste != nullptr;
  int sinceMarker = 0;
  Out out;
  std::string_view line;
  while (lines.Next(line)) {
    ++result.lines;
    if (pasteLeft && !io.paste->ReadLine(pasteLine)) pasteLeft = false;
    if (progress && (result.lines - 1) % kProgressLines == 0) progress(result.lines);
    std::string_view removed;
    editLine(line, std::string_view(pasteLine), removed, out);
    if (out.Empty() && !emptyLines) continue;
    PutLine(copy, out, line);
    ++result.written;
    if (deleted) deleted->AppendSlackLine(removed);
    if (markers.interval > 0 && ++sinceMarker == markers.interval) {
      sinceMarker = 0;
      if (MarkerFollows(markers.condition, out)) {
        copy.Put(markers.code);
        copy.Append("\r\n");
        ++result.markers;
      }
    }
  }
  while (pasteLeft && io.paste->ReadLine(pasteLine)) {
    copy.AppendLine(pasteLine);
    ++result.pasteRest;
  }
  copy.Finish();
  if (deleted) deleted->Finish();
  return result;
}

class EditRunner {
 public:
  EditRunner(const LineManipulationStreams& io, const LineProgress& progress)
      : io_(io), progress_(progress) {}

  LineManipulationResult operator()(const TrimOptions& o) {
    return Run([&](std::string_view line, std::string_view, std::string_view&, LinePieces& out) {
      out.Clear();
      out.Add(TrimLine(o, line, work_, line.size() + LineViews<>::kSlack));
    });
  }
  LineManipulationResult operator()(const CopyOptions& o) {
    return Run([&](std::string_view line, std::string_view paste, std::string_view&,
                   LinePieces& out) { CopyLinePart(o, line, paste, work_, spare_, out); });
  }
  LineManipulationResult operator()(const CutOptions& o) {
    return Run(
        [&](std::string_view line, std::string_view, std::string_view& removed, LinePieces& out) {
          CutLine(o, line, line.size() + LineViews<>::kSlack, removed, out);
        });
  }
  LineManipulationResult operator()(const InsertOptions& o) {
    return Run([&](std::string_view line, std::string_view, std::string_view&, LinePieces& out) {
      InsertIntoLine(o, line, out);
    });
  }
  LineManipulationResult operator()(const ComplexEditOptions& o) {
    const Markers markers{o.markerInterval, o.markerCode, o.markerCondition};
    return RunLines<ComplexLine>(
        io_, progress_, o.emptyLines, markers,
        [&](std::string_view line, std::string_view, std::string_view&, ComplexLine& out) {
          out = EditComplexLine(o, line, work_, spare_);
        });
  }

 private:
  template <class EditLine>
  LineManipulationResult Run(EditLine&& editLine) {
    return RunLines<LinePieces>(io_, progress_, true, Markers{}, editLine);
  }

  const LineManipulationStreams& io_;
  const LineProgress& progress_;
  std::string work_;
  std::string spare_;
};

}  // namespace

LineManipulationResult RunLineManipulation(const LineEdit& edit,
                                           const LineManipulationStreams& streams,
                                           const LineProgress& progress) {
  EditRunner runner(streams, progress);
  return std::visit(runner, edit);
}

void WriteComplexEnd(ByteWriter& copy, const std::optional<std::string>& text, int eofSigns) {
  if (text) copy.WriteLine(*text);
  for (int i = 0; i < eofSigns; ++i) copy.Put(26);
}

}  // namespace qv
