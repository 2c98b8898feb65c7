#include "line_tools/file_viewer_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "line_tools/byte_scan.h"
#include "platform/piece_scan.h"
#include "platform/processors.h"
#include "platform/text_case.h"

namespace qv {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
constexpr int kEofSign = 26;
// Ranges from this length are scanned for possible starts on threads.
constexpr std::uint64_t kPiecesFrom = 4 << 20;

std::size_t CountCr(const char* bytes, std::size_t n) { return CountByte(bytes, n, kCr); }

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

// Which bytes a pattern can never match in a line: CR and the EOF sign end lines, and a prepared
// line holds no control code that PrepareViewLine replaces.
bool MatchesNothing(std::string_view pattern, bool quickListing) {
  for (const char c : pattern) {
    const std::uint8_t b = Byte(c);
    if (b == kCr || b == kEofSign) return true;
    if (quickListing && (b == Byte(kTab) || kViewByteMap[b] != b)) return true;
  }
  return false;
}

// How many bytes may fold to one pattern byte for the vector scan (a-z and the code-page pairs
// give two or three; the quick listing's "∙" stands for more).
constexpr std::size_t kVariantSlots = 4;

// The text folded as the search compares it, and the scan for its matches in a buffer. Matches
// are looked for in the bytes as a whole: line ends are the searcher's business.
class FoldedPattern {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  FoldedPattern(std::string_view text, bool quickListing) {
    const auto& upper = UpperTable();
    for (int b = 0; b < 256; ++b) fold_[b] = quickListing ? upper[kViewByteMap[b]] : upper[b];
    fold_[Byte(kCr)] = Byte(kCr);
    fold_[Byte(kTab)] = quickListing ? Byte(kTab) : upper[Byte(kTab)];
    for (const char c : text) pattern_.push_back(static_cast<char>(upper[Byte(c)]));
    const std::size_t m = pattern_.size();
    shift_.fill(m);
    for (std::size_t j = 0; j + 1 < m; ++j) {
      for (int b = 0; b < 256; ++b) {
        if (fold_[b] == Byte(pattern_[j])) shift_[b] = m - 1 - j;
      }
    }
    if (m > 0) {
      vectorScan_ =
          Variants(pattern_[0], firstVariants_) && Variants(pattern_[m - 1], lastVariants_);
    }
  }

  std::size_t Size() const { return pattern_.size(); }
  // The text in capitals, as lines are compared with it.
  std::string_view Text() const { return pattern_; }
  bool Empty() const { return pattern_.empty(); }

