// The search list streamed in chunks: for a block of lines, every chunk of the list in turn
// records at each position the first entry of its own that matches, unless an earlier chunk
// already found one; then the lines are walked with those records exactly as with a whole
// index. What matches at a position does not depend on earlier hits, only which positions are
// walked does, so the records can be gathered before the walk.
#include "search_replace/list_stream.h"

#include <algorithm>

namespace qv {
namespace {

constexpr std::uint32_t kNone = SearchTrie::kNone;
// Readable bytes after the block's last line and after its last replacement.
constexpr std::size_t kPadding = std::max(StartFilter::kSlack, ListOutput::kOverrun);

struct StoredHit {
  std::uint64_t entry;
  std::uint32_t length;
  std::size_t replacement;  // offset into the block's replacement texts
  std::size_t replacementLength;
  bool keepsBlank;
};

struct BlockLine {
  std::size_t offset;
  std::size_t length;
  bool process;
};

class Block {
 public:
  Block(const ListReplaceOptions& options, const CompareMap& map) : options_(options), map_(map) {}

  bool Full() const { return text_.size() >= options_.streamBlockBytes; }
  // After the last Add.
  void Seal() { text_.append(kPadding, '\0'); }
  bool Empty() const { return lines_.empty(); }

  void Add(std::string_view line, const LineCondition& condition) {
    const bool process = !line.empty() && condition.Holds(line);
    const std::string_view stored = process ? PrepareLine(line, options_.simulate, padded_) : line;
    lines_.push_back({text_.size(), stored.size(), process});
    text_.append(stored);
  }

  template <bool kMapped>
  void Apply(const ListChunk& chunk);
  // Walks, writes and reports the lines after line number count; returns the new count.
  std::int64_t Write(std::int64_t count, ListOutput& sink, const LineProgress& progress);
  void Clear();

  // The first position from p of the line at offset with a recorded direct match.
  std::size_t NextRecorded(std::size_t offset, std::size_t p, std::size_t n) const {
    while (p < n && direct_[offset + p] == kNone) ++p;
    return p;
  }
  bool Recorded(std::size_t offset, std::size_t p, bool atSharedBlank, ListHit& hit) const;

 private:
  std::uint32_t HitOf(const ListChunk& chunk, std::uint32_t k, bool shared);

  const ListReplaceOptions& options_;
  const CompareMap& map_;
  std::string text_;  // the lines as they are walked
  std::vector<char> padded_;
  std::vector<BlockLine> lines_;
  std::vector<std::uint32_t> direct_;  // per byte of text_: the first direct match, as a hit
  std::vector<std::uint32_t> shared_;  // likewise with the first blank shared
  std::vector<StoredHit> hits_;
  std::string replacements_;
  std::vector<std::uint32_t> directHitOf_;  // per entry of the chunk being applied
  std::vector<std::uint32_t> sharedHitOf_;
};

class RecordMatcher {
 public:
  RecordMatcher(const Block& block, std::size_t offset) : block_(block), offset_(offset) {}
  std::size_t NextStart(std::string_view work, std::size_t p) {
    return block_.NextRecorded(offset_, p, work.size());
  }
  bool Find(std::string_view, std::size_t p, bool atSharedBlank, ListHit& hit) {
    return block_.Recorded(offset_, p, atSharedBlank, hit);
  }

