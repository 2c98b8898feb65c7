#include "text_cleanup/printer_codes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/control_marks.h"
#include "platform/processors.h"
#include "platform/progress.h"
#include "text_cleanup/copy_buffer.h"

namespace qv {
namespace {

// What a code below 32 becomes, decided once from the options.
enum class Action : std::uint8_t {
  kCopy,
  kDrop,
  kBlanks,   // the TAB width in blanks
  kCr,       // counted, copied within the limit
  kLf,       // counted, copied within the limit
  kCrLf,     // both runs counted, CR LF within the CR limit
  kReplace,  // the replacement code
  kCountCr,  // a CR that is dropped, but still counted
  kCountLf,  // an LF that is dropped, but still counted
};

using ActionTable = std::array<Action, 32>;

ActionTable MakeActions(const PrinterCodesOptions& o) {
  ActionTable actions;
  for (int c = 0; c < 32; ++c) {
    if (!o.otherCodes || o.replacement == kNoChange) {
      actions[c] = Action::kCopy;
    } else if (o.replacement == 0) {
      actions[c] = Action::kDrop;
    } else {
      actions[c] = o.replacement == 13 ? Action::kCrLf : Action::kReplace;
    }
  }
  actions[9] = o.tab ? (o.tabWidth > 0 ? Action::kBlanks : Action::kDrop) : Action::kCopy;
  actions[26] = o.eliminateEof ? Action::kDrop : (o.eofToCrLf ? Action::kCrLf : Action::kCopy);
  actions[12] = o.eliminateFf ? Action::kDrop : Action::kCopy;
  actions[13] = o.eliminateCr ? Action::kCountCr : Action::kCr;
  actions[10] = o.eliminateLf ? Action::kCountLf : Action::kLf;
  return actions;
}

// Whether some code can become more than one byte.
bool Grows(const PrinterCodesOptions& o, const ActionTable& actions) {
  for (const Action action : actions) {
    if (action == Action::kCrLf || (action == Action::kBlanks && o.tabWidth > 1)) return true;
  }
  return false;
}

// The copy gathered in a buffer of its own, for options under which codes can grow.
class BufferedOutput : public CopyBuffer {
 public:
  using CopyBuffer::CopyBuffer;
  void StartPiece(char*) {}
  void EndPiece() {}
};

// The copy written back into the piece just read, for options under which no code grows: the
// writing never overtakes the reading, and text that keeps its place is not moved at all.
class InPlaceOutput {
 public:
  explicit InPlaceOutput(ByteWriter& copy) : copy_(copy) {}
  void StartPiece(char* piece) { start_ = end_ = piece; }
  void MakeRoom() {}
  void Put(char c) { *end_++ = c; }
  void Append(const char* bytes, std::size_t n) {
    if (bytes != end_) std::memmove(end_, bytes, n);
    end_ += n;
  }
  void EndPiece() {
    copy_.Write(std::string_view(start_, static_cast<std::size_t>(end_ - start_)));
  }
  void Flush() {}

 private:
  ByteWriter& copy_;
  char* start_ = nullptr;
  char* end_ = nullptr;
};

template <class Output>
class PrinterCodeCopy {
 public:
  PrinterCodeCopy(const PrinterCodesOptions& o, const ActionTable& actions, Output& out,
                  const LineProgress& progress)
      : actions_(actions),
        out_(out),
        progress_(progress),
        tabWidth_(static_cast<std::size_t>(std::clamp(o.tabWidth, 0, 80))),
        replacement_(static_cast<char>(o.replacement)),
        limit_(o.noEmptyLines
                   ? 1
                   : (o.atMostOneEmptyLine ? 2 : std::numeric_limits<std::int64_t>::max())) {}

  // A piece of bytes of 32 and more.
  void AddText(const char* bytes, std::size_t n) {
    crRun_ = lfRun_ = 0;
    out_.Append(bytes, n);
  }