  // The first position at or after from where the pattern matches data[0, length), or kNone;
  // then *resume is where a scan of more bytes goes on. Sixteen or 32 windows are tested at
  // once on their first and last bytes; the rest goes the Horspool way. Requires: !Empty().
  std::size_t Find(const char* data, std::size_t length, std::size_t from,
                   std::size_t* resume) const {
    const std::size_t m = pattern_.size();
    std::size_t i = from;
    if (vectorScan_ && i + m - 1 + 16 <= length) {
      std::size_t found = kNone;
      i = ScanWindows(data, length, i, &found);
      if (found != kNone) return found;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const auto last = Byte(pattern_[m - 1]);
    while (i + m <= length) {
      const std::uint8_t c = bytes[i + m - 1];
      if (fold_[c] == last) {
        std::size_t j = 0;
        while (j + 1 < m && fold_[bytes[i + j]] == Byte(pattern_[j])) ++j;
        if (j + 1 >= m) return i;
      }
      i += shift_[c];
    }
    *resume = i;
    return kNone;
  }

 private:
  // The bytes that fold to the pattern byte p, repeated to fill all slots; false when there
  // are more than the slots hold.
  bool Variants(char p, std::array<std::uint8_t, kVariantSlots>& slots) {
    std::size_t count = 0;
    for (int b = 0; b < 256; ++b) {
      if (fold_[b] != Byte(p)) continue;
      if (count == kVariantSlots) return false;
      slots[count++] = static_cast<std::uint8_t>(b);
    }
    for (std::size_t k = count; k < kVariantSlots; ++k) slots[k] = slots[0];
    variantCount_ = std::max(variantCount_, count);
    return count > 0;
  }

  // The vector part of Find from i: sets *found to a match, else returns the position from
  // which the rest is to be tried.
  std::size_t ScanWindows(const char* data, std::size_t length, std::size_t i,
                          std::size_t* found) const {
#if defined(__x86_64__)
    if (HasWideVectors()) return ScanWideWindows(data, length, i, found);
#endif
    // Most pattern bytes have one or two forms: fewer comparisons then.
    return variantCount_ <= 2 ? ScanWindowsWith<2>(data, length, i, found)
                              : ScanWindowsWith<kVariantSlots>(data, length, i, found);
  }

#if defined(__x86_64__)
  // Bit j: the window of m bytes at at[j] begins with a byte of first and ends with one of
  // last (forms of each), for 32 windows. With kCaseBit the bytes are compared with bit 5 set,
  // against first[0] and last[0] only: a superset of the forms when these differ in that bit.
  template <bool kCaseBit>
  __attribute__((target("avx2"))) static std::uint32_t FittingWindows(
      const __m256i* first, const __m256i* last, std::size_t forms, const char* at, std::size_t m) {
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + m - 1));
    if constexpr (kCaseBit) {
      const __m256i bit = _mm256_set1_epi8(0x20);
      head = _mm256_or_si256(head, bit);
      tail = _mm256_or_si256(tail, bit);
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_cmpeq_epi8(head, first[0]), _mm256_cmpeq_epi8(tail, last[0]))));
    }
    __m256i a =
        _mm256_or_si256(_mm256_cmpeq_epi8(head, first[0]), _mm256_cmpeq_epi8(head, first[1]));
    __m256i b = _mm256_or_si256(_mm256_cmpeq_epi8(tail, last[0]), _mm256_cmpeq_epi8(tail, last[1]));
    for (std::size_t k = 2; k < forms; ++k) {
      a = _mm256_or_si256(a, _mm256_cmpeq_epi8(head, first[k]));
      b = _mm256_or_si256(b, _mm256_cmpeq_epi8(tail, last[k]));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(a, b)));
  }

  // Whether every form of both end bytes differs from the first form at most in bit 5.
  bool FormsDifferInCaseBit() const {
    for (std::size_t k = 0; k < kVariantSlots; ++k) {
      if ((firstVariants_[k] | 0x20) != (firstVariants_[0] | 0x20)) return false;
      if ((lastVariants_[k] | 0x20) != (lastVariants_[0] | 0x20)) return false;
    }
    return true;
  }

  // 32 windows at a time where the processor has the instructions for it.
  __attribute__((target("avx2"))) std::size_t ScanWideWindows(const char* data, std::size_t length,
                                                              std::size_t i,
                                                              std::size_t* found) const {
    return FormsDifferInCaseBit() ? ScanWideWindowsWith<true>(data, length, i, found)
                                  : ScanWideWindowsWith<false>(data, length, i, found);
  }

  template <bool kCaseBit>
  __attribute__((target("avx2"))) std::size_t ScanWideWindowsWith(const char* data,
                                                                  std::size_t length, std::size_t i,
                                                                  std::size_t* found) const {
    const std::size_t m = pattern_.size();
    const std::uint8_t bit = kCaseBit ? 0x20 : 0;
    __m256i first[kVariantSlots];
    __m256i last[kVariantSlots];
    for (std::size_t k = 0; k < kVariantSlots; ++k) {
      first[k] = _mm256_set1_epi8(static_cast<char>(firstVariants_[k] | bit));
      last[k] = _mm256_set1_epi8(static_cast<char>(lastVariants_[k] | bit));
    }
    const std::size_t forms = variantCount_ <= 2 ? 2 : kVariantSlots;
    // Two vectors a round where both fit: one test for 64 windows without a candidate.
    while (i + m - 1 + 32 <= length) {
      const bool two = i + m - 1 + 64 <= length;
      std::uint64_t lanes = FittingWindows<kCaseBit>(first, last, forms, data + i, m);
      if (two) {
        lanes |= std::uint64_t{FittingWindows<kCaseBit>(first, last, forms, data + i + 32, m)}
                 << 32;
      }
      for (; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(lanes));
        if (MatchesAt(data, at)) {
          *found = at;
          return at;
        }
      }
      i += two ? 64 : 32;
    }
    return i;
  }
