// Line manipulations take any file: random options within the dialogues' ranges and random
// bytes (NUL, code 26, lone CR and LF, lines without end). Every read chunk size must give the
// same copy, which must be the edit of each line as the reader splits them: for the complex
// and the cut edits, each line edited and joined the plain way (with the complex edit's marker
// lines, the cut's DELETE.ASC).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "line_tools/line_manipulations.h"

namespace {

// Stops the run in every build, where an assert would vanish under NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Takes option values from the front of the input.
class Dice {
 public:
  Dice(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Takes two bytes, high byte first, and folds them into low..high, which must not be reversed.
  // Bytes 1 and 4 give 260, so Int(1, 40) returns 1 + 260 % 40 = 21. Once the data has run out the
  // result is low, so short inputs still yield a full set of options.
  int Int(int low, int high) {
    const int span = high - low + 1;
    int value = 0;
    for (int i = 0; i < 2 && pos_ < size_; ++i) value = value * 256 + data_[pos_++];
    return low + value % span;
  }
  bool Flag() { return Int(0, 1) == 1; }
  // A view into the fuzzer's data, taken without moving pos_, so it must come after the last Int
  // or Flag.
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_ + pos_), size_ - pos_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

qv::LineEdit RandomEdit(Dice& dice) {
  switch (dice.Int(0, 4)) {
    case 0:
      // Braces evaluate their elements from left to right, so the same bytes always give the same
      // options.
      return qv::TrimOptions{dice.Flag(), dice.Flag(), dice.Flag(), dice.Flag()};
    case 1: {
      qv::CopyOptions o;
      o.start = dice.Int(1, 40);
      o.end = o.start + dice.Int(0, 40);
      o.fill = dice.Flag();
      o.paste = static_cast<qv::PasteKind>(dice.Int(0, 2));
      o.pasteOffset = dice.Int(0, 60);
      // The target stays outside start..end: either 0..start-1 or end+1..end+60. The 0 is then
      // turned into end+1, which is also what start 1 gives on the first branch.
      o.moveTo = dice.Flag() ? dice.Int(1, o.start) - 1 : o.end + dice.Int(1, 60);
      if (o.moveTo == 0) o.moveTo = o.end + 1;
      o.moveFill = dice.Flag();
      return o;
    }
    case 2: {
      qv::CutOptions o;
      o.kind = static_cast<qv::CutKind>(dice.Int(1, 4));
      o.mark = static_cast<char>(dice.Int(1, 255));
      o.from = dice.Int(1, 40);
      o.to = o.from + dice.Int(0, 40);
      o.count = dice.Int(1, 60);
      return o;
    }
    case 3: {
      qv::InsertOptions o;
      o.text = std::string(static_cast<std::size_t>(dice.Int(1, 5)),
                           static_cast<char>(dice.Int(0, 255)));
      const int kind = dice.Int(0, 2);
      // The first column and the line end are picked as often as all the columns 2..60 together,
      // so these edge cases come up frequently.
      o.position = kind == 0 ? 1 : (kind == 1 ? qv::kLineEndPosition : dice.Int(2, 60));
      o.alsoEmpty = dice.Flag();
      o.addSpaces = dice.Flag();
      o.noInsert = dice.Flag();
      return o;
    }
    default: {
      qv::ComplexEditOptions o;
      o.removeAllLeading = dice.Flag();
      o.leadingLimit = dice.Int(0, 80);
      // The product is 0, 1 or 3, never 2.
      o.trailing = static_cast<qv::TrailingRemoval>(dice.Int(0, 1) * (dice.Flag() ? 3 : 1));
      o.replaceTab = dice.Flag();
      o.tabBlanks = dice.Int(0, 80);
      o.trimStartAfterTab = dice.Flag();
      o.trimEndAfterTab = dice.Flag();
      o.cutStart = dice.Int(0, 80);
      o.cutEnd = dice.Int(0, 80);
      o.addStart = dice.Int(0, 80);
      o.addEnd = dice.Int(0, 80);
      o.minLength = dice.Int(0, 300);
      o.lengthRange = dice.Flag();
      o.rangeMin = dice.Int(1, 200);
      // Adding to rangeMin keeps the range from being reversed.
      o.rangeMax = o.rangeMin + dice.Int(0, 200);
      o.emptyLines = dice.Flag();
      o.markerInterval = dice.Int(0, 5);
      o.markerCode = static_cast<char>(dice.Int(1, 255));
      o.markerCondition = static_cast<qv::MarkerCondition>("AENZ"[dice.Int(0, 3)]);
      return o;
    }
  }
}

struct Output {
  std::string copy;
  std::string deleted;
  qv::LineManipulationResult result;
};

// Runs one edit with chunk as both the buffer size of the streams and the engine's own chunk size.
// The paste reader is passed only for a copy edit that pastes into the file, and the second writer
// only for a cut; other edits get null pointers there. Both writers are closed before their
// strings are returned.
Output Run(const qv::LineEdit& edit, const std::string& source, const std::string& paste,
           std::size_t chunk) {
  Output out;
  auto reader = qv::ReaderOver(source, chunk);
  auto pasteReader = qv::ReaderOver(paste, chunk);
  auto copy = qv::WriterInto(&out.copy, chunk);
  auto deleted = qv::WriterInto(&out.deleted, chunk);
  const auto* copyOptions = std::get_if<qv::CopyOptions>(&edit);
  const bool pasting = copyOptions != nullptr && copyOptions->paste == qv::PasteKind::kIntoFile;
  const bool cutting = std::holds_alternative<qv::CutOptions>(edit);
  out.result = qv::RunLineManipulation(edit, {*reader, *copy, pasting ? pasteReader.get() : nullptr,
                                              cutting ? deleted.get() : nullptr, chunk});
  copy->Close();
  deleted->Close();
  return out;
}

// The complex edit's copy line by line, the plain way.
std::string ComplexByLines(const qv::ComplexEditOptions& o, const std::string& source) {
  auto reader = qv::ReaderOver(source);
  std::string copy, work, spare;
  int sinceMarker = 0;
  for (std::string line; reader->ReadLine(line);) {
    const qv::ComplexLine edited = qv::EditComplexLine(o, line, work, spare);
    // A dropped empty line leaves the loop before the marker count, so only lines that reach the
    // copy bring the next marker closer.
    if (edited.Empty() && !o.emptyLines) continue;
    copy += edited.Joined() + "\r\n";
    if (o.markerInterval > 0 && ++sinceMarker == o.markerInterval) {
      sinceMarker = 0;
      if (qv::MarkerFollows(o.markerCondition, edited))
        copy += std::string(1, o.markerCode) + "\r\n";
    }
  }
  return copy;
}

// The cut's copy and DELETE.ASC line by line, the plain way.
Output CutByLines(const qv::CutOptions& o, const std::string& source) {
  auto reader = qv::ReaderOver(source);
  Output out;
  qv::LinePieces pieces;
  for (std::string line; reader->ReadLine(line);) {
    std::string_view removed;
    qv::CutLine(o, line, line.size(), removed, pieces);
    out.copy += pieces.Joined() + "\r\n";
    // A line with nothing removed still adds an empty line here, which keeps both outputs at one
    // line per source line. The result member is left unset by this function, so callers compare
    // just the two strings.
    out.deleted += std::string(removed) + "\r\n";
  }
  return out;
}

// Counts with the same reader as the plain edits, so line ends are judged by one rule instead of
// by counting LF bytes.
std::size_t CountLines(const std::string& text) {
  auto reader = qv::ReaderOver(text);
  std::size_t n = 0;
  for (std::string line; reader->ReadLine(line);) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Dice dice(data, size);
  const qv::LineEdit edit = RandomEdit(dice);
  const std::size_t chunk = static_cast<std::size_t>(dice.Int(1, 64));
  const std::string_view rest = dice.Rest();
  // The bytes after the options are halved, the odd one going to the paste text: 5 bytes give 2
  // and 3. The paste half is read only by edits that paste into the file.
  const std::string source(rest.substr(0, rest.size() / 2));
  const std::string paste(rest.substr(rest.size() / 2));
  const Output small = Run(edit, source, paste, chunk);
  const Output large = Run(edit, source, paste, 1 << 16);
  Check(small.copy == large.copy && small.deleted == large.deleted);
  Check(small.result.lines == static_cast<std::int64_t>(CountLines(source)));
  // The complex edit may drop empty lines and add marker lines, so its written count need not
  // equal the source's lines; its copy is compared in full instead.
  if (const auto* complex = std::get_if<qv::ComplexEditOptions>(&edit)) {
    Check(small.copy == ComplexByLines(*complex, source));
  } else {
    // Every source line gives a copy line, and a cut one DELETE.ASC line.
    Check(small.result.written == small.result.lines);
    // Trim, copy and insert edits have no line-by-line counterpart here: for them the chunk sizes
    // and the line counts are what is compared.
    if (const auto* cut = std::get_if<qv::CutOptions>(&edit)) {
      const Output plain = CutByLines(*cut, source);
      Check(small.copy == plain.copy && small.deleted == plain.deleted);
    }
  }
  return 0;
}
