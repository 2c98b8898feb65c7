/*
 * Splits a byte source into lines, handed out as views into one buffer instead of copies.
 * NextFromAnyState looks for a CR among the marked codes and calls Fill when the bytes held have
 * none. A view lasts only until the next Fill, which moves the unread bytes to the front and may
 * reallocate.
 */
#include "text_cleanup/text_lines.h"

#include <algorithm>
#include <cstring>

namespace qv {

TextLines::TextLines(ByteReader& source, std::size_t chunkSize)
    : source_(source), chunk_(std::max<std::size_t>(chunkSize, 1)), buffer_(chunk_ + kSlack) {}

bool TextLines::Fill() {
  if (ended_) return false;
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  // Keeps room for a whole chunk after the unread bytes: with chunk_ 4 and 3 bytes kept, the size
  // becomes 7 plus kSlack.
  if (buffer_.size() - kSlack - end_ < chunk_) buffer_.resize(end_ + chunk_ + kSlack);
  const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - kSlack - end_);
  if (got == 0) {
    ended_ = true;
  } else if (const void* eof = std::memchr(buffer_.data() + end_, 26, got)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
    ended_ = true;
  } else {
    end_ += got;
  }
  controls_.resize(buffer_.size() / 64 + 2);
  MarkControls(buffer_.data(), end_, controls_.data());
  return got != 0;
}

bool TextLines::NextFromAnyState(std::string_view& line) {
  if (pendingLf_) {
    if (pos_ == end_) Fill();
    if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
    pendingLf_ = false;
  }
  std::size_t scanned = 0;  // bytes after pos_ known to hold no CR
  for (;;) {
    // The codes below 32 are marked: finding the CR is a bit scan past any TAB or LF.
    std::size_t cr = end_ == 0 ? 0 : NextControl(controls_.data(), pos_ + scanned);
    while (cr < end_ && buffer_[cr] != '\r') cr = NextControl(controls_.data(), cr + 1);
    if (cr < end_) {
      line = std::string_view(buffer_.data() + pos_, cr - pos_);
      pos_ = cr + 1;
      if (pos_ < end_) {
        if (buffer_[pos_] == '\n') ++pos_;
      } else {
        // The LF of this CR can only come with the next read, so the next call skips it.
        pendingLf_ = true;
      }
      return true;
    }
    // Counted from pos_, so it still holds after Fill has moved the bytes.
    scanned = end_ - pos_;
    if (Fill()) continue;
    line = std::string_view(buffer_.data() + pos_, end_ - pos_);
    pos_ = end_;
    return !line.empty();
  }
}

}  // namespace qv
