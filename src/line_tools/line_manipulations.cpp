#include "line_tools/line_manipulations.h"

#include <string_view>

#include "line_tools/line_views.h"

namespace qv {
namespace {

struct Markers {
  int interval = 0;
  char code = '\0';
  MarkerCondition condition = MarkerCondition::kAlways;
};

// The line loop shared by every edit; editLine(line, pasteLine, removed) returns the result.
template <class EditLine>
LineManipulationResult RunLines(const LineManipulationStreams& io,
                                const std::function<void(std::int64_t)>& progress, bool emptyLines,
                                const Markers& markers, EditLine&& editLine) {
  LineManipulationResult result;
  LineViews lines(io.source, io.chunkSize);
  std::string pasteLine;
  bool pasteLeft = io.paste != nullptr;
  int sinceMarker = 0;
  std::string_view line;
  while (lines.Next(line)) {
    ++result.lines;
    if (pasteLeft && !io.paste->ReadLine(pasteLine)) pasteLeft = false;
    if (progress) progress(result.lines);
    std::string_view removed;
    const std::string_view out = editLine(line, std::string_view(pasteLine), removed);
    if (out.empty() && !emptyLines) continue;
    io.copy.WriteLine(out);
    ++result.written;
    if (io.deleted != nullptr) io.deleted->WriteLine(removed);
    if (markers.interval > 0 && ++sinceMarker == markers.interval) {
      sinceMarker = 0;
      if (MarkerFollows(markers.condition, out)) {
        io.copy.WriteLine(std::string_view(&markers.code, 1));
        ++result.markers;
      }
    }
  }
  while (pasteLeft && io.paste->ReadLine(pasteLine)) {
    io.copy.WriteLine(pasteLine);
    ++result.pasteRest;
  }
  return result;
}

class EditRunner {
 public:
  EditRunner(const LineManipulationStreams& io, const std::function<void(std::int64_t)>& progress)
      : io_(io), progress_(progress) {}

  LineManipulationResult operator()(const TrimOptions& o) {
    return Run([&](std::string_view line, std::string_view, std::string_view&) {
      return TrimLine(o, line, work_);
    });
  }
  LineManipulationResult operator()(const CopyOptions& o) {
    return Run([&](std::string_view line, std::string_view paste, std::string_view&) {
      return CopyLinePart(o, line, paste, work_, spare_);
    });
  }
  LineManipulationResult operator()(const CutOptions& o) {
    return Run([&](std::string_view line, std::string_view, std::string_view& removed) {
      return CutLine(o, line, removed, work_);
    });
  }
  LineManipulationResult operator()(const InsertOptions& o) {
    return Run([&](std::string_view line, std::string_view, std::string_view&) {
      return InsertIntoLine(o, line, work_);
    });
  }
  LineManipulationResult operator()(const ComplexEditOptions& o) {
    const Markers markers{o.markerInterval, o.markerCode, o.markerCondition};
    return RunLines(io_, progress_, o.emptyLines, markers,
                    [&](std::string_view line, std::string_view, std::string_view&) {
                      return EditComplexLine(o, line, work_, spare_);
                    });
  }

 private:
  template <class EditLine>
  LineManipulationResult Run(EditLine&& editLine) {
    return RunLines(io_, progress_, true, Markers{}, editLine);
  }

  const LineManipulationStreams& io_;
  const std::function<void(std::int64_t)>& progress_;
  std::string work_;
  std::string spare_;
};

}  // namespace

LineManipulationResult RunLineManipulation(const LineEdit& edit,
                                           const LineManipulationStreams& streams,
                                           const std::function<void(std::int64_t)>& progress) {
  EditRunner runner(streams, progress);
  return std::visit(runner, edit);
}

void WriteComplexEnd(ByteWriter& copy, const std::optional<std::string>& text, int eofSigns) {
  if (text) copy.WriteLine(*text);
  for (int i = 0; i < eofSigns; ++i) copy.Put(26);
}

}  // namespace qv
