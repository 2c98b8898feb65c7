#include "search_replace/list_replace.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/ordered_pool.h"
#include "platform/processors.h"
#include "platform/text_case.h"
#include "search_replace/list_batches.h"
#include "search_replace/list_chunk.h"
#include "search_replace/list_line.h"
#include "search_replace/list_stream.h"

namespace qv {
namespace {

const std::uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The list's matches in one line: candidates of a short list come from the vector filter, of a
// long one from the start table (with the trie's states after four bytes), or the start filter
// where the table would be too large; the trie decides.
template <bool kMapped>
class IndexedMatcher {
 public:
  IndexedMatcher(const ListChunk& chunk, const CompareMap& map)
      : chunk_(chunk), map_(map), empty_(chunk.EmptyEntry()) {}

  // Requires: LineScanner::kSlack readable bytes after work.
  void Prepare(std::string_view work) {
    if (const PatternFilter* filter = chunk_.Filter()) {
      cursor_.emplace(*filter, work.data(), work.size());
    } else if (const TrieStartTable* table = chunk_.StartTable()) {
      states_.emplace(*table, work.data(), work.size());
    } else {
      starts_.emplace(chunk_.Starts(), work.data(), work.size());
    }
  }

  std::size_t NextStart(std::string_view, std::size_t p) {
    if (empty_ != SearchTrie::kNone) return p;
    if (states_) return states_->Next(p);
    return cursor_ ? cursor_->Next(p) : starts_->Next(p);
  }

  bool Find(std::string_view work, std::size_t p, bool atSharedBlank, ListHit& hit) {
    const bool held = states_ && states_->Holds(p);
    if (held && !atSharedBlank) {
      const std::uint32_t state = states_->State(p);
      // The length comes with the state, so that the walk goes on without waiting for the
      // entry.
      if (TrieStartTable::Settles(state)) {
        hit = chunk_.Hit(TrieStartTable::Entry(state), false);
        hit.length = TrieStartTable::Length(state);
        return true;
      }
    }
    const std::uint8_t* text = Bytes(work) + p;
    const std::size_t n = work.size() - p;
    // A position after a shared blank may lie outside the states at hand.
    const std::uint32_t direct =
        held ? chunk_.FirstDirectFrom<kMapped>(states_->State(p), text, n, map_.data())
             : chunk_.FirstDirect<kMapped>(text, n, map_.data());
    const std::uint32_t shared =
        atSharedBlank ? chunk_.FirstShared<kMapped>(text, n, map_.data()) : SearchTrie::kNone;
    if (direct == SearchTrie::kNone && shared == SearchTrie::kNone) return false;
    // The whole search text is tried first, so it wins a tie.
    hit = direct <= shared ? chunk_.Hit(direct, false) : chunk_.Hit(shared, true);
    return true;
  }

