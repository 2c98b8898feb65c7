#include "search_replace/list_replace.h"

#include <algorithm>
#include <cstring>

#include "platform/processors.h"
#include "platform/text_case.h"
#include "search_replace/list_chunk.h"
#include "search_replace/ordered_pool.h"

namespace qv {
namespace {

// Estimated index bytes per search-text byte (both tries) and per entry, for the budget.
constexpr std::size_t kIndexBytesPerSearchByte = 48;
constexpr std::size_t kIndexBytesPerEntry = 64;

bool IsComment(std::string_view line) {
  return line.size() >= 4 && UpperChar(line[0]) == 'R' && UpperChar(line[1]) == 'E' &&
         UpperChar(line[2]) == 'M' && line[3] == ' ';
}

std::string_view TrimEndBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

bool BeginsWithBlank(std::string_view s) { return !s.empty() && s.front() == ' '; }
bool EndsWithBlank(std::string_view s) { return !s.empty() && s.back() == ' '; }

const std::uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The list's matches in one line: candidates of a short list come from the vector filter, of a
// long one from the start filter; the trie decides.
template <bool kMapped>
class IndexedMatcher {
 public:
  IndexedMatcher(const ListChunk& chunk, const CompareMap& map)
      : chunk_(chunk), map_(map), empty_(chunk.EmptyEntry()) {}

  // Requires: LineScanner::kSlack readable bytes after work.
  void Prepare(std::string_view work) {
    if (const PatternFilter* filter = chunk_.Filter()) {
      cursor_.emplace(*filter, work.data(), work.size());
    } else {
      starts_.emplace(chunk_.Starts(), work.data(), work.size());
    }
  }

  std::size_t NextStart(std::string_view, std::size_t p) {
    if (empty_ != SearchTrie::kNone) return p;
    return cursor_ ? cursor_->Next(p) : starts_->Next(p);
  }

