#include "text_cleanup/spaces_to_tabs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/control_marks.h"
#include "platform/stream_threads.h"
#include "text_cleanup/copy_buffer.h"

namespace qv {
namespace {

constexpr char kEofSign = 26;

// Bytes read beyond a piece by the marking.
constexpr std::size_t kMarkSlack = 64;

#if defined(__x86_64__)
// Bit i: byte i of the 64 at `at` is below 32 (low) or a blank (blank).
inline void ClassifyWord(const char* at, std::uint64_t& low, std::uint64_t& blank) {
  const __m128i highBits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i blanks = _mm_set1_epi8(' ');
  low = blank = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const auto l =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, highBits), _mm_setzero_si128()));
    const auto b = _mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks));
    low |= std::uint64_t{static_cast<std::uint16_t>(l)} << (16 * k);
    blank |= std::uint64_t{static_cast<std::uint16_t>(b)} << (16 * k);
  }
}
#else
inline void ClassifyWord(const char* at, std::uint64_t& low, std::uint64_t& blank) {
  low = blank = 0;
  for (int k = 0; k < 64; ++k) {
    const auto b = static_cast<std::uint8_t>(at[k]);
    low |= std::uint64_t{b < 32} << k;
    blank |= std::uint64_t{b == ' '} << k;
  }
}
#endif

// Marks the bytes of bytes[0, n) that must be looked at one by one: the codes below 32, and the
// blanks not followed by a character above 32 (with allBlanks every blank). Between two marks
// the bytes are characters above 32 and single blanks before them, which a line in the state of
// a character just written copies as they stand. The last byte counts as followed by a code;
// n is marked as the end. bits must hold n / 64 + 2 words; bytes must have kMarkSlack writable
// bytes after n (they are cleared).
void MarkSpecial(char* bytes, std::size_t n, bool allBlanks, std::uint64_t* bits) {
  std::memset(bytes + n, 0, kMarkSlack);
  const std::size_t words = n / 64 + 1;
  std::uint64_t low = 0;
  std::uint64_t blank = 0;
  ClassifyWord(bytes, low, blank);
  for (std::size_t k = 0; k < words; ++k) {
    std::uint64_t nextLow = 0;
    std::uint64_t nextBlank = 0;
    if (k + 1 < words) ClassifyWord(bytes + 64 * (k + 1), nextLow, nextBlank);
    // The cleared bytes after n are codes: a blank at the end is marked.
    const std::uint64_t nextIsCode = k + 1 < words ? (nextLow | nextBlank) & 1 : 1;
    const std::uint64_t followedByCode = ((low | blank) >> 1) | (nextIsCode << 63);
    bits[k] = low | (blank & (allBlanks ? ~std::uint64_t{0} : followedByCode));
    low = nextLow;
    blank = nextBlank;
  }
  const std::size_t last = n / 64;
  bits[last] &= (std::uint64_t{1} << (n % 64)) - 1;
  bits[last] |= std::uint64_t{1} << (n % 64);
  bits[last + 1] = 0;
}

// One line at a time, carried across the reads: what is still pending when a line goes on in
// the next piece of the source.
class Compressor {
 public:
  Compressor(const SpacesToTabsOptions& o, ByteWriter& copy, const LineProgress& progress)
      : o_(o), out_(copy, o.chunkSize), progress_(progress) {}

  // Feeds a piece of the source; false once the text has ended at a code 26. bytes must have
  // kMarkSlack writable bytes after n.
  bool Add(char* bytes, std::size_t n) {
    marks_.resize(n / 64 + 2);
    MarkSpecial(bytes, n, !o_.keepSingleBlanks, marks_.data());
    std::size_t i = 0;
    if (skipLf_ && n > 0) {
      skipLf_ = false;
      if (bytes[0] == '\n') i = 1;
    }
    while (i < n) {
      // Nothing pending: the unmarked bytes go as they stand.
      if (tabs_.empty() && run_.empty()) {
        const std::size_t next = NextControl(marks_.data(), i);
        if (next > i) {
          if (!lineOpen_) StartLine();
          AddPlainText(bytes + i, next - i);
          i = next;
          continue;
        }
      }
      const char c = bytes[i++];
      if (c == kEofSign) {
        // A line cut by the end-of-file sign counts only when it holds something.
        if (lineOpen_) EndLine();
        return false;
      }
      if (!lineOpen_) StartLine();
      if (c == '\r') {
        EndLine();
        if (i == n) {
          skipLf_ = true;
        } else if (bytes[i] == '\n') {
          ++i;
        }
      } else if (static_cast<std::uint8_t>(c) > ' ') {
        AddText(&c, 1);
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

  // Characters above 32 and single blanks before them, with nothing pending.
  void AddPlainText(const char* bytes, std::size_t n) {
    column_ = (column_ + n) % 8;
    printableSeen_ = true;
    if (o_.startOnly) active_ = false;
    out_.Append(bytes, n);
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
    out_.MakeRoom();
    out_.Put('\r');
    out_.Put('\n');
    tabs_.clear();
    run_.clear();
    column_ = 0;
    active_ = true;
    printableSeen_ = false;
    lineOpen_ = false;
  }

  const SpacesToTabsOptions& o_;
  CopyBuffer out_;
  const LineProgress& progress_;
  std::string tabs_;  // TABs (and kept single blanks) not yet written
  std::string run_;   // blanks and TABs not yet written
  std::vector<std::uint64_t> marks_;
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
                             ByteWriter& copy, const LineProgress& progress) {
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  std::vector<char> bytes(chunk + kMarkSlack);
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source);
  std::int64_t lines = 0;
  WriteBehindWith(copy, [&](WriteBehind& behind) {
    ByteWriter out(std::make_unique<BehindChannel>(behind), chunk);
    Compressor compressor(options, out, progress);
    for (;;) {
      const std::size_t n = ahead->Read(bytes.data(), chunk);
      if (n == 0 || !compressor.Add(bytes.data(), n)) break;
    }
    lines = compressor.Finish();
    out.Close();
  });
  return lines;
}

}  // namespace qv
