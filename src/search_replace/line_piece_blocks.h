// The text of a reader in blocks for work on several threads, by the rules of LineScanner: a line
// ends at CR, an LF right after the CR belongs to the line end, the physical end or the first
// code 26 ends the text, and a line cut by either counts only when it holds something. A block
// holds whole lines (it ends after a line end, or where the text ends) and is at most twice the
// block size; a line longer than that comes instead as pieces of the block size, a block each,
// the last one (possibly empty) without its line end. So the memory stays bounded whatever the
// lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stream_threads.h"

namespace qv {

enum class LinePiece {
  kWholeLines,
  kPiece,      // of a line that goes on in the next block
  kLastPiece,  // of a line, followed by its line end (dropped) or the end of the text
};

struct LinePieceBlock {
  // Bytes after the text that may be read (their values are arbitrary).
  static constexpr std::size_t kSlack = 512;
  std::string bytes;  // only grows, so that a block used again is not cleared again
  std::size_t length = 0;
  LinePiece kind = LinePiece::kWholeLines;

  std::string_view Text() const { return std::string_view(bytes).substr(0, length); }
};

class LinePieceBlocks {
 public:
  LinePieceBlocks(ReadAhead& source, std::size_t blockSize);
  // The next block into block, its old text replaced; false when the text has ended.
  bool Next(LinePieceBlock& block);

 private:
  // Up to blockSize_ more bytes onto the block, the text ended at a code 26 or the end.
  void ReadMore(LinePieceBlock& block);
  // Ends the block's text at cr, a CR, drops the line end and keeps what follows for the next
  // block.
  void CutAtLineEnd(LinePieceBlock& block, std::size_t cr);
  void Reserve(LinePieceBlock& block, std::size_t n) const;

  ReadAhead& source_;
  std::size_t blockSize_;
  std::string rest_;     // read after the last block's end
  bool ended_ = false;   // the source or a code 26 has ended the text
  bool dropLf_ = false;  // the last block ended with a CR whose LF may come first
  bool inLine_ = false;  // the last block was a piece of a line that goes on
};

}  // namespace qv
