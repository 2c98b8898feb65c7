#include "search_replace/direct_replace.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "platform/stream_threads.h"
#include "platform/text_case.h"
#include "search_replace/fingerprint_filter.h"
#include "search_replace/pattern_filter.h"

namespace qv {
namespace {

// A filter's candidates over the line scanner's whole buffer rather than line by line: the
// vector scan runs on across line ends, and a line after which the next candidate lies costs one
// test. Candidates that run past a line's end fail the full comparison.
template <class Filter>
class BufferCandidates {
 public:
  BufferCandidates(const Filter& filter, const LineScanner& lines)
      : filter_(filter), lines_(lines) {}

  // The first candidate at or after position p of the line (a view into the scanner's buffer),
  // counted in the line; line.size() or more when the line has none. Requires: for one line
  // and from line to line, p does not decrease.
  std::size_t Next(std::string_view line, std::size_t p) {
    if (!cursor_ || fills_ != lines_.Fills()) {
      const std::string_view buffered = lines_.Buffered();
      base_ = buffered.data();
      cursor_ = std::make_unique<typename Filter::Cursor>(filter_, base_, buffered.size());
      fills_ = lines_.Fills();
      valid_ = false;
    }
    const auto offset = static_cast<std::size_t>(line.data() - base_);
    // known_ is the first candidate at or after the position asked before, so also after any
    // position up to it.
    if (!valid_ || offset + p > known_) {
      known_ = cursor_->Next(offset + p);
      valid_ = true;
    }
    return known_ - offset;
  }

 private:
  static_assert(Filter::kSlack <= LineScanner::kSlack);

  const Filter& filter_;
  const LineScanner& lines_;
  std::unique_ptr<typename Filter::Cursor> cursor_;  // made anew for every buffer
  const char* base_ = nullptr;
  std::uint64_t fills_ = 0;
  std::size_t known_ = 0;
  bool valid_ = false;
};

// Without a filter: the positions whose byte begins a search text, line by line.
class LineStarts {
 public:
  explicit LineStarts(const ByteSet& starts) : starts_(starts) {}
  std::size_t Next(std::string_view line, std::size_t p) const {
    return starts_.Find(line.data(), p, line.size());
  }

 private:
  const ByteSet& starts_;
};

class PairMatcher {
 public:
  explicit PairMatcher(const DirectReplaceOptions& o) : o_(o), fold_(!o.caseSensitive) {
    const auto& upper = UpperTable();
    for (const SearchPair& pair : o.pairs) {
      searches_.push_back(fold_ ? ToUpper(pair.search) : pair.search);
    }
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t compared = fold_ ? upper[b] : static_cast<std::uint8_t>(b);
      for (std::size_t j = 0; j < searches_.size(); ++j) {
        const std::string& search = searches_[j];
        if (!search.empty() && static_cast<std::uint8_t>(search[0]) == compared) {
          firsts_[b] |= 1u << j;
        }
      }
      if (firsts_[b] != 0) starts_.Add(static_cast<std::uint8_t>(b));
    }
    std::array<std::uint8_t, 256> map{};
    for (int b = 0; b < 256; ++b) {
      map[b] = fold_ ? upper[b] : static_cast<std::uint8_t>(b);
    }
    const std::vector<std::string_view> texts(searches_.begin(), searches_.end());
    // The first and last byte judge one or two texts best; more are judged by their beginning.
    if (texts.size() > 2) fingerprint_ = FingerprintFilter::Make(texts, map);
    if (!fingerprint_) filter_ = PatternFilter::Make(texts, map);
  }

  const std::optional<FingerprintFilter>& Fingerprint() const { return fingerprint_; }
  std::size_t LongestSearch() const {
    std::size_t longest = 0;
    for (const std::string& search : searches_) longest = std::max(longest, search.size());
    return longest;
  }
  const std::optional<PatternFilter>& Filter() const { return filter_; }
  const ByteSet& Starts() const { return starts_; }

