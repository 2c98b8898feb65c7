#include "search_replace/direct_replace.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text_case.h"
#include "search_replace/pattern_filter.h"

namespace qv {
namespace {

// The filter's candidates over the scanner's whole buffer rather than line by line: the vector
// scan runs on across line ends, and a line after which the next candidate lies costs one test.
// Candidates that run past a line's end fail the full comparison.
class BufferCandidates {
 public:
  BufferCandidates(const PatternFilter& filter, const LineScanner& lines)
      : filter_(filter), lines_(lines) {}

  // The first candidate at or after position p of the line (a view into the scanner's buffer),
  // counted in the line; line.size() or more when the line has none. Requires: for one line
  // and from line to line, p does not decrease.
  std::size_t Next(std::string_view line, std::size_t p) {
    if (!cursor_ || fills_ != lines_.Fills()) {
      const std::string_view buffered = lines_.Buffered();
      base_ = buffered.data();
      cursor_.emplace(filter_, base_, buffered.size());
      fills_ = lines_.Fills();
      known_ = 0;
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
  const PatternFilter& filter_;
  const LineScanner& lines_;
  std::optional<PatternFilter::Cursor> cursor_;
  const char* base_ = nullptr;
  std::uint64_t fills_ = 0;
  std::size_t known_ = 0;
  bool valid_ = false;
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
    filter_ = PatternFilter::Make(texts, map);
  }

  const std::optional<PatternFilter>& Filter() const { return filter_; }

  // Writes the line with its accepted hits replaced, then CR LF. Candidates come from the
  // filter's scan when there is a filter. Requires: LineScanner::kSlack readable bytes after the
  // line.
  void ReplaceLine(std::int64_t lineNumber, std::string_view line,
                   std::optional<BufferCandidates>& candidates, OutputBuffer& sink) const {
    const std::size_t n = line.size();
    std::size_t p = o_.everywhere ? 0 : static_cast<std::size_t>(std::max(o_.start, 1) - 1);
    const std::size_t end = o_.everywhere ? n : std::min<std::size_t>(n, std::max(o_.end, 0));
    std::size_t copied = 0;  // line[copied, p) is still to be written
    bool stop = false;
    while (!stop && p < end) {
      p = candidates ? candidates->Next(line, p) : starts_.Find(line.data(), p, end);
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
    sink.Append(line.substr(copied));
    sink.Append("\r\n");
  }

 private:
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

  // The first pair in entry order that matches at p and is accepted, or -1.
  int AcceptedPair(std::int64_t lineNumber, std::string_view line, std::size_t p,
                   bool& stop) const {
    unsigned candidates = firsts_[static_cast<std::uint8_t>(line[p])];
    while (candidates != 0 && !stop) {
      const int j = __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (!Matches(line, p, searches_[j])) continue;
      if (o_.stopAfterFirstHit) stop = true;
      if (!o_.verify || o_.verify(DirectHit{lineNumber, line, p + 1, j})) return j;
    }
    return -1;
  }

  const DirectReplaceOptions& o_;
  bool fold_;
  std::vector<std::string> searches_;   // as compared
  std::array<unsigned, 256> firsts_{};  // pairs whose search text begins with the byte
  ByteSet starts_;
  std::optional<PatternFilter> filter_;  // when the texts are few enough for it
};

}  // namespace

std::int64_t RunDirectReplace(const DirectReplaceOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress) {
  const PairMatcher matcher(options);
  LineScanner lines(source);
  OutputBuffer out(sink);
  std::optional<BufferCandidates> candidates;
  if (matcher.Filter()) candidates.emplace(*matcher.Filter(), lines);
  std::string_view line;
  std::int64_t count = 0;
  while (lines.Next(line)) {
    ++count;
    if (progress) progress(count);
    matcher.ReplaceLine(count, line, candidates, out);
  }
  out.Flush();
  return count;
}

}  // namespace qv