 private:
  const Block& block_;
  std::size_t offset_;
};

void Block::Clear() {
  text_.clear();
  lines_.clear();
  direct_.clear();
  shared_.clear();
  hits_.clear();
  replacements_.clear();
}

std::uint32_t Block::HitOf(const ListChunk& chunk, std::uint32_t k, bool shared) {
  std::uint32_t& id = (shared ? sharedHitOf_ : directHitOf_)[k];
  if (id == kNone) {
    const ListHit hit = chunk.Hit(k, shared);
    id = static_cast<std::uint32_t>(hits_.size());
    hits_.push_back(
        {hit.entry, hit.length, replacements_.size(), hit.replacement.size(), hit.keepsBlank});
    replacements_.append(hit.replacement);
  }
  return id;
}

template <bool kMapped>
void Block::Apply(const ListChunk& chunk) {
  if (direct_.size() != text_.size()) {
    direct_.assign(text_.size(), kNone);
    shared_.assign(text_.size(), kNone);
  }
  directHitOf_.assign(chunk.Count(), kNone);
  sharedHitOf_.assign(chunk.Count(), kNone);
  const auto* text = reinterpret_cast<const std::uint8_t*>(text_.data());
  for (const BlockLine& line : lines_) {
    if (!line.process) continue;
    const std::uint8_t* w = text + line.offset;
    StartFilter::Cursor starts(chunk.Starts(), text_.data() + line.offset, line.length);
    std::size_t start = starts.Next(0);
    for (std::size_t p = 0; p < line.length; ++p) {
      const std::size_t at = line.offset + p;
      if (direct_[at] != kNone) continue;  // an earlier chunk holds the first match
      if (p > start) start = starts.Next(p);
      if (p == start) {
        const std::uint32_t k = chunk.FirstDirect<kMapped>(w + p, line.length - p, map_.data());
        if (k != kNone) direct_[at] = HitOf(chunk, k, false);
      }
      // Only a position right after a blank can follow a hit that ended with one.
      if (options_.simulate && p > 0 && map_[w[p - 1]] == ' ' && shared_[at] == kNone) {
        const std::uint32_t k = chunk.FirstShared<kMapped>(w + p, line.length - p, map_.data());
        if (k != kNone) shared_[at] = HitOf(chunk, k, true);
      }
    }
  }
}

bool Block::Recorded(std::size_t offset, std::size_t p, bool atSharedBlank, ListHit& hit) const {
  const std::uint32_t direct = direct_[offset + p];
  const std::uint32_t shared = atSharedBlank ? shared_[offset + p] : kNone;
  if (direct == kNone && shared == kNone) return false;
  const bool useShared =
      direct == kNone || (shared != kNone && hits_[shared].entry < hits_[direct].entry);
  const StoredHit& h = hits_[useShared ? shared : direct];
  hit.entry = h.entry;
  hit.length = h.length;
  hit.replacement = std::string_view(replacements_).substr(h.replacement, h.replacementLength);
  hit.keepsBlank = h.keepsBlank;
  return true;
}

std::int64_t Block::Write(std::int64_t count, ListOutput& sink, const LineProgress& progress) {
  replacements_.append(kPadding, '\0');
  for (const BlockLine& line : lines_) {
    ++count;
    if (progress) progress(count);
    const std::string_view work = std::string_view(text_).substr(line.offset, line.length);
    if (!line.process) {
      sink.BeginLine();
      sink.Append(work);
      sink.EndLine(false, false);
      continue;
    }
    RecordMatcher matcher(*this, line.offset);
    ResolveLine(matcher, work, options_.simulate, sink);
  }
  return count;
}

template <bool kMapped>
void ApplyList(Block& block, const ListChunk& first, ListLoader& loader, std::uint64_t restart,
               const ListReplaceOptions& options, const std::function<void()>& between) {
  block.Apply<kMapped>(first);
  loader.Restart(restart);
  std::uint64_t next = first.FirstEntry() + first.Count();
  for (bool left = true; left;) {
    between();
    ListChunk chunk(options, next);
    left = loader.Fill(chunk);
    chunk.Build(false);
    block.Apply<kMapped>(chunk);
    next += chunk.Count();
  }
}

}  // namespace

std::int64_t RunStreamingListReplace(const ListReplaceOptions& options, const ListChunk& first,
                                     ListLoader& loader, LineScanner& lines, ListOutput& output,
                                     const LineProgress& progress) {
  const CompareMap map = MakeCompareMap(options);
  const LineCondition condition(options);
  const std::uint64_t restart = loader.Offset();
  Block block(options, map);
  std::int64_t count = 0;
  // The status stays on the block's first line while the list is read, and Esc is heard.
  const std::function<void()> between = [&] {
    if (progress) progress(count + 1);
  };
  std::string_view line;
  for (bool more = true; more;) {
    block.Clear();
    while (!block.Full() && (more = lines.Next(line))) block.Add(line, condition);
    if (block.Empty()) break;
    block.Seal();
    if (MapsBytes(options)) {
      ApplyList<true>(block, first, loader, restart, options, between);
    } else {
      ApplyList<false>(block, first, loader, restart, options, between);
    }
    count = block.Write(count, output, progress);
  }
  return count;
}

}  // namespace qv