  // Writes the line with its accepted hits replaced, then CR LF; candidates.Next(line, p) gives
  // the positions to try. Requires: LineScanner::kSlack readable bytes after the line.
  template <class Candidates>
  void ReplaceLine(std::int64_t lineNumber, std::string_view line, Candidates& candidates,
                   WriteBehind& sink) const {
    const std::size_t n = line.size();
    std::size_t p = o_.everywhere ? 0 : static_cast<std::size_t>(std::max(o_.start, 1) - 1);
    const std::size_t end = o_.everywhere ? n : std::min<std::size_t>(n, std::max(o_.end, 0));
    std::size_t copied = 0;  // line[copied, p) is still to be written
    bool stop = false;
    while (!stop && p < end) {
      p = candidates.Next(line, p);
      if (p >= end) break;
      const int pair = AcceptedPair(lineNumber, line, p, stop);
      if (pair < 0) {
        ++p;
        continue;
      }
      sink.Append(line.substr(copied, p - copied));
      sink.Append(o_.pairs[pair].replacement);
      p += searches_[pair].size();
      copied = p;
    }
    sink.AppendLine(line.substr(copied));
  }

 public:
  bool Matches(std::string_view line, std::size_t p, const std::string& search) const {
    if (line.size() - p < search.size()) return false;
    if (!fold_) {
      for (std::size_t k = 0; k < search.size(); ++k) {
        if (line[p + k] != search[k]) return false;
      }
      return true;
    }
    const auto& upper = UpperTable();
    for (std::size_t k = 0; k < search.size(); ++k) {
      if (upper[static_cast<std::uint8_t>(line[p + k])] != static_cast<std::uint8_t>(search[k])) {
        return false;
      }
    }
    return true;
  }

  // The first pair in entry order that matches at p and is accepted, or -1. The line may be a
  // window of a longer line that starts at lineOffset.
  int AcceptedPair(std::int64_t lineNumber, std::string_view line, std::size_t p, bool& stop,
                   std::size_t lineOffset = 0) const {
    unsigned candidates = firsts_[static_cast<std::uint8_t>(line[p])];
    while (candidates != 0 && !stop) {
      const int j = __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (!Matches(line, p, searches_[j])) continue;
      if (o_.stopAfterFirstHit) stop = true;
      if (!o_.verify || o_.verify(DirectHit{lineNumber, line, lineOffset + p + 1, j, lineOffset})) {
        return j;
      }
    }
    return -1;
  }
  std::size_t SearchSize(int pair) const { return searches_[pair].size(); }
  const std::string& Replacement(int pair) const { return o_.pairs[pair].replacement; }

 private:
  const DirectReplaceOptions& o_;
  bool fold_;
  std::vector<std::string> searches_;   // as compared
  std::array<unsigned, 256> firsts_{};  // pairs whose search text begins with the byte
  ByteSet starts_;
  std::optional<FingerprintFilter> fingerprint_;
  std::optional<PatternFilter> filter_;  // when the texts are few enough for it
};

// A line too long to hold, in pieces: a window of the line that keeps the bytes a hit may still
// begin with (a search text's length) and the 80 bytes before the position for the display.
class LongLine {
 public:
  LongLine(const DirectReplaceOptions& options, const PairMatcher& matcher, WriteBehind& sink)
      : o_(options),
        matcher_(matcher),
        sink_(sink),
        reach_(matcher.LongestSearch()),
        end_(options.everywhere ? SIZE_MAX : static_cast<std::size_t>(std::max(options.end, 0))) {}

  void Begin(std::int64_t lineNumber) {
    lineNumber_ = lineNumber;
    window_.clear();
    base_ = 0;
    p_ = o_.everywhere ? 0 : static_cast<std::size_t>(std::max(o_.start, 1) - 1);
    copied_ = 0;
    stop_ = false;
  }