#endif

  template <std::size_t kSlots>
  std::size_t ScanWindowsWith(const char* data, std::size_t length, std::size_t i,
                              std::size_t* found) const {
    using Vector = std::uint8_t __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = 16;
    constexpr std::size_t kWords = kWidth / 8;
    const std::size_t m = pattern_.size();
    Vector first[kSlots];
    Vector last[kSlots];
    for (std::size_t k = 0; k < kSlots; ++k) {
      first[k] = Vector{} + firstVariants_[k];
      last[k] = Vector{} + lastVariants_[k];
    }
    for (; i + m - 1 + kWidth <= length; i += kWidth) {
      Vector head;
      Vector tail;
      std::memcpy(&head, data + i, kWidth);
      std::memcpy(&tail, data + i + m - 1, kWidth);
      Vector a = head == first[0];
      Vector b = tail == last[0];
      for (std::size_t k = 1; k < kSlots; ++k) {
        a |= head == first[k];
        b |= tail == last[k];
      }
      const Vector both = a & b;
      std::uint64_t words[kWords];
      std::memcpy(words, &both, kWidth);
      std::uint64_t any = 0;
      for (const std::uint64_t word : words) any |= word;
      if (any == 0) continue;
      for (std::size_t h = 0; h < kWords; ++h) {
        for (std::uint64_t lanes = words[h]; lanes != 0;) {
          const auto lane = static_cast<std::size_t>(__builtin_ctzll(lanes)) / 8;
          const std::size_t at = i + 8 * h + lane;
          if (MatchesAt(data, at)) {
            *found = at;
            return at;
          }
          lanes &= ~(std::uint64_t{0xFF} << (8 * lane));
        }
      }
    }
    return i;
  }

  bool MatchesAt(const char* data, std::size_t i) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    for (std::size_t j = 0; j < pattern_.size(); ++j) {
      if (fold_[bytes[i + j]] != Byte(pattern_[j])) return false;
    }
    return true;
  }

  std::array<std::uint8_t, 256> fold_{};
  std::array<std::size_t, 256> shift_{};
  bool vectorScan_ = false;
  std::size_t variantCount_ = 0;  // the most forms of the first or last pattern byte
  std::array<std::uint8_t, kVariantSlots> firstVariants_{};
  std::array<std::uint8_t, kVariantSlots> lastVariants_{};
  std::string pattern_;
};

// Where matches may start in a range of the source, found ahead of the search on threads: every
// piece of the range is scanned for its first match (and, where TABs count, its first TAB) in
// rounds of pieces that grow, so that a hit near the start costs little.
class PossibleStarts {
 public:
  PossibleStarts(const ByteReader& source, const FoldedPattern& pattern, bool tabsCount,
                 std::uint64_t from, std::uint64_t to, unsigned threads, std::size_t pieceSize)
      : source_(source),
        pattern_(pattern),
        tabsCount_(tabsCount),
        from_(from),
        to_(to),
        threads_(threads),
        pieceSize_(pieceSize),
        first_(static_cast<std::size_t>((to - from + pieceSize - 1) / pieceSize), kUnknown),
        round_(threads) {}

  // The first offset at or after at where a match may start; to (the range's end) when none.
  std::uint64_t From(std::uint64_t at) {
    at = std::max(at, from_);
    for (auto piece = static_cast<std::size_t>((at - from_) / pieceSize_); piece < first_.size();
         ++piece) {
      if (first_[piece] == kUnknown) ScanRound(piece);
      if (first_[piece] == kNothing) continue;
      return std::max(at, first_[piece]);
    }
    return std::max(at, to_);
  }

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  static constexpr std::uint64_t kNothing = kUnknown - 1;

  void ScanRound(std::size_t piece) {
    const std::size_t count = std::min(round_, first_.size() - piece);
    round_ = std::min(round_ * 2, kMaxRoundPieces);
    std::vector<std::uint64_t> found(count, kNothing);
    const std::uint64_t start = from_ + static_cast<std::uint64_t>(piece) * pieceSize_;
    const std::uint64_t end = std::min<std::uint64_t>(to_, start + count * pieceSize_);
    // Slices of a quarter piece at least, so that small pieces are read in several too.
    const std::size_t sliceSize = std::clamp<std::size_t>(pieceSize_ / 4, 1, kSliceBytes);
    ScanPieces(source_, start, end, pieceSize_, sliceSize, pattern_.Size() - 1, threads_,
               [&](std::size_t k, const PieceSlice& slice) {
                 found[k] = FirstIn(slice);
                 return found[k] == kNothing;
               });
    std::copy(found.begin(), found.end(), first_.begin() + static_cast<std::ptrdiff_t>(piece));
  }

