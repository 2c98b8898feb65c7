#include "text_cleanup/limit_consecutive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/stream_threads.h"
#include "text_cleanup/text_lines.h"

namespace qv {
namespace {

constexpr int kNoByte = -1;

// The progress is reported at every this many lines: a call per line would cost more than the
// copy of most lines.
constexpr std::int64_t kProgressLines = 1024;

// Source bytes cut at a time: their copy, at most twice as long, stays within a block of the
// writer.
constexpr std::size_t kPiece = kBlockSize / 4;

class RunLimiter {
 public:
  explicit RunLimiter(const LimitConsecutiveOptions& o)
      : o_(o),
        limit_(o.limit < 1 ? 1 : o.limit),
        mark_(static_cast<char>(o.mark)),
        eofSign_(o.eofToCrLf ? 26 : '\r') {}

  // Cuts in[0, n) into out (room for 2 n + 16 bytes); returns the end of what was written.
  // Requires: in[-1] is the byte before in[0] once one has been read.
  char* Cut(const char* in, std::size_t n, char* out, std::int64_t& line,
            const LineProgress& progress) {
    std::size_t i = 0;
    while (i < n) {
      if (last_ != kNoByte && n - i >= 16) {
        // Sixteen bytes that each differ from the one before and need nothing else start a new
        // run each and are copied as they are.
        const std::size_t plain = PlainBytes(in + i);
        std::memcpy(out, in + i, 16);
        out += plain;
        i += plain;
        if (plain > 0) {
          last_ = static_cast<std::uint8_t>(in[i - 1]);
          run_ = 1;
          cuts_ = 0;
        }
        if (plain == 16) continue;
      }
      out = Take(static_cast<std::uint8_t>(in[i]), out, line, progress);
      ++i;
    }
    return out;
  }

 private:
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

  // How many of the 16 bytes at at are plain: each unlike the one before, no CR, no 26 to
  // convert. Requires: at[-1] readable.
  std::size_t PlainBytes(const char* at) const {
    Bytes16 v;
    Bytes16 before;
    std::memcpy(&v, at, 16);
    std::memcpy(&before, at - 1, 16);
    const Bytes16 special = (v == before) | (v == '\r') | (v == eofSign_);
    std::uint64_t halves[2];
    std::memcpy(halves, &special, 16);
    if (halves[0] != 0) return static_cast<std::size_t>(__builtin_ctzll(halves[0])) / 8;
    if (halves[1] != 0) return 8 + static_cast<std::size_t>(__builtin_ctzll(halves[1])) / 8;
    return 16;
  }

  // One byte by the rules: the line count, a new run or one more byte of the run.
  char* Take(int b, char* out, std::int64_t& line, const LineProgress& progress) {
    if (b == '\r') {
      ++line;
      if (progress && (line - 1) % kProgressLines == 0) progress(line);
    }
    if (b != last_) {
      run_ = 1;
      cuts_ = 0;
      return Write(b, out);
    }
    return Repeat(b, out);
  }

  char* Write(int b, char* out) {
    last_ = b;
    if (b == 26 && o_.eofToCrLf) {
      *out++ = '\r';
      *out++ = '\n';
    } else {
      *out++ = static_cast<char>(b);
    }
    return out;
  }

  // One more byte of the run of b.
  char* Repeat(int b, char* out) {
    // The run only needs counting up to one past the limit; a wider count would not overflow
    // on a run of gigabytes either.
    if (run_ <= limit_) ++run_;
    bool dropped = false;
    if (o_.allCharacters) {
      dropped = run_ > limit_;
    } else if (b == o_.sign && run_ > limit_) {
      dropped = true;
      if (cuts_ < 2) ++cuts_;
    }
    if (o_.singleBlanks && b == ' ') dropped = true;
    if (!dropped) return Write(b, out);
    if (cuts_ == 1 && o_.mark > 0) {
      *out++ = mark_;
      cuts_ = 2;  // one mark a run
    }
    return out;
  }

  const LimitConsecutiveOptions& o_;
  int limit_;
  char mark_;
  std::uint8_t eofSign_;  // 26 when it is converted; else CR again, which is looked at anyway
  int last_ = kNoByte;    // the last byte written
  int run_ = 0;           // equal bytes read since the value changed, at most limit_ + 1
  int cuts_ = 0;          // cut signs of the run, at most 2
};

}  // namespace

std::int64_t RunLimitConsecutive(const LimitConsecutiveOptions& options, ByteReader& source,
                                 ByteWriter& sink, const LineProgress& progress) {
  RunLimiter limiter(options);
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source);
  const auto behind = std::make_unique<WriteBehind>(sink);
  WriteBehind& copy = *behind;
  // One byte before the chunk keeps the last byte of the chunk before, for the vector compare.
  const std::size_t chunk = std::clamp<std::size_t>(options.chunkSize, 1, kPiece);
  const std::unique_ptr<char[]> in(new char[chunk + 1]);
  std::int64_t line = 1;
  for (;;) {
    const std::size_t n = ahead->Read(in.get() + 1, chunk);
    if (n == 0) break;
    char* out = copy.Reserve(2 * n + 16);
    copy.Commit(limiter.Cut(in.get() + 1, n, out, line, progress));
    in[0] = in[n];
  }
  copy.Put(26);
  copy.Finish();
  return line;
}

}  // namespace qv