  // The next piece; the last one ends the line.
  void Put(std::string_view piece, bool last) {
    window_.append(piece);
    const std::size_t windowEnd = base_ + window_.size();
    const std::size_t safe = last ? windowEnd : windowEnd - std::min(windowEnd, reach_);
    Search(std::min(safe, end_));
    if (last) {
      sink_.AppendLine(std::string_view(window_).substr(copied_ - base_));
      return;
    }
    const std::size_t upTo = std::min(p_, std::max(safe, copied_));
    sink_.Append(std::string_view(window_).substr(copied_ - base_, upTo - copied_));
    copied_ = upTo;
    const std::size_t keep =
        std::max(base_, std::min(copied_, p_ - std::min<std::size_t>(p_, kContext)));
    window_.erase(0, keep - base_);
    base_ = keep;
  }

 private:
  static constexpr std::size_t kContext = 80;

  // Tries the positions below limit, replacing the accepted hits.
  void Search(std::size_t limit) {
    const std::string_view window(window_);
    while (!stop_ && p_ < limit) {
      const std::size_t at = matcher_.Starts().Find(window.data(), p_ - base_, limit - base_);
      p_ = base_ + at;
      if (p_ >= limit) break;
      const int pair = matcher_.AcceptedPair(lineNumber_, window, at, stop_, base_);
      if (pair < 0) {
        ++p_;
        continue;
      }
      sink_.Append(window.substr(copied_ - base_, p_ - copied_));
      sink_.Append(matcher_.Replacement(pair));
      p_ += matcher_.SearchSize(pair);
      copied_ = p_;
    }
    if (stop_ || p_ >= end_) p_ = std::max(p_, limit);
  }

  const DirectReplaceOptions& o_;
  const PairMatcher& matcher_;
  WriteBehind& sink_;
  std::size_t reach_;
  std::size_t end_;  // hits begin before this position
  std::int64_t lineNumber_ = 0;
  std::string window_;
  std::size_t base_ = 0;    // the line position of window_[0]
  std::size_t p_ = 0;       // the next position to try
  std::size_t copied_ = 0;  // the line up to here is written
  bool stop_ = false;
};

template <class Candidates>
std::int64_t ReplaceLines(const DirectReplaceOptions& options, const PairMatcher& matcher,
                          Candidates& candidates, LineScanner& lines, ByteWriter& sink,
                          const LineProgress& progress) {
  std::int64_t count = 0;
  WriteBehindWith(sink, [&](WriteBehind& out) {
    LongLine longLine(options, matcher, out);
    std::string_view line;
    bool control = false;
    bool inLongLine = false;
    while (lines.Next(line, control)) {
      if (!inLongLine) ++count;
      if (progress) progress(count);
      if (!inLongLine && !lines.LineContinues()) {
        matcher.ReplaceLine(count, line, candidates, out);
        continue;
      }
      if (!inLongLine) longLine.Begin(count);
      inLongLine = lines.LineContinues();
      longLine.Put(line, !inLongLine);
    }
  });
  return count;
}

}  // namespace

std::int64_t RunDirectReplace(const DirectReplaceOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress,
                              std::size_t chunkSize) {
  const PairMatcher matcher(options);
  LineScanner lines(source, chunkSize);
  lines.SetLongLinePieces(chunkSize);
  lines.ReadAheadOnThread();
  if (matcher.Fingerprint()) {
    BufferCandidates<FingerprintFilter> candidates(*matcher.Fingerprint(), lines);
    return ReplaceLines(options, matcher, candidates, lines, sink, progress);
  }
  if (matcher.Filter()) {
    BufferCandidates<PatternFilter> candidates(*matcher.Filter(), lines);
    return ReplaceLines(options, matcher, candidates, lines, sink, progress);
  }
  LineStarts candidates(matcher.Starts());
  return ReplaceLines(options, matcher, candidates, lines, sink, progress);
}

}  // namespace qv
