#include "text_cleanup/spaces_to_tabs.h"

#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text_cleanup/copy_buffer.h"

namespace qv {
namespace {

constexpr char kEofSign = 26;

// The first index in [from, n) of a byte of 32 or less, or n.
std::size_t FindBlankOrCode(const char* bytes, std::size_t from, std::size_t n) {
  std::size_t i = from;
#if defined(__x86_64__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, blank), v));
    if (low != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(low)));
  }
#endif
  while (i<n&& static_cast<std::uint8_t>(bytes[i])> ' ') ++i;
  return i;
}

// One line at a time, carried across the reads: what is still pending when a line goes on in
// the next piece of the source.
class Compressor {
 public:
  Compressor(const SpacesToTabsOptions& o, ByteWriter& copy,
             const std::function<void(std::int64_t)>& progress)
      : o_(o), out_(copy, o.chunkSize), progress_(progress) {}

  // Feeds a piece of the source; false once the text has ended at a code 26.
  bool Add(const char* bytes, std::size_t n) {
    std::size_t i = 0;
    if (skipLf_ && n > 0) {
      skipLf_ = false;
      if (bytes[0] == '\n') i = 1;
    }
    while (i < n) {
      const char c = bytes[i];
      if (c == kEofSign) {
        // A line cut by the end-of-file sign counts only when it holds something.
        if (lineOpen_) EndLine();
        return false;
      }
      if (!lineOpen_) StartLine();
      if (static_cast<std::uint8_t>(c) > ' ') {
        const std::size_t end = FindBlankOrCode(bytes, i + 1, n);
        AddText(bytes + i, end - i);
        i = end;
        continue;
      }
      ++i;
      if (c == '\r') {
        EndLine();
        if (i == n) {
          skipLf_ = true;
        } else if (bytes[i] == '\n') {
          ++i;
        }
      } else {
        AddBlankOrCode(c);
      }
    }
    return true;
  }

  std::int64_t Finish() {
    if (lineOpen_) EndLine();
    out_.Flush();
    return lines_;
  }

 private:
  void StartLine() {
    lineOpen_ = true;
    ++lines_;
    if (progress_) progress_(lines_);
  }

  // Characters above 32, or codes kept as characters: what is pending goes first.
  void AddText(const char* bytes, std::size_t n) {
    column_ = (column_ + run_.size() + n) % 8;
    printableSeen_ = true;
    if (o_.startOnly) active_ = false;
    out_.Append(tabs_);
    out_.Append(run_);
    out_.Append(bytes, n);
    tabs_.clear();
    run_.clear();
  }

  void AddBlankOrCode(char c) {
    if (c == ' ' && active_) {
      run_.push_back(' ');
      // The run reaches the next stop.
      if (run_.size() == 8 - column_) {
        tabs_.push_back(o_.keepSingleBlanks && run_.size() == 1 ? ' ' : '\t');
        column_ = 0;
        run_.clear();
      }
    } else if (c == '\t' && active_) {
      // The blanks before a TAB are absorbed by it.
      column_ = 0;
      tabs_.push_back('\t');
      run_.clear();
    } else if (c == ' ' || c == '\t') {
      run_.push_back(c);
    } else if (!o_.dropCodes) {
      AddText(&c, 1);
    }
  }

  void EndLine() {
    if (printableSeen_ || !o_.blankLinesEmpty) {
      if (!o_.trimEnd) {
        out_.Append(tabs_);
        out_.Append(run_);
      }
    }
    out_.Append("\r\n");
    tabs_.clear();
    run_.clear();
    column_ = 0;
    active_ = true;
    printableSeen_ = false;
    lineOpen_ = false;
  }

  const SpacesToTabsOptions& o_;
  CopyBuffer out_;
  const std::function<void(std::int64_t)>& progress_;
  std::string tabs_;  // TABs (and kept single blanks) not yet written
  std::string run_;   // blanks and TABs not yet written
  // Columns since the last tab stop; only its place between two stops matters, so it is kept
  // modulo 8 and no line is too long for it.
  std::size_t column_ = 0;
  bool active_ = true;  // compression still allowed in this line
  bool printableSeen_ = false;
  bool lineOpen_ = false;
  bool skipLf_ = false;  // the last piece ended with a CR
  std::int64_t lines_ = 0;
};

}  // namespace

std::int64_t RunSpacesToTabs(const SpacesToTabsOptions& options, ByteReader& source,
                             ByteWriter& copy, const std::function<void(std::int64_t)>& progress) {
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  std::vector<char> bytes(chunk);
  Compressor compressor(options, copy, progress);
  for (;;) {
    const std::size_t n = source.Read(bytes.data(), chunk);
    if (n == 0 || !compressor.Add(bytes.data(), n)) break;
  }
  return compressor.Finish();
}

}  // namespace qv