  void AddControl(std::uint8_t c) {
    out_.MakeRoom();
    switch (actions_[c]) {
      case Action::kCopy:
        out_.Put(static_cast<char>(c));
        break;
      case Action::kDrop:
        break;
      case Action::kBlanks:
        for (std::size_t i = 0; i < tabWidth_; ++i) out_.Put(' ');
        break;
      case Action::kCr:
      case Action::kCountCr:
        ++lines_;
        if (progress_) progress_(lines_);
        ++crRun_;
        if (actions_[c] == Action::kCr && crRun_ <= limit_) out_.Put('\r');
        break;
      case Action::kLf:
        ++lfRun_;
        if (lfRun_ <= limit_) out_.Put('\n');
        break;
      case Action::kCountLf:
        ++lfRun_;
        break;
      case Action::kCrLf:
        ++crRun_;
        ++lfRun_;
        if (crRun_ <= limit_) {
          out_.Put('\r');
          out_.Put('\n');
        }
        break;
      case Action::kReplace:
        out_.Put(replacement_);
        break;
    }
  }

  std::int64_t Finish() {
    out_.Flush();
    return lines_;
  }

 private:
  ActionTable actions_;
  Output& out_;
  const LineProgress& progress_;
  std::size_t tabWidth_;
  char replacement_;
  // Runs of line ends; only bytes of 32 and more end them. Wide, so that no file of line ends
  // can make them overflow.
  std::int64_t limit_;
  std::int64_t crRun_ = 0;
  std::int64_t lfRun_ = 0;
  std::int64_t lines_ = 1;
};

void ClearBit7(char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(bytes[i] & 0x7F);
}

template <class Output>
std::int64_t CopyPieces(const PrinterCodesOptions& options, const ActionTable& actions,
                        ByteReader& source, Output& out, const LineProgress& progress) {
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  // The marking reads whole vectors: 64 readable bytes after the chunk.
  std::vector<char> bytes(chunk + 64);
  std::vector<std::uint64_t> marks(chunk / 64 + 2);
  PrinterCodeCopy<Output> work(options, actions, out, progress);
  for (;;) {
    const std::size_t n = source.Read(bytes.data(), chunk);
    if (n == 0) break;
    if (options.wordStar) ClearBit7(bytes.data(), n);
    MarkControls(bytes.data(), n, marks.data());
    out.StartPiece(bytes.data());
    std::size_t pos = 0;
    for (;;) {
      const std::size_t next = NextControl(marks.data(), pos);
      if (next > pos) work.AddText(bytes.data() + pos, next - pos);
      if (next >= n) break;
      // Codes come in runs in binary files: the whole run without a scan of the marks.
      pos = next;
      do {
        work.AddControl(static_cast<std::uint8_t>(bytes[pos]));
        ++pos;
      } while (pos < n && static_cast<std::uint8_t>(bytes[pos]) < 32);
    }
    out.EndPiece();
  }
  return work.Finish();
}

#if defined(__x86_64__)
// Whether every code below 32 is copied, replaced by one byte or dropped, with no run of line
// ends limited: then the copy is a filter of single bytes.
bool FiltersSingleBytes(const PrinterCodesOptions& o, const ActionTable& actions) {
  if (o.noEmptyLines || o.atMostOneEmptyLine) return false;
  for (const Action action : actions) {
    if (action == Action::kCrLf || (action == Action::kBlanks && o.tabWidth > 1)) return false;
  }
  return true;
}

bool HasByteCompress() {
  static const bool has = DetectByteCompress();
  return has;
}

// The filter of FiltersSingleBytes as two tables indexed by the code: what it becomes and
// whether it is dropped (lanes of all ones).
struct ByteFilter {
  ByteFilter(const PrinterCodesOptions& o, const ActionTable& actions) : wordStar(o.wordStar) {
    for (int c = 0; c < 32; ++c) {
      switch (actions[c]) {
        case Action::kDrop:
        case Action::kCountCr:
        case Action::kCountLf:
          dropped[c] = '\xff';
          break;
        case Action::kBlanks:  // of width 1: wider ones grow
          becomes[c] = ' ';
          break;
        case Action::kReplace:
          becomes[c] = static_cast<char>(o.replacement);
          break;
        default:
          break;
      }
    }
  }
  alignas(64) std::array<char, 64> becomes = Identity();
  alignas(64) std::array<char, 64> dropped{};
  bool wordStar;

