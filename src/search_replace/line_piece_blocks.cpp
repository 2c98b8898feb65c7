#include "search_replace/line_piece_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/line_views.h"

namespace qv {

LinePieceBlocks::LinePieceBlocks(ReadAhead& source, std::size_t blockSize)
    : source_(source), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

bool LinePieceBlocks::Next(LinePieceBlock& block) {
  block.length = 0;
  Reserve(block, rest_.size());
  std::memcpy(block.bytes.data(), rest_.data(), rest_.size());
  block.length = rest_.size();
  rest_.clear();
  for (;;) {
    if (inLine_) {
      // The line's end may come in this block: the piece ends there.
      const void* cr = std::memchr(block.bytes.data(), '\r', block.length);
      if (cr != nullptr || ended_ || block.length >= blockSize_) {
        block.kind = cr != nullptr || ended_ ? LinePiece::kLastPiece : LinePiece::kPiece;
        inLine_ = block.kind == LinePiece::kPiece;
        if (cr != nullptr) {
          CutAtLineEnd(block,
                       static_cast<std::size_t>(static_cast<const char*>(cr) - block.bytes.data()));
        }
        return true;
      }
    } else if (block.length >= blockSize_ || ended_) {
      const void* cr = memrchr(block.bytes.data(), '\r', block.length);
      block.kind = LinePiece::kWholeLines;
      if (cr != nullptr) {
        CutAtLineEnd(block,
                     static_cast<std::size_t>(static_cast<const char*>(cr) - block.bytes.data()));
        return true;
      }
      if (ended_) return block.length > 0;
      // No line end in a whole block: the first piece of a long line.
      block.kind = LinePiece::kPiece;
      inLine_ = true;
      return true;
    }
    ReadMore(block);
  }
}

void LinePieceBlocks::ReadMore(LinePieceBlock& block) {
  // A byte more where an LF may be dropped, so that a block is not short by one and read again
  // (which would make it grow).
  const std::size_t wanted = blockSize_ + (dropLf_ ? 1 : 0);
  Reserve(block, wanted);
  block.length +=
      ReadTextBytes(source_, block.bytes.data() + block.length, wanted, ended_, dropLf_);
}

void LinePieceBlocks::CutAtLineEnd(LinePieceBlock& block, std::size_t cr) {
  std::size_t next = cr + 1;
  if (next == block.length) {
    dropLf_ = !ended_;
  } else if (block.bytes[next] == '\n') {
    ++next;
  }
  rest_.assign(block.bytes.data() + next, block.length - next);
  // Whole lines keep their last line end, which the line split looks for; a piece drops it.
  block.length = block.kind == LinePiece::kWholeLines ? next : cr;
}

// A fresh block takes room for a carried rest of a line beside a read, so that it grows
// (doubling) only where a rest is longer than that: a block's memory does not depend on how many
// blocks the text has.
void LinePieceBlocks::Reserve(LinePieceBlock& block, std::size_t n) const {
  const std::size_t needed = block.length + n + LinePieceBlock::kSlack;
  if (block.bytes.size() >= needed) return;
  block.bytes.resize(std::max(
      {needed, blockSize_ + blockSize_ / 4 + LinePieceBlock::kSlack, 2 * block.bytes.size()}));
}

}  // namespace qv
