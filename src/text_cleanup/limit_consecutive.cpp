#include "text_cleanup/limit_consecutive.h"

#include <array>
#include <cstdint>
#include <memory>

namespace qv {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr int kNoByte = -1;

class RunLimiter {
 public:
  explicit RunLimiter(const LimitConsecutiveOptions& o)
      : o_(o), limit_(o.limit < 1 ? 1 : o.limit), mark_(static_cast<char>(o.mark)) {
    for (int b = 0; b < 256; ++b) plain_[b] = true;
    plain_['\r'] = false;
    if (o.eofToCrLf) plain_[26] = false;
  }

  // Cuts in[0, n) into out (room for 2 n bytes); returns the end of what was written.
  char* Cut(const char* in, std::size_t n, char* out, std::int64_t& line,
            const LineProgress& progress) {
    for (std::size_t i = 0; i < n; ++i) {
      const int b = static_cast<std::uint8_t>(in[i]);
      // The usual byte: another value than the one before, no line end, nothing to convert.
      if (b != last_ && plain_[b]) {
        *out++ = static_cast<char>(b);
        last_ = b;
        run_ = 1;
        cuts_ = 0;
        continue;
      }
      if (b == '\r') {
        ++line;
        if (progress) progress(line);
      }
      if (b != last_) {
        run_ = 1;
        cuts_ = 0;
        out = Write(b, out);
        continue;
      }
      out = Repeat(b, out);
    }
    return out;
  }

 private:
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
  std::array<bool, 256> plain_{};
  int last_ = kNoByte;  // the last byte written
  int run_ = 0;         // equal bytes read since the value changed, at most limit_ + 1
  int cuts_ = 0;        // cut signs of the run, at most 2
};

}  // namespace

std::int64_t RunLimitConsecutive(const LimitConsecutiveOptions& options, ByteReader& source,
                                 ByteWriter& sink, const LineProgress& progress) {
  RunLimiter limiter(options);
  const std::unique_ptr<char[]> in(new char[kChunk]);
  const std::unique_ptr<char[]> out(new char[2 * kChunk]);
  std::int64_t line = 1;
  for (;;) {
    const std::size_t n = source.Read(in.get(), kChunk);
    if (n == 0) break;
    const char* end = limiter.Cut(in.get(), n, out.get(), line, progress);
    sink.Write(std::string_view(out.get(), static_cast<std::size_t>(end - out.get())));
  }
  sink.Put(26);
  return line;
}

}  // namespace qv