 private:
  static std::array<char, 64> Identity() {
    std::array<char, 64> codes{};
    for (int c = 0; c < 64; ++c) codes[c] = static_cast<char>(c);
    return codes;
  }
};

// Filters bytes[0, n) in place, 64 at a time, the kept bytes packed together by the processor;
// progress gets the line count at every CR. Returns the count kept. Writes whole vectors:
// bytes must stay writable 63 bytes beyond n.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"))) std::size_t FilterPiece(
    const ByteFilter& f, char* bytes, std::size_t n, std::int64_t& lines,
    const LineProgress& progress) {
  const __m512i becomes = _mm512_load_si512(f.becomes.data());
  const __m512i dropped = _mm512_load_si512(f.dropped.data());
  const __m512i bit7Cleared = _mm512_set1_epi8(f.wordStar ? 0x7F : static_cast<char>(0xFF));
  const __m512i space = _mm512_set1_epi8(32);
  const __m512i cr = _mm512_set1_epi8('\r');
  std::size_t kept = 0;
  for (std::size_t base = 0; base < n; base += 64) {
    const __mmask64 valid = n - base >= 64 ? ~__mmask64{0} : (__mmask64{1} << (n - base)) - 1;
    // Loaded whole before anything is written: the writing lags behind the reading.
    const __m512i v = _mm512_and_si512(_mm512_maskz_loadu_epi8(valid, bytes + base), bit7Cleared);
    const __mmask64 control = _mm512_mask_cmplt_epu8_mask(valid, v, space);
    __mmask64 keep = valid;
    __m512i out = v;
    if (control != 0) {
      const __m512i drop = _mm512_maskz_permutexvar_epi8(control, v, dropped);
      keep &= ~_mm512_test_epi8_mask(drop, drop);
      out = _mm512_mask_permutexvar_epi8(v, control, v, becomes);
      if (std::uint64_t crs = _mm512_mask_cmpeq_epi8_mask(control, v, cr); crs != 0) {
        if (!progress) {
          lines += __builtin_popcountll(crs);
        } else {
          for (; crs != 0; crs &= crs - 1) progress(++lines);
        }
      }
    }
    _mm512_storeu_si512(bytes + kept, _mm512_maskz_compress_epi8(keep, out));
    kept += static_cast<std::size_t>(__builtin_popcountll(keep));
  }
  return kept;
}

std::int64_t FilterPieces(const PrinterCodesOptions& options, const ByteFilter& filter,
                          ByteReader& source, ByteWriter& copy, const LineProgress& progress) {
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  std::vector<char> bytes(chunk + 64);
  std::int64_t lines = 1;
  for (;;) {
    const std::size_t n = source.Read(bytes.data(), chunk);
    if (n == 0) break;
    const std::size_t kept = FilterPiece(filter, bytes.data(), n, lines, progress);
    copy.Write(std::string_view(bytes.data(), kept));
  }
  return lines;
}
#endif

}  // namespace

bool ChangesAnything(const PrinterCodesOptions& o) {
  return (o.otherCodes && o.replacement != kNoChange) || o.tab || o.eliminateLf || o.eliminateCr ||
         o.noEmptyLines || o.atMostOneEmptyLine || o.eliminateFf || o.eliminateEof || o.eofToCrLf ||
         o.wordStar;
}

std::int64_t RunPrinterCodes(const PrinterCodesOptions& options, ByteReader& source,
                             ByteWriter& copy, const LineProgress& progress) {
  const ActionTable actions = MakeActions(options);
#if defined(__x86_64__)
  if (options.wideVectors && HasByteCompress() && FiltersSingleBytes(options, actions)) {
    return FilterPieces(options, ByteFilter(options, actions), source, copy, progress);
  }
#endif
  if (Grows(options, actions)) {
    BufferedOutput out(copy, options.chunkSize);
    return CopyPieces(options, actions, source, out, progress);
  }
  InPlaceOutput out(copy);
  return CopyPieces(options, actions, source, out, progress);
}

}  // namespace qv
