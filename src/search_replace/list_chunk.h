// A chunk of consecutive search-list entries with its tries and start tables, and the reader
// that fills chunks from the list: what the indexed and the streaming replacement share about
// the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"
#include "search_replace/list_replace.h"
#include "search_replace/pattern_filter.h"
#include "search_replace/search_trie.h"
#include "search_replace/trie_start_table.h"

namespace qv {

// How text bytes are compared: upper case unless exact, TAB and 255 as blanks when simulating.
using CompareMap = std::array<std::uint8_t, 256>;
CompareMap MakeCompareMap(const ListReplaceOptions& options);
// Whether the map differs from the identity.
bool MapsBytes(const ListReplaceOptions& options);

// What a match at a position does.
struct ListHit {
  std::uint64_t entry = 0;   // in list order
  std::uint32_t length = 0;  // compared bytes taken by the hit
  std::string_view replacement;
  bool keepsBlank = false;  // the next position may share the hit's final blank
};

class ListChunk {
 public:
  ListChunk(const ListReplaceOptions& options, std::uint64_t firstEntry);

  // Whether e no longer fits the budget; an empty chunk takes any entry.
  bool Full(const ListEntry& e) const;
  void Add(const ListEntry& e);
  // Builds the tries and the start tables; call once after the last Add. For a whole line at
  // a time (indexed) also the vector filter of a short list.
  void Build(bool wholeLines);

  std::uint64_t FirstEntry() const { return firstEntry_; }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(stored_.size()); }

  // The first entry matching text[0, n) as it stands, or SearchTrie::kNone.
  template <bool kMapped>
  std::uint32_t FirstDirect(const std::uint8_t* text, std::size_t n,
                            const std::uint8_t* map) const {
    return direct_.First<kMapped>(text, n, map);
  }
  // The first entry whose search text and replacement begin with a blank and whose search text
  // without that blank matches text[0, n), or SearchTrie::kNone.
  template <bool kMapped>
  std::uint32_t FirstShared(const std::uint8_t* text, std::size_t n,
                            const std::uint8_t* map) const {
    return shared_.First<kMapped>(text, n, map);
  }
  // The hit of entry k, whole or without its shared first blank.
  ListHit Hit(std::uint32_t k, bool shared) const {
    const Stored& s = stored_[k];
    ListHit hit;
    hit.entry = firstEntry_ + k;
    hit.length = static_cast<std::uint32_t>(s.searchLength);
    hit.replacement = Replacement(s);
    if (shared) {
      --hit.length;
      hit.replacement.remove_prefix(1);
    }
    hit.keepsBlank = s.keepsBlank && (!shared || (hit.length > 0 && !hit.replacement.empty()));
    return hit;
  }

  // The filter of a short list, when built for whole lines.
  const PatternFilter* Filter() const { return filter_ ? &*filter_ : nullptr; }
  // The first entry with an empty search text (it matches everywhere), or SearchTrie::kNone.
  std::uint32_t EmptyEntry() const { return direct_.First<false>(nullptr, 0, nullptr); }

  // The positions where a direct match may begin.
  const StartFilter& Starts() const { return starts_; }
  // The same with the trie's states after four bytes, when built for whole lines and the list
  // is neither short nor too large for it.
  const TrieStartTable* StartTable() const { return table_ ? &*table_ : nullptr; }
  // FirstDirect at a position of the given state of StartTable().
  template <bool kMapped>
  std::uint32_t FirstDirectFrom(std::uint32_t state, const std::uint8_t* text, std::size_t n,
                                const std::uint8_t* map) const {
    return table_->First<kMapped>(direct_, state, text, n, map);
  }

 private:
  // Small, as one is read for every hit: the search text lies in arena_ right before the
  // replacement.
  struct Stored {
    std::size_t replacement;  // offset into arena_
    std::size_t replacementLength;
    std::uint8_t searchLength;
    bool keepsBlank;  // simulated blanks, and search text and replacement end with one
  };
  static_assert(kSearchTextWidth <= 255);
  std::string_view Search(const Stored& s) const {
    return {arena_.data() + s.replacement - s.searchLength, s.searchLength};
  }
  std::string_view Replacement(const Stored& s) const {
    return {arena_.data() + s.replacement, s.replacementLength};
  }

  const ListReplaceOptions& options_;
  std::uint64_t firstEntry_;
  std::string arena_;
  std::vector<Stored> stored_;
  std::size_t searchBytes_ = 0;
  SearchTrie direct_;
  SearchTrie shared_;
  StartFilter starts_;
  std::optional<PatternFilter> filter_;
  std::optional<TrieStartTable> table_;
};

// Reads list entries into chunks, remembering an entry that did not fit for the next chunk.
class ListLoader {
 public:
  ListLoader(ByteReader& list, int marker) : list_(list), marker_(marker) {}
  // Adds entries until the chunk is full; false when the list has no entries left.
  bool Fill(ListChunk& chunk);
  // Where the next Fill starts reading; Restart goes back there.
  std::uint64_t Offset() const { return pending_ ? pendingOffset_ : list_.Position(); }
  void Restart(std::uint64_t offset);

 private:
  ByteReader& list_;
  int marker_;
  std::string line_;
  bool pending_ = false;
  std::uint64_t pendingOffset_ = 0;
};

}  // namespace qv
