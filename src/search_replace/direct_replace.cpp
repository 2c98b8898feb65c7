#include "search_replace/direct_replace.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/errors.h"
#include "platform/ordered_pool.h"
#include "platform/processors.h"
#include "platform/stream_threads.h"
#include "platform/text_case.h"
#include "search_replace/fingerprint_filter.h"
#include "search_replace/line_piece_blocks.h"
#include "search_replace/pattern_filter.h"

namespace qv {
namespace {

// A filter's candidates over a whole buffer rather than line by line: the vector scan runs on
// across line ends, and a line after which the next candidate lies costs one test. Candidates
// that run past a line's end fail the full comparison.
template <class Filter>
class BufferCandidates {
 public:
  explicit BufferCandidates(const Filter& filter) : filter_(filter) {}

  // Starts on the buffer that the lines given to Next lie in. Requires: Filter::kSlack readable
  // bytes after it.
  void Use(std::string_view buffer) {
    base_ = buffer.data();
    cursor_ = std::make_unique<typename Filter::Cursor>(filter_, base_, buffer.size());
    valid_ = false;
  }

  // The first candidate at or after position p of the line (a view into the buffer), counted
  // in the line; line.size() or more when the line has none. Requires: for one line and from
  // line to line, p does not decrease.
  std::size_t Next(std::string_view line, std::size_t p) {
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
  const Filter& filter_;
  std::unique_ptr<typename Filter::Cursor> cursor_;  // made anew for every buffer
  const char* base_ = nullptr;
  std::size_t known_ = 0;
  bool valid_ = false;
};

// The candidates over the line scanner's buffer, started again whenever it is read anew.
template <class Filter>
class ScannerCandidates {
 public:
  ScannerCandidates(const Filter& filter, const LineScanner& lines)
      : candidates_(filter), lines_(lines) {}

  std::size_t Next(std::string_view line, std::size_t p) {
    if (!started_ || fills_ != lines_.Fills()) {
      candidates_.Use(lines_.Buffered());
      fills_ = lines_.Fills();
      started_ = true;
    }
    return candidates_.Next(line, p);
  }

 private:
  static_assert(Filter::kSlack <= LineScanner::kSlack);

