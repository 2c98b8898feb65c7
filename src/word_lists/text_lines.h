// Text by the text rules, in memory: a line ends at a CR and an LF directly after it, and the
// text at the first code 26.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace qv {

// Calls add(offset, length) for every line by the text rules until add returns false.
template <class Add>
void ForEachLine(std::string_view text, Add&& add) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Short lines are common (word lists): look at a few bytes before calling memchr.
    std::size_t end = pos;
    const std::size_t near = std::min(text.size(), pos + 16);
    while (end < near && text[end] != '\r') ++end;
    if (end == near && end < text.size()) {
      const void* cr = std::memchr(text.data() + end, '\r', text.size() - end);
      end = cr == nullptr ? text.size() : static_cast<const char*>(cr) - text.data();
    }
    if (end == text.size()) {
      add(pos, text.size() - pos);
      return;
    }
    if (!add(pos, end - pos)) return;
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

// The end of the last whole line of chunk[0, size): after a CR and the LF that follows it. A CR
// that is the last byte may yet have its LF to come, so it is not taken; 0 when there is none.
inline std::size_t LastLineEnd(std::string_view chunk) {
  if (chunk.size() < 2) return 0;
  const std::size_t cr = chunk.find_last_of('\r', chunk.size() - 2);
  if (cr == std::string_view::npos) return 0;
  return chunk[cr + 1] == '\n' ? cr + 2 : cr + 1;
}

// Calls take(text) for the text in chunks of about chunkSize bytes, each cut after its last
// whole line, until take returns false; the text ends at the end-of-file sign. One buffer holds
// each chunk and the start of the next.
template <class Take>
void ForEachChunk(ByteReader& in, std::size_t chunkSize, Take&& take) {
  std::string chunk;
  bool ended = false;
  while (!ended) {
    const std::size_t have = chunk.size();
    chunk.resize(std::max(chunkSize, 2 * have));
    const std::size_t got = in.Read(chunk.data() + have, chunk.size() - have);
    ended = have + got < chunk.size();
    chunk.resize(have + got);
    if (const std::size_t eof = chunk.find('\x1a', have); eof != std::string::npos) {
      chunk.resize(eof);
      ended = true;
    }
    const std::size_t cut = ended ? chunk.size() : LastLineEnd(chunk);
    if (cut == 0 && !ended) continue;  // one line longer than the chunk: read on
    if (cut > 0 && !take(std::string_view(chunk).substr(0, cut))) return;
    chunk.erase(0, cut);
  }
}

}  // namespace qv
