// The text lines of a reader as views into a large buffer, without a copy per line: a line ends
// at CR, an LF right after the CR belongs to the line end, and the physical end or the first
// code 26 ends the text (a line cut there counts only when it holds something). Read failures
// pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace qv {

// The size of the reads and writes of the text clean-up engines: pieces of this size stay in the
// processor's caches, which makes them several times faster than pieces of megabytes.
inline constexpr std::size_t kCleanupChunk = 1 << 16;

class TextLines {
 public:
  // Bytes after the text that may be read: by the marking of control codes, and by vector code
  // that reads whole vectors of a line.
  static constexpr std::size_t kSlack = 64;

  explicit TextLines(ByteReader& source, std::size_t chunkSize = kCleanupChunk);

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call, and kSlack bytes after it may be read (their values are arbitrary).
  bool Next(std::string_view& line);

 private:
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