  BufferCandidates<Filter> candidates_;
  const LineScanner& lines_;
  std::uint64_t fills_ = 0;
  bool started_ = false;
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
  // the positions to try, judge(hit) accepts a hit. Requires: LineScanner::kSlack readable bytes
  // after the line.
  template <class Candidates, class Judge, class Sink>
  void ReplaceLine(std::int64_t lineNumber, std::string_view line, Candidates& candidates,
                   const Judge& judge, Sink& sink) const {
    const std::size_t n = line.size();
    std::size_t p = o_.everywhere ? 0 : static_cast<std::size_t>(std::max(o_.start, 1) - 1);
    const std::size_t end = o_.everywhere ? n : std::min<std::size_t>(n, std::max(o_.end, 0));
    std::size_t copied = 0;  // line[copied, p) is still to be written
    bool stop = false;
    while (!stop && p < end) {
      p = candidates.Next(line, p);
      if (p >= end) break;
      const int pair = AcceptedPair(lineNumber, line, p, judge, stop);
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
  template <class Judge>
  int AcceptedPair(std::int64_t lineNumber, std::string_view line, std::size_t p,
                   const Judge& judge, bool& stop, std::size_t lineOffset = 0) const {
    unsigned candidates = firsts_[static_cast<std::uint8_t>(line[p])];
    while (candidates != 0 && !stop) {
      const int j = __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (!Matches(line, p, searches_[j])) continue;
      if (o_.stopAfterFirstHit) stop = true;
      if (judge(DirectHit{lineNumber, line, lineOffset + p + 1, j, lineOffset})) {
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

// Hits as the options judge them in one thread: the verification decides, or the display is
// told and every hit accepted.
class OptionsJudge {
 public:
  explicit OptionsJudge(const DirectReplaceOptions& options) : o_(options) {}
  bool operator()(const DirectHit& hit) const {
    if (o_.verify) return o_.verify(hit);
    if (o_.shown) o_.shown(hit);
    return true;
  }

 private:
  const DirectReplaceOptions& o_;
};

// A line too long to hold, in pieces: a window of the line that keeps the bytes a hit may still
// begin with (a search text's length) and the 80 bytes before the position for the display.
class LongLine {
 public:
  LongLine(const DirectReplaceOptions& options, const PairMatcher& matcher, WriteBehind& sink)
      : o_(options),
        matcher_(matcher),
        judge_(options),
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
      const int pair = matcher_.AcceptedPair(lineNumber_, window, at, judge_, stop_, base_);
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
  OptionsJudge judge_;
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
  const OptionsJudge judge(options);
  WriteBehindWith(sink, [&](WriteBehind& out) {
    LongLine longLine(options, matcher, out);
    std::string_view line;
    bool control = false;
    bool inLongLine = false;
    while (lines.Next(line, control)) {
      if (!inLongLine) ++count;
      if (progress) progress(count);
      if (!inLongLine && !lines.LineContinues()) {
        matcher.ReplaceLine(count, line, candidates, judge, out);
        continue;
      }
      if (!inLongLine) longLine.Begin(count);
      inLongLine = lines.LineContinues();
      longLine.Put(line, !inLongLine);
    }
  });
  return count;
}

// A block of the text for a worker, and what the worker made of it.
struct ReplacedBlock {
  LinePieceBlock text;
  std::string copy;
  std::vector<std::size_t> lineEnds;  // per line of the text: where its copy ends
  // The first hit of the text, its line counted from 1 in the block, for the display.
  std::optional<DirectHit> firstHit;
};

// The display's share of the hits in a worker: the first one of the block.
class FirstHitJudge {
 public:
  FirstHitJudge(const DirectReplaceOptions& options, ReplacedBlock& block)
      : record_(static_cast<bool>(options.shown)), block_(block) {}
  bool operator()(const DirectHit& hit) const {
    if (record_ && !block_.firstHit) block_.firstHit = hit;
    return true;
  }

 private:
  bool record_;
  ReplacedBlock& block_;
};

// The copy of a block in memory.
class CopyOfBlock {
 public:
  explicit CopyOfBlock(std::string& copy) : copy_(copy) {}
  void Append(std::string_view bytes) { copy_.append(bytes); }
  void AppendLine(std::string_view bytes) {
    copy_.append(bytes);
    copy_.append("\r\n");
  }

 private:
  std::string& copy_;
};

// The lines of a block of whole lines replaced into its copy.
template <class Filter>
void ReplaceBlock(const PairMatcher& matcher, const Filter* filter, ReplacedBlock& block,
                  const DirectReplaceOptions& options) {
  block.copy.clear();
  block.lineEnds.clear();
  block.firstHit.reset();
  const FirstHitJudge judge(options, block);
  CopyOfBlock copy(block.copy);
  const auto replace = [&](auto& candidates) {
    std::int64_t lineNumber = 0;
    VisitBlockLines(block.text.Text(), [&](std::string_view line) {
      matcher.ReplaceLine(++lineNumber, line, candidates, judge, copy);
      block.lineEnds.push_back(block.copy.size());
    });
  };
  if constexpr (std::is_same_v<Filter, ByteSet>) {
    LineStarts candidates(*filter);
    replace(candidates);
  } else {
    static_assert(Filter::kSlack <= LinePieceBlock::kSlack);
    BufferCandidates<Filter> candidates(*filter);
    candidates.Use(block.text.Text());
    replace(candidates);
  }
}

// The worker threads for the options and a source of the given length: one (no workers) with a
// verification, which asks in order, or for a source of fewer than two blocks.
unsigned DirectWorkers(const DirectReplaceOptions& options, std::uint64_t sourceLength) {
  if (options.verify) return 1;
  const unsigned threads =
      options.threads != 0 ? options.threads : std::min(UsableProcessors(), kMostDirectThreads);
  const std::uint64_t blocks = sourceLength / std::max<std::size_t>(options.blockBytes, 1);
  return blocks < 2 ? 1 : static_cast<unsigned>(std::min<std::uint64_t>(threads, blocks));
}

// Blocks waiting beside those being worked on, so that no worker waits for the next one.
constexpr std::size_t kWaitingBlocks = 2;

// The replacement with blocks of whole lines worked on by worker threads; the pieces of a line
// longer than a block are worked on here, in order, once the blocks before them are written.
// The progress is reported for each line, and the hit display told of a block's first hit,
// as the block's copy is written.
template <class Filter>
std::int64_t ReplaceInBlocks(const DirectReplaceOptions& options, const PairMatcher& matcher,
                             const Filter* filter, ByteReader& source, ByteWriter& sink,
                             unsigned workers, const LineProgress& progress) {
  OrderedPool<ReplacedBlock> pool(
      workers, [&](ReplacedBlock& block) { ReplaceBlock(matcher, filter, block, options); });
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source, options.blockBytes);
  LinePieceBlocks blocks(*ahead, options.blockBytes);
  std::vector<ReplacedBlock> spare;
  std::int64_t count = 0;
  WriteBehindWith(
      sink,
      [&](WriteBehind& out) {
        const auto writeOldest = [&] {
          ReplacedBlock done = pool.TakeOldest();
          std::int64_t line = 0;
          try {
            for (; line < static_cast<std::int64_t>(done.lineEnds.size()); ++line) {
              if (progress) progress(count + line + 1);
              if (done.firstHit && done.firstHit->lineNumber == line + 1) {
                DirectHit hit = *done.firstHit;
                hit.lineNumber += count;
                options.shown(hit);
              }
            }
          } catch (const EscTrap&) {
            // What one thread would have written by then: the lines before.
            out.Append(
                std::string_view(done.copy).substr(0, line == 0 ? 0 : done.lineEnds[line - 1]));
            throw;
          }
          count += line;
          out.Pass(done.copy);
          spare.push_back(std::move(done));
        };
        LongLine longLine(options, matcher, out);
        bool inLongLine = false;
        for (;;) {
          ReplacedBlock block;
          if (!spare.empty()) {
            block = std::move(spare.back());
            spare.pop_back();
          }
          if (!blocks.Next(block.text)) break;
          if (block.text.kind == LinePiece::kWholeLines) {
            // Room for a copy of twice the block size, made here rather than grown by a worker:
            // the copies and the writer's blocks they trade places with keep one size from
            // block to block, so that the memory stays the same whatever the source's length.
            block.copy.reserve(
                std::max(2 * options.blockBytes, block.text.length + block.text.length / 8));
            pool.Submit(std::move(block));
            if (pool.InFlight() >= workers + kWaitingBlocks) writeOldest();
            continue;
          }
          while (pool.InFlight() > 0) writeOldest();
          if (!inLongLine) longLine.Begin(++count);
          if (progress) progress(count);
          inLongLine = block.text.kind == LinePiece::kPiece;
          longLine.Put(block.text.Text(), !inLongLine);
          spare.push_back(std::move(block));
        }
        while (pool.InFlight() > 0) writeOldest();
      },
      options.blockBytes);
  return count;
}

}  // namespace

std::int64_t RunDirectReplace(const DirectReplaceOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress,
                              std::size_t chunkSize) {
  const PairMatcher matcher(options);
  const unsigned workers = DirectWorkers(options, source.Length());
  if (workers > 1) {
    if (matcher.Fingerprint()) {
      return ReplaceInBlocks(options, matcher, &*matcher.Fingerprint(), source, sink, workers,
                             progress);
    }
    if (matcher.Filter()) {
      return ReplaceInBlocks(options, matcher, &*matcher.Filter(), source, sink, workers, progress);
    }
    return ReplaceInBlocks(options, matcher, &matcher.Starts(), source, sink, workers, progress);
  }
  LineScanner lines(source, chunkSize);
  lines.SetLongLinePieces(chunkSize);
  lines.ReadAheadOnThread();
  if (matcher.Fingerprint()) {
    ScannerCandidates<FingerprintFilter> candidates(*matcher.Fingerprint(), lines);
    return ReplaceLines(options, matcher, candidates, lines, sink, progress);
  }
  if (matcher.Filter()) {
    ScannerCandidates<PatternFilter> candidates(*matcher.Filter(), lines);
    return ReplaceLines(options, matcher, candidates, lines, sink, progress);
  }
  LineStarts candidates(matcher.Starts());
  return ReplaceLines(options, matcher, candidates, lines, sink, progress);
}

}  // namespace qv
