// The file viewer's work on the file: counting the text lines with an index of where they lie,
// reading the lines a window shows, the search, and the quick listing's preparation of a line.
// Lines follow the text rules: a line ends at CR, an LF right after the CR belongs to the line
// end, and the first code 26 (or the physical end) ends the text. Reader errors pass through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/streams.h"

namespace qv {

enum class CallMode;  // the modes operations hand each other (shell/shell_state.h)

// The viewer's window height and width.
inline constexpr int kViewRows = 21;
inline constexpr std::size_t kViewWidth = 80;

// The byte PrepareViewLine shows for each byte: codes 0, 7, 10, 11, 13 and 28 to 31 as "∙", a
// form feed as "▄", every other byte as itself (a TAB becomes blanks before the map applies).
inline constexpr std::array<std::uint8_t, 256> kViewByteMap = [] {
  std::array<std::uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c);
  for (const int c : {0, 7, 10, 11, 13, 28, 29, 30, 31}) {
    map[c] = static_cast<std::uint8_t>(Glyph("∙"));
  }
  map[12] = static_cast<std::uint8_t>(Glyph("▄"));
  return map;
}();

// Cuts a raw line to 80 characters and makes it displayable: codes 0, 7, 10, 11, 13 and 28 to
// 31 become "∙", a form feed "▄", a TAB blanks up to the next stop of 8; then cuts to 80 again.
void PrepareViewLine(std::string& line);

// Where the text lines of a file lie. One pass over the file counts its lines and records, for
// every block of bytes, how many line ends lie before it; any line is then found by reading at
// most one block.
class LineIndex {
 public:
  static constexpr std::size_t kDefaultBlockSize = 1 << 14;
  // Where the source reads at offsets, pieces of this many blocks are counted on threads.
  static constexpr std::size_t kDefaultPieceBlocks = 64;

  // Reads source from its start to its text end, on up to `threads` threads where the source
  // reads at offsets (0: as many as pay for its length). Requires: blockSize, pieceBlocks >= 1.
  static LineIndex Build(ByteReader& source, std::size_t blockSize = kDefaultBlockSize,
                         unsigned threads = 0, std::size_t pieceBlocks = kDefaultPieceBlocks);

  std::int64_t LineCount() const { return lineCount_; }
  // The offset of the first byte after the text.
  std::uint64_t TextEnd() const { return textEnd_; }
  // The offset at which line n starts. Requires: 1 <= n <= LineCount().
  std::uint64_t LineStart(ByteReader& source, std::int64_t n) const;
  // The number of the line that holds the byte at offset. Requires: offset < TextEnd().
  std::int64_t LineAt(ByteReader& source, std::uint64_t offset) const;

 private:
  // The two ways of counting: one pass, or pieces on threads; both end at Finish.
  void BuildInOnePass(ByteReader& source);
  void BuildInPieces(ByteReader& source, unsigned threads, std::size_t pieceBlocks);
  void Finish(ByteReader& source, std::int64_t lastCr);

  std::size_t blockSize_ = kDefaultBlockSize;
  std::vector<std::int64_t> crBefore_;  // line-ending CRs before the start of each block
  std::int64_t lineCount_ = 0;
  std::uint64_t textEnd_ = 0;
};

// The first `width` characters of each existing line from first to first + count - 1 (lines
// below 1 or above the count are left out).
std::vector<std::string> ReadLinePrefixes(ByteReader& source, const LineIndex& index,
                                          std::int64_t first, int count,
                                          std::size_t width = kViewWidth);

// Closes all files, then counts the text lines of the file.
std::int64_t CountLines(const std::string& name);
// Closes all files, then indexes the text lines of the file.
LineIndex IndexLines(const std::string& name);

struct ViewOptions {
  std::int64_t firstLine = 1;
  std::int64_t lastLine = 0;  // 0: the file's last line
  // kQuickListing, kNumberedListing, kNumberedBracedListing, kBracedListing; else plain lines.
  CallMode decoration{};
};

// The viewer: shows the lines of the range of the file name, 21 at a time, with paging, search
// and ruler. The title names the source slot's file.
void ViewFile(const std::string& name, const ViewOptions& options);

// The viewer's message for an empty range: "NO such LINES found in FILE!" and a key.
void ShowNoSuchLines();

}  // namespace qv