  std::uint64_t FirstIn(const PieceSlice& slice) const {
    std::size_t resume = 0;
    std::size_t first = pattern_.Find(slice.bytes, slice.readable, 0, &resume);
    if (first != FoldedPattern::kNone && first >= slice.length) first = FoldedPattern::kNone;
    if (tabsCount_) {
      const std::size_t before = first == FoldedPattern::kNone ? slice.length : first;
      if (const void* tab = std::memchr(slice.bytes, kTab, before)) {
        first = static_cast<std::size_t>(static_cast<const char*>(tab) - slice.bytes);
      }
    }
    return first == FoldedPattern::kNone ? kNothing : slice.offset + first;
  }

  static constexpr std::size_t kSliceBytes = 1 << 16;
  static constexpr std::size_t kMaxRoundPieces = 128;

  const ByteReader& source_;
  const FoldedPattern& pattern_;
  bool tabsCount_;
  std::uint64_t from_;
  std::uint64_t to_;
  unsigned threads_;
  std::size_t pieceSize_;
  std::vector<std::uint64_t> first_;  // per piece: its first possible start, kNothing, kUnknown
  std::size_t round_;
};

// The search over the file's bytes. Matches are looked for in the text as a whole with the
// folded pattern; a candidate is then placed in its line by counting CRs, and kept when it lies
// inside one line (and, in the quick listing, inside its first 80 characters). Lines of the
// quick listing with a TAB among their first 80 characters are searched in their prepared form
// instead, since the TAB moves what follows it. On a large source the bytes where no match can
// start are found on threads first and never read here.
class Searcher {
 public:
  Searcher(ByteReader& source, const LineIndex& index, const SearchRequest& request)
      : source_(source),
        index_(index),
        quick_(request.quickListing),
        chunk_(std::max<std::size_t>(request.chunkSize, 1)),
        threads_(request.threads),
        pieceSize_(std::max<std::size_t>(request.pieceSize, 1)),
        from_(std::max<std::int64_t>(request.fromLine, 1)),
        to_(std::min(request.toLine, index.LineCount())),
        pattern_(request.text, request.quickListing) {
    impossible_ = MatchesNothing(request.text, quick_);
    patternHasBlank_ = request.text.find(' ') != std::string::npos;
  }

  std::optional<SearchHit> Run() {
    if (from_ > to_ || impossible_) return std::nullopt;
    if (pattern_.Empty()) return FirstNonEmptyLine();
    // No match can start after the last line of the range.
    endOffset_ = to_ < index_.LineCount() ? index_.LineStart(source_, to_ + 1) : index_.TextEnd();
    const std::uint64_t start = index_.LineStart(source_, from_);
    const unsigned threads =
        threads_ != 0 ? threads_
                      : PieceThreads(endOffset_ - std::min(start, endOffset_), kPiecesFrom);
    if (threads > 1 && source_.ReadsAtOffsets() && start < endOffset_) {
      possible_.emplace(source_, pattern_, quick_ && patternHasBlank_, start, endOffset_, threads,
                        pieceSize_);
    }
    std::int64_t line = from_;
    while (line <= to_) {
      const Outcome outcome = ScanFrom(line);
      if (outcome.hit) return outcome.hit;
      if (outcome.restartLine == 0) break;
      line = outcome.restartLine;
    }
    return std::nullopt;
  }

 private:
  struct Outcome {
    std::optional<SearchHit> hit;
    std::int64_t restartLine = 0;  // 0: the search is over
  };

  Outcome ScanFrom(std::int64_t line) {
    counting_ = true;
    lineNo_ = line;
    lineStart_ = index_.LineStart(source_, line);
    base_ = lineStart_;
    buffer_.resize(chunk_ + pattern_.Size() + 1);
    length_ = counted_ = next_ = tabFrom_ = 0;
    for (;;) {
      if (!Refill()) return {};
      if (lineNo_ > to_) return {};
      for (;;) {
        const std::size_t candidate = FindCandidate();
        const std::size_t limit = candidate == kNone ? length_ : candidate;
        if (quick_ && patternHasBlank_) {
          if (std::optional<Outcome> tabbed = HandleTabs(limit)) {
            if (tabbed->hit || tabbed->restartLine != -1) return *tabbed;
            continue;
          }
        }
        if (candidate == kNone) break;
        CountTo(candidate);
        if (lineNo_ > to_) return {};
        if (std::optional<SearchHit> hit = Verify(candidate)) return {std::move(hit), 0};
        next_ = candidate + 1;
      }
    }
  }