 private:
  const ListChunk& chunk_;
  const CompareMap& map_;
  std::uint32_t empty_;
  std::optional<PatternFilter::Cursor> cursor_;
  std::optional<StartFilter::Cursor> starts_;
  std::optional<TrieStartTable::Cursor> states_;
};

// One line to the copy: replaced where the condition holds, else copied as it is.
template <bool kMapped>
void ReplaceLine(IndexedMatcher<kMapped>& matcher, const LineCondition& condition,
                 const ListReplaceOptions& options, std::string_view line,
                 std::vector<char>& padded, ListOutput& output) {
  if (!line.empty() && condition.Holds(line)) {
    const std::string_view work = PrepareLine(line, options.simulate, padded);
    matcher.Prepare(work);
    ResolveLine(matcher, work, options.simulate, output);
  } else {
    output.BeginLine();
    output.Append(line);
    output.EndLine(false, false);
  }
}

template <bool kMapped>
std::int64_t RunIndexed(const ListReplaceOptions& options, const ListChunk& chunk,
                        LineScanner& lines, ListOutput& output, const LineProgress& progress) {
  const CompareMap map = MakeCompareMap(options);
  IndexedMatcher<kMapped> matcher(chunk, map);
  const LineCondition condition(options);
  std::vector<char> padded;
  std::string_view line;
  std::int64_t count = 0;
  while (lines.Next(line)) {
    ++count;
    if (progress) progress(count);
    ReplaceLine(matcher, condition, options, line, padded, output);
  }
  return count;
}

template <bool kMapped>
void ReplaceBatch(const ListReplaceOptions& options, const ListChunk& chunk, LineBatch& batch) {
  const CompareMap map = MakeCompareMap(options);
  IndexedMatcher<kMapped> matcher(chunk, map);
  const LineCondition condition(options);
  std::vector<char> padded;
  // Straight into the batch's copy, which stays as large as the largest copy it held.
  ListOutput output(std::move(batch.copy));
  batch.lines = VisitBlockLines(std::string_view(batch.text).substr(0, batch.length),
                                [&](std::string_view line) {
                                  ReplaceLine(matcher, condition, options, line, padded, output);
                                });
  batch.copyLength = output.Release(batch.copy);
}

// RunIndexed with blocks of lines worked on by worker threads, read and written on threads of
// their own. The progress is reported for each line and the copy written in the lines' order, as
// a block comes back; the blocks' buffers are used again.
template <bool kMapped>
std::int64_t RunIndexedInBatches(const ListReplaceOptions& options, const ListChunk& chunk,
                                 ByteReader& source, ByteWriter& sink, unsigned threads,
                                 const LineProgress& progress) {
  OrderedPool<LineBatch> pool(threads, [&options, &chunk](LineBatch& batch) {
    if (!batch.last) ReplaceBatch<kMapped>(options, chunk, batch);
  });
  // Enough batches for every worker to have the next one at hand.
  BatchRound round(source, options.batchBytes, 2 * std::size_t{threads} + 2, sink,
                   [&pool](LineBatch batch) { pool.Submit(std::move(batch)); });
  std::int64_t count = 0;
  for (;;) {
    LineBatch done = pool.TakeOldest();
    if (done.last) {
      round.Finish();
      if (done.failure) std::rethrow_exception(done.failure);
      return count;
    }
    try {
      for (std::int64_t i = 0; i < done.lines; ++i) {
        ++count;
        if (progress) progress(count);
      }
    } catch (const EscTrap&) {
      // What was reported before reaches the copy, as it would without the threads.
      round.Finish();
      throw;
    }
    round.Write(std::move(done));
  }
}

// Worker threads for a source of the given length: none below two batches.
unsigned ListThreads(const ListReplaceOptions& options, std::uint64_t sourceLength) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::min(UsableProcessors(), kMostListThreads);
  const std::uint64_t batches = sourceLength / std::max<std::size_t>(options.batchBytes, 1);
  return batches < 2 ? 1 : static_cast<unsigned>(std::min<std::uint64_t>(threads, batches));
}

}  // namespace

std::int64_t RunListReplace(const ListReplaceOptions& options, ByteReader& list, ByteReader& source,
                            ByteWriter& sink, const LineProgress& progress) {
  ListLoader loader(list, options.marker);
  ListChunk first(options, 0);
  const bool more = loader.Fill(first);
  first.Build(!more);
  const unsigned threads = more ? 1 : ListThreads(options, source.Length());
  if (threads > 1) {
    return MapsBytes(options)
               ? RunIndexedInBatches<true>(options, first, source, sink, threads, progress)
               : RunIndexedInBatches<false>(options, first, source, sink, threads, progress);
  }
  LineScanner lines(source);
  ListOutput output(sink);
  std::int64_t count;
  if (more) {
    count = RunStreamingListReplace(options, first, loader, lines, output, progress);
  } else if (MapsBytes(options)) {
    count = RunIndexed<true>(options, first, lines, output, progress);
  } else {
    count = RunIndexed<false>(options, first, lines, output, progress);
  }
  output.Flush();
  return count;
}

}  // namespace qv
