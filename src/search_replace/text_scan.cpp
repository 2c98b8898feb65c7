#include "search_replace/text_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {
namespace {

constexpr std::size_t kMinChunk = 1;

// The index of the lowest set bit of a non-zero mask.
inline int LowestBit(unsigned mask) { return __builtin_ctz(mask); }

}  // namespace

LineScanner::LineScanner(ByteReader& source, std::size_t chunkSize)
    : source_(source),
      // A short source needs no large buffer; should it have grown, the buffer grows too.
      chunk_(std::max(std::min<std::uint64_t>(chunkSize, source.Length() + 1), kMinChunk)),
      capacity_(2 * chunk_),
      buffer_(capacity_ + kSlack),
      controls_(capacity_ / 64 + 2) {
  controls_[0] = 1;  // the end, at 0 before the first read
}

void LineScanner::MarkControls(std::size_t from) {
  const std::size_t word = from / 64;
  qv::MarkControls(buffer_.data() + 64 * word, end_ - 64 * word, controls_.data() + word);
}

bool LineScanner::Fill() {
  if (sourceEnded_) return false;
  ++fills_;  // the buffer may move even when nothing more comes
  std::size_t from = end_;
  // Reads of at least a chunk go straight from the channel into our buffer.
  if (capacity_ - end_ < chunk_) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    from = 0;
    if (capacity_ - end_ < chunk_) {
      capacity_ = end_ + 2 * chunk_;
      buffer_.resize(capacity_ + kSlack);
      controls_.resize(capacity_ / 64 + 2);
    }
  }
  char* const to = buffer_.data() + end_;
  const std::size_t room = capacity_ - end_;
  const std::size_t got = ahead_ ? ahead_->Read(to, room) : source_.Read(to, room);
  end_ += got;
  MarkControls(from);  // also when nothing came: the buffer may have moved
  if (got == 0) sourceEnded_ = true;
  return got != 0;
}

bool LineScanner::NextFromAnyState(std::string_view& line, bool& control) {
  control = false;
  // A line handed out in pieces ends with a view of its own, also an empty one.
  const bool pieces = continues_;
  continues_ = false;
  if (textEnded_) return false;
  if (pendingLf_) {
    if (pos_ == end_) Fill();
    if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
    pendingLf_ = false;
  }
  std::size_t scanned = 0;  // bytes after pos_ already known to hold no line end
  for (;;) {
    const std::size_t i = NextControl(pos_ + scanned);
    if (i == end_) {
      scanned = end_ - pos_;
      if (scanned >= maxPiece_) {
        line = std::string_view(buffer_.data() + pos_, scanned);
        pos_ = end_;
        continues_ = true;
        return true;
      }
      if (Fill()) continue;
      line = std::string_view(buffer_.data() + pos_, end_ - pos_);
      pos_ = end_;
      textEnded_ = true;
      return !line.empty() || pieces;
    }
    const char c = buffer_[i];
    if (c != '\r' && c != 26) {
      control = true;
      scanned = i + 1 - pos_;
      continue;
    }
    line = std::string_view(buffer_.data() + pos_, i - pos_);
    pos_ = i + 1;
    if (c == 26) {
      textEnded_ = true;
      return !line.empty() || pieces;
    }
    if (pos_ < end_) {
      if (buffer_[pos_] == '\n') ++pos_;
    } else {
      pendingLf_ = true;
    }
    return true;
  }
}

bool LineBlocks::ReadMore(std::string& block) {
  if (ended_) return false;
  const std::size_t old = block.size();
  block.resize(old + blockSize_);
  const std::size_t got = source_.Read(block.data() + old, blockSize_);
  block.resize(old + got);
  if (const void* eof = std::memchr(block.data() + old, 26, got)) {
    block.resize(static_cast<std::size_t>(static_cast<const char*>(eof) - block.data()));
    ended_ = true;
  }
  if (got == 0) ended_ = true;
  return !ended_;
}

bool LineBlocks::Next(std::string& block) {
  block.swap(rest_);
  rest_.clear();
  std::size_t searched = 0;  // block[0, searched) holds no CR with a byte after it
  while (ReadMore(block) || !ended_) {
    if (block.size() < blockSize_ && !ended_) continue;
    // The last CR with a byte after it: that byte tells whether an LF belongs to the line end.
    for (std::size_t i = block.size() - 1; i-- > searched;) {
      if (block[i] != '\r') continue;
      const std::size_t cut = i + 1 + (block[i + 1] == '\n' ? 1 : 0);
      rest_.assign(block, cut);
      block.resize(cut);
      return true;
    }
    searched = block.size() - 1;
  }
  return !block.empty();
}

void ByteSet::Add(std::uint8_t byte) {
  if (member_[byte]) return;
  member_[byte] = true;
  if (count_ < kFew) few_[count_] = byte;
  ++count_;
}

std::size_t ByteSet::Find(const char* data, std::size_t from, std::size_t n) const {
  if (count_ == 0 || from >= n) return n;
  if (count_ == 1) {
    const void* hit = std::memchr(data + from, few_[0], n - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : n;
  }
  std::size_t i = from;
#if defined(__SSE2__)
  if (count_ <= kFew) {
    // Unused lanes repeat the first member, so they never add a false hit.
    const __m128i b0 = _mm_set1_epi8(static_cast<char>(few_[0]));
    const __m128i b1 = _mm_set1_epi8(static_cast<char>(few_[1]));
    const __m128i b2 = _mm_set1_epi8(static_cast<char>(count_ > 2 ? few_[2] : few_[0]));
    const __m128i b3 = _mm_set1_epi8(static_cast<char>(count_ > 3 ? few_[3] : few_[0]));
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                                       _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (mask != 0) return i + LowestBit(mask);
    }
  }
#endif
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  for (; i + 4 <= n; i += 4) {
    if (member_[bytes[i]]) return i;
    if (member_[bytes[i + 1]]) return i + 1;
    if (member_[bytes[i + 2]]) return i + 2;
    if (member_[bytes[i + 3]]) return i + 3;
  }
  for (; i < n; ++i) {
    if (member_[bytes[i]]) return i;
  }
  return n;
}

std::size_t FindControlCode(const char* data, std::size_t from, std::size_t n) {
  std::size_t i = from;
#if defined(__SSE2__)
  // x < 32 exactly when min(x, 31) == x, in unsigned bytes.
  const __m128i limit = _mm_set1_epi8(31);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, limit), x);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(low));
    if (mask != 0) return i + LowestBit(mask);
  }
#endif
  for (; i < n; ++i) {
    if (static_cast<std::uint8_t>(data[i]) < 32) return i;
  }
  return n;
}

}  // namespace qv