  bool Find(std::string_view work, std::size_t p, bool atSharedBlank, ListHit& hit) {
    const std::uint8_t* text = Bytes(work) + p;
    const std::size_t n = work.size() - p;
    const std::uint32_t direct = chunk_.FirstDirect<kMapped>(text, n, map_.data());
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

// A block of whole lines for a worker (followed by the scanner's slack, as every scanned line
// is), how many lines it held and their copy.
struct LineBatch {
  std::string text;
  std::size_t length = 0;  // of the block in text
  std::int64_t lines = 0;
  std::string copy;
};

template <bool kMapped>
void ReplaceBatch(const ListReplaceOptions& options, const ListChunk& chunk, LineBatch& batch) {
  const CompareMap map = MakeCompareMap(options);
  IndexedMatcher<kMapped> matcher(chunk, map);
  const LineCondition condition(options);
  std::vector<char> padded;
  // Small buffers, as each batch makes its own: they come from the heap, not fresh pages.
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  auto writer = WriterInto(&batch.copy, kPiece);
  ListOutput output(*writer, kPiece);
  batch.lines = VisitBlockLines(std::string_view(batch.text).substr(0, batch.length),
                                [&](std::string_view line) {
                                  ReplaceLine(matcher, condition, options, line, padded, output);
                                });
  output.Flush();
  writer->Close();
}

// RunIndexed with blocks of lines worked on by worker threads. The progress is reported for
// each line and the copy written in the lines' order, as a block comes back; the blocks' buffers
// are used again.
template <bool kMapped>
std::int64_t RunIndexedInBatches(const ListReplaceOptions& options, const ListChunk& chunk,
                                 ByteReader& source, ByteWriter& sink, unsigned threads,
                                 const LineProgress& progress) {
  OrderedPool<LineBatch> pool(threads, [&options, &chunk](LineBatch& batch) {
    ReplaceBatch<kMapped>(options, chunk, batch);
  });
  std::vector<LineBatch> spare;
  std::int64_t count = 0;
  const auto writeOldest = [&] {
    LineBatch done = pool.TakeOldest();
    for (std::int64_t i = 0; i < done.lines; ++i) {
      ++count;
      if (progress) progress(count);
    }
    sink.Write(done.copy);
    done.copy.clear();
    spare.push_back(std::move(done));
  };
  LineBlocks blocks(source, options.batchBytes);
  for (;;) {
    LineBatch batch;
    if (!spare.empty()) {
      batch = std::move(spare.back());
      spare.pop_back();
    }
    if (!blocks.Next(batch.text)) break;
    batch.length = batch.text.size();
    batch.text.append(LineScanner::kSlack, ' ');
    pool.Submit(std::move(batch));
    if (pool.InFlight() >= 2 * threads) writeOldest();
  }
  while (pool.InFlight() > 0) writeOldest();
  return count;
}

// Worker threads for a source of the given length: none below two batches.
unsigned ListThreads(const ListReplaceOptions& options, std::uint64_t sourceLength) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::min(UsableProcessors(), kMostListThreads);
  const std::uint64_t batches = sourceLength / std::max<std::size_t>(options.batchBytes, 1);
  return batches < 2 ? 1 : static_cast<unsigned>(std::min<std::uint64_t>(threads, batches));
}

}  // namespace

std::optional<ListEntry> ParseListLine(std::string_view line, int marker) {
  if (line.empty() || IsComment(line)) return std::nullopt;
  ListEntry e;
  e.search = TrimEndBlanks(line.substr(0, kSearchTextWidth));
  if (marker >= 1 && marker <= 255 && e.search.size() > 1 &&
      static_cast<std::uint8_t>(e.search.back()) == marker) {
    e.search.remove_suffix(1);
  }
  if (line.size() > kSearchTextWidth) e.replacement = line.substr(kSearchTextWidth);
  // A line of blanks only (a list an editor padded) would match at every position and delete
  // every character of every line: it is skipped like an empty line.
  if (e.search.empty() && TrimEndBlanks(e.replacement).empty()) return std::nullopt;
  return e;
}

bool MapsBytes(const ListReplaceOptions& options) {
  return !options.caseSensitive || options.simulate;
}

CompareMap MakeCompareMap(const ListReplaceOptions& options) {
  CompareMap map = options.caseSensitive ? CompareMap{} : UpperTable();
  if (options.caseSensitive) {
    for (int b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b);
  }
  if (options.simulate) map['\t'] = map[255] = ' ';
  return map;
}

ListChunk::ListChunk(const ListReplaceOptions& options, std::uint64_t firstEntry)
    : options_(options), firstEntry_(firstEntry) {}

bool ListChunk::Full(const ListEntry& e) const {
  if (stored_.empty()) return false;
  const std::size_t data = arena_.size() + e.search.size() + e.replacement.size();
  const std::size_t index = kIndexBytesPerSearchByte * (searchBytes_ + e.search.size()) +
                            kIndexBytesPerEntry * (stored_.size() + 1);
  return data + index > options_.indexBudget;
}

void ListChunk::Add(const ListEntry& e) {
  if (options_.caseSensitive) {
    arena_.append(e.search);
  } else {
    for (char c : e.search) arena_ += UpperChar(c);
  }
  stored_.push_back({arena_.size(), e.replacement.size(),
                     static_cast<std::uint8_t>(e.search.size()),
                     options_.simulate && EndsWithBlank(e.search) && EndsWithBlank(e.replacement)});
  arena_.append(e.replacement);
  searchBytes_ += e.search.size();
}

void ListChunk::Build(bool wholeLines) {
  std::vector<SearchTrie::Key> whole;
  std::vector<SearchTrie::Key> shared;
  std::vector<std::string_view> texts;
  whole.reserve(stored_.size());
  for (std::uint32_t k = 0; k < stored_.size(); ++k) {
    const std::string_view search = Search(stored_[k]);
    whole.push_back({search, k});
    texts.push_back(search);
    if (BeginsWithBlank(search) && BeginsWithBlank(Replacement(stored_[k]))) {
      shared.push_back({search.substr(1), k});
    }
  }
  const CompareMap map = MakeCompareMap(options_);
  if (wholeLines && options_.vectorFilter) filter_ = PatternFilter::Make(texts, map);
  if (!filter_) starts_ = StartFilter(texts, map);
  direct_ = SearchTrie(whole);
  shared_ = SearchTrie(shared);
  // Pieces of the output are copied with an overrun.
  arena_.append(ListOutput::kOverrun, '\0');
}

bool ListLoader::Fill(ListChunk& chunk) {
  for (;;) {
    if (!pending_) {
      pendingOffset_ = list_.Position();
      if (!list_.ReadLine(line_)) return false;
    }
    pending_ = false;
    const std::optional<ListEntry> e = ParseListLine(line_, marker_);
    if (!e) continue;
    if (chunk.Full(*e)) {
      pending_ = true;
      return true;
    }
    chunk.Add(*e);
  }
}

void ListLoader::Restart(std::uint64_t offset) {
  list_.Seek(offset);
  pending_ = false;
}

LineCondition::LineCondition(const ListReplaceOptions& options)
    : text_(options.conditionCaseSensitive ? options.condition : ToUpper(options.condition)),
      exact_(options.conditionCaseSensitive) {
  if (text_.empty()) return;
  for (int b = 0; b < 256; ++b) {
    const char compared = exact_ ? static_cast<char>(b) : UpperChar(static_cast<char>(b));
    if (compared == text_.front()) firsts_.Add(static_cast<std::uint8_t>(b));
  }
}

bool LineCondition::Holds(std::string_view line) const {
  if (text_.empty()) return true;
  if (line.size() < text_.size()) return false;
  const std::size_t last = line.size() - text_.size() + 1;  // positions where it may begin
  for (std::size_t p = firsts_.Find(line.data(), 0, last); p < last;
       p = firsts_.Find(line.data(), p + 1, last)) {
    std::size_t k = 1;
    while (k < text_.size() && (exact_ ? line[p + k] : UpperChar(line[p + k])) == text_[k]) {
      ++k;
    }
    if (k == text_.size()) return true;
  }
  return false;
}

std::string_view PrepareLine(std::string_view line, bool simulate, std::vector<char>& buffer) {
  static_assert(LineScanner::kSlack >= PatternFilter::kSlack);
  static_assert(LineScanner::kSlack >= StartFilter::kSlack);
  static_assert(LineScanner::kSlack >= ListOutput::kOverrun);
  if (!simulate) return line;
  const std::size_t size = line.size() + 2;
  if (buffer.size() < size + LineScanner::kSlack) buffer.resize(size + LineScanner::kSlack);
  buffer[0] = ' ';
  std::memcpy(buffer.data() + 1, line.data(), line.size());
  buffer[size - 1] = ' ';
  return std::string_view(buffer.data(), size);
}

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
