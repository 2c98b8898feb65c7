#include "search_replace/direct_replace.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text_case.h"
#include "search_replace/pattern_filter.h"

namespace qv {
namespace {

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

  // Writes the line with its accepted hits replaced, then CR LF. Requires: LineScanner::kSlack
  // readable bytes after the line.
  void ReplaceLine(std::int64_t lineNumber, std::string_view line, OutputBuffer& sink) const {
    const std::size_t n = line.size();
    std::size_t p = o_.everywhere ? 0 : static_cast<std::size_t>(std::max(o_.start, 1) - 1);
    const std::size_t end = o_.everywhere ? n : std::min<std::size_t>(n, std::max(o_.end, 0));
    std::optional<PatternFilter::Cursor> cursor;
    if (filter_) cursor.emplace(*filter_, line.data(), n);
    std::size_t copied = 0;  // line[copied, p) is still to be written
    bool stop = false;
    while (!stop && p < end) {
      p = cursor ? cursor->Next(p) : starts_.Find(line.data(), p, end);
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
  std::string_view line;
  std::int64_t count = 0;
  while (lines.Next(line)) {
    ++count;
    if (progress) progress(count);
    matcher.ReplaceLine(count, line, out);
  }
  out.Flush();
  return count;
}

}  // namespace qv
