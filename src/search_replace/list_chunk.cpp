/*
 * Gathers search-list entries up to a memory budget and builds from them the structures that find
 * matches. The loader asks Full before each Add and holds back the entry that does not fit; Build
 * then runs once over everything stored. All texts lie in one arena, and the number of an entry
 * within the chunk is the key under which the tries report it.
 */
#include "search_replace/list_chunk.h"

#include "platform/text_case.h"
#include "search_replace/list_line.h"

namespace qv {
namespace {

// Estimated index bytes per search-text byte (both tries) and per entry, for the budget.
constexpr std::size_t kIndexBytesPerSearchByte = 48;
constexpr std::size_t kIndexBytesPerEntry = 64;

bool BeginsWithBlank(std::string_view s) { return !s.empty() && s.front() == ' '; }
bool EndsWithBlank(std::string_view s) { return !s.empty() && s.back() == ' '; }

}  // namespace

bool MapsBytes(const ListReplaceOptions& options) {
  return !options.caseSensitive || options.simulate;
}

CompareMap MakeCompareMap(const ListReplaceOptions& options) {
  // The base table is chosen first, and the blanks for TAB and 255 are laid over it.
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
  // Without this, an entry larger than the whole budget would be refused by every new chunk and
  // the loading would never get past it.
  if (stored_.empty()) return false;
  const std::size_t data = arena_.size() + e.search.size() + e.replacement.size();
  // With 100 entries of 1000 search and 2000 replacement bytes stored, an entry of 10 and 20 bytes
  // gives 3030 bytes of data and 48 * 1010 + 64 * 101 = 54944 of index, 57974 in all.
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
  // Must stand between the two appends: the arena's size is now the offset of the replacement. A
  // search text of 3 bytes added at 100 gives 103, and Search counts back from there.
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
    // The key keeps the same number k, so a hit in either trie leads to the same stored entry. A
    // search text of a single blank gives an empty key.
    if (BeginsWithBlank(search) && BeginsWithBlank(Replacement(stored_[k]))) {
      shared.push_back({search.substr(1), k});
    }
  }
  const CompareMap map = MakeCompareMap(options_);
  // Just one of the three start structures is built: the vector filter if it can be made, else the
  // state table, else the plain start filter, which is also the one used without whole lines.
  if (wholeLines && options_.vectorFilter) filter_ = PatternFilter::Make(texts, map);
  direct_ = SearchTrie(whole);
  if (wholeLines && !filter_) table_ = TrieStartTable::Make(direct_, texts, map);
  if (!filter_ && !table_) starts_ = StartFilter(texts, map);
  shared_ = SearchTrie(shared);
  // Pieces of the output are copied with an overrun.
  arena_.append(ListOutput::kOverrun, '\0');
}

bool ListLoader::Fill(ListChunk& chunk) {
  for (;;) {
    if (!pending_) {
      // Noted before the read, so that Offset can name the start of a line that is held back.
      pendingOffset_ = list_.Position();
      // False may come after entries were added in this call, so the chunk can still hold work.
      if (!list_.ReadLine(line_)) return false;
    }
    pending_ = false;
    const std::optional<ListEntry> e = ParseListLine(line_, marker_);
    if (!e) continue;
    if (chunk.Full(*e)) {
      // The line stays in line_ and is parsed again by the next Fill instead of being read.
      pending_ = true;
      return true;
    }
    chunk.Add(*e);
  }
}

void ListLoader::Restart(std::uint64_t offset) {
  list_.Seek(offset);
  // The line held back belongs to the old position and must not be added after the jump.
  pending_ = false;
}

}  // namespace qv