  // The next position from next_ where the folded pattern matches, or kNone.
  std::size_t FindCandidate() {
    std::size_t resume = next_;
    const std::size_t found = pattern_.Find(buffer_.data(), length_, next_, &resume);
    next_ = found == FoldedPattern::kNone ? resume : found;
    return found == FoldedPattern::kNone ? kNone : found;
  }

  // Quick listing: TABs before limit. Returns nothing when there was none; an outcome with
  // restartLine -1 when the scan goes on in this buffer.
  std::optional<Outcome> HandleTabs(std::size_t limit) {
    while (tabFrom_ < limit) {
      const void* found = std::memchr(buffer_.data() + tabFrom_, kTab, limit - tabFrom_);
      if (!found) break;
      const auto tab = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
      CountTo(tab);
      if (lineNo_ > to_) return Outcome{};
      if (base_ + tab - lineStart_ >= kViewWidth) {
        tabFrom_ = tab + 1;
        continue;
      }
      if (std::optional<SearchHit> hit = SearchPreparedLine(lineNo_)) return Outcome{hit, 0};
      // The rest of this line is done: go on after its end.
      const void* cr = std::memchr(buffer_.data() + tab, kCr, length_ - tab);
      if (!cr) {
        if (lineNo_ + 1 > to_) return Outcome{};
        return Outcome{std::nullopt, lineNo_ + 1};
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(cr) - buffer_.data());
      tabFrom_ = end + 1;
      next_ = std::max(next_, end + 1);
      return Outcome{std::nullopt, -1};
    }
    tabFrom_ = std::max(tabFrom_, limit);
    return std::nullopt;
  }

  // Whether a TAB stands in the current line before the candidate (or the line's start is no
  // longer in the buffer, so that it cannot be told).
  bool TabBefore(std::size_t candidate) const {
    if (lineStart_ < base_) return true;
    const auto start = static_cast<std::size_t>(lineStart_ - base_);
    return std::memchr(buffer_.data() + start, kTab, candidate - start) != nullptr;
  }

  std::optional<SearchHit> Verify(std::size_t candidate) {
    const std::uint64_t at = base_ + candidate;
    if (at < lineStart_) return std::nullopt;  // the LF of a line end
    const std::size_t column = static_cast<std::size_t>(at - lineStart_);
    if (quick_ && column + pattern_.Size() > kViewWidth) return std::nullopt;
    if (quick_ && !patternHasBlank_ && TabBefore(candidate)) return SearchPreparedLine(lineNo_);
    SearchHit hit;
    hit.line = lineNo_;
    hit.column = column + 1;
    hit.matched.assign(buffer_.data() + candidate, pattern_.Size());
    if (quick_) {
      for (char& c : hit.matched) c = static_cast<char>(kViewByteMap[Byte(c)]);
    }
    hit.lineText = LineText(lineNo_);
    return hit;
  }

  std::string LineText(std::int64_t line) {
    std::string text = ReadLinePrefixes(source_, index_, line, 1).front();
    if (quick_) PrepareViewLine(text);
    return text;
  }

  // The current line's text, from the buffer when its first 80 characters are there.
  std::string CurrentLineText() {
    if (lineStart_ >= base_) {
      const auto start = static_cast<std::size_t>(lineStart_ - base_);
      const std::size_t limit = std::min(length_, start + kViewWidth);
      const char* from = buffer_.data() + start;
      const void* cr = std::memchr(from, kCr, limit - start);
      const std::size_t end =
          cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : limit - start;
      if (cr || end == kViewWidth || base_ + length_ == index_.TextEnd()) {
        std::string text(from, end);
        if (quick_) PrepareViewLine(text);
        return text;
      }
    }
    return LineText(lineNo_);
  }

  std::optional<SearchHit> SearchPreparedLine(std::int64_t line) {
    const std::string text = CurrentLineText();
    const std::string_view wanted = pattern_.Text();
    const std::size_t m = wanted.size();
    const auto& upper = UpperTable();
    for (std::size_t i = 0; i + m <= text.size(); ++i) {
      std::size_t j = 0;
      while (j < m && upper[Byte(text[i + j])] == Byte(wanted[j])) ++j;
      if (j == m) return SearchHit{line, i + 1, text, text.substr(i, m)};
    }
    return std::nullopt;
  }

