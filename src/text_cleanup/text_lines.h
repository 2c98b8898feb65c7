// The text lines of a reader as views into a large buffer, without a copy per line: a line ends
// at CR, an LF right after the CR belongs to the line end, and the physical end or the first
// code 26 ends the text (a line cut there counts only when it holds something). Read failures
// pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/control_marks.h"
#include "platform/streams.h"

namespace qv {

// The size of the reads and writes of the text clean-up engines: each line passes the caches
// once on its way from the read buffer to the copy, so larger pieces only save system calls
// (measured: 1 MiB beat 64 KiB by a tenth on a 200 MiB text).
inline constexpr std::size_t kCleanupChunk = 1 << 20;

class TextLines {
 public:
  // Bytes after the text that may be read: by the marking of control codes, and by vector code
  // that reads whole vectors of a line.
  static constexpr std::size_t kSlack = 64;

  explicit TextLines(ByteReader& source, std::size_t chunkSize = kCleanupChunk);

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call, and kSlack bytes after it may be read (their values are arbitrary).
  // Inline for the usual line, which ends in CR LF within the buffer.
  bool Next(std::string_view& line) {
    if (!pendingLf_ && end_ > 0) {
      const std::size_t cr = NextControl(controls_.data(), pos_);
      if (cr + 1 < end_ && buffer_[cr] == '\r') {
        line = std::string_view(buffer_.data() + pos_, cr - pos_);
        pos_ = cr + 1 + (buffer_[cr + 1] == '\n' ? 1 : 0);
        return true;
      }
    }
    return NextFromAnyState(line);
  }

 private:
  // Next for every other case: reads more, ends the text, lines with other control codes.
  bool NextFromAnyState(std::string_view& line);
  // Moves the unread rest to the front, grows the buffer when the rest fills it, reads more and
  // ends the text at a code 26. False when nothing more came.
  bool Fill();

  ByteReader& source_;
  std::size_t chunk_;
  std::vector<char> buffer_;
  std::vector<std::uint64_t> controls_;  // bit i: buffer_[i] is below 32, or i is end_
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;      // the source or a code 26 has ended the text
  bool pendingLf_ = false;  // the last line ended with the buffer's last byte, a CR
};

}  // namespace qv