  std::optional<SearchHit> FirstNonEmptyLine() {
    source_.Seek(index_.LineStart(source_, from_));
    for (std::int64_t line = from_; line <= to_;) {
      const int c = source_.Get();
      if (c < 0 || c == kEofSign) break;
      if (c != kCr) return SearchHit{line, 1, LineText(line), ""};
      ++line;
      if (source_.Peek() == kLf) source_.Get();
    }
    return std::nullopt;
  }

  // Counts the line ends before position end of the buffer.
  void CountTo(std::size_t end) {
    if (!counting_) {
      // The lines of the buffers dropped since were not counted: the index tells.
      lineNo_ = index_.LineAt(source_, base_ + end);
      lineStart_ = index_.LineStart(source_, lineNo_);
      counted_ = end;
      counting_ = true;
      return;
    }
    if (end <= counted_) return;
    const char* start = buffer_.data() + counted_;
    const std::size_t n = end - counted_;
    if (const std::size_t crs = CountCr(start, n)) {
      lineNo_ += static_cast<std::int64_t>(crs);
      const auto cr = static_cast<std::size_t>(static_cast<const char*>(memrchr(start, kCr, n)) -
                                               buffer_.data());
      lineStart_ = base_ + cr + 1;
      if (cr + 1 < length_ && buffer_[cr + 1] == kLf) ++lineStart_;
    }
    counted_ = end;
  }

  // Keeps what is still to be looked at and reads on; false at the text end.
  bool Refill() {
    if (length_ > 0) {
      const std::size_t keep = std::min(next_, quick_ && patternHasBlank_ ? tabFrom_ : next_);
      // Lines are counted only where a candidate needs its line number.
      if (counted_ < keep) counting_ = false;
      std::memmove(buffer_.data(), buffer_.data() + keep, length_ - keep);
      base_ += keep;
      length_ -= keep;
      next_ -= keep;
      counted_ = counting_ ? counted_ - keep : 0;
      tabFrom_ -= keep;
    }
    if (possible_) SkipToPossibleStart();
    const std::uint64_t readFrom = base_ + length_;
    if (readFrom >= endOffset_) return false;
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size() - length_, endOffset_ - readFrom));
    source_.Seek(readFrom);
    const std::size_t got = source_.Read(buffer_.data() + length_, want);
    length_ += got;
    return got > 0;
  }

  // When no match can start in what the buffer still holds, nor before the next possible
  // start, the buffer is dropped and reading goes on there; the line count is then found again
  // from the index.
  void SkipToPossibleStart() {
    const std::size_t unseen = quick_ && patternHasBlank_ ? std::min(next_, tabFrom_) : next_;
    const std::uint64_t at = possible_->From(base_ + unseen);
    if (at < base_ + length_) return;
    base_ = at;
    length_ = next_ = tabFrom_ = counted_ = 0;
    counting_ = false;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  ByteReader& source_;
  const LineIndex& index_;
  bool quick_;
  std::size_t chunk_;
  unsigned threads_;
  std::size_t pieceSize_;
  std::int64_t from_;
  std::int64_t to_;
  FoldedPattern pattern_;
  std::optional<PossibleStarts> possible_;
  bool impossible_ = false;
  // Without a blank in the text, a TAB's blanks take no part in a match: lines with TABs are
  // then looked at only where the bytes hold a candidate.
  bool patternHasBlank_ = false;
  std::vector<char> buffer_;
  std::uint64_t base_ = 0;  // file offset of buffer_[0]
  std::size_t length_ = 0;
  std::size_t counted_ = 0;  // CRs before this position are counted in lineNo_
  bool counting_ = true;     // counted_ holds; else lineNo_ is to be found again
  std::uint64_t endOffset_ = 0;
  std::size_t next_ = 0;     // the next candidate position to try
  std::size_t tabFrom_ = 0;  // TABs before this position are handled
  std::int64_t lineNo_ = 0;
  std::uint64_t lineStart_ = 0;
};

}  // namespace

std::optional<SearchHit> SearchLines(ByteReader& source, const LineIndex& index,
                                     const SearchRequest& request) {
  return Searcher(source, index, request).Run();
}

}  // namespace qv
