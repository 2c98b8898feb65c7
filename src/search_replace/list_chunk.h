// The pieces of the search-list replacement shared by its indexed and its streaming form: a
// chunk of consecutive list entries with its tries, the reader that fills chunks from the list,
// the line condition, and the walk over one line that applies the first-match rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"
#include "search_replace/list_replace.h"
#include "search_replace/search_trie.h"
#include "search_replace/text_scan.h"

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
  // Builds the tries and the start set; call once after the last Add.
  void Build();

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
  ListHit Hit(std::uint32_t k, bool shared) const;

  // Whether a direct match may begin with raw byte b.
  bool MayStart(std::uint8_t b) const { return direct_.HasEmpty() || starts_.Has(b); }
  // The first index in [from, n) where a direct match may begin.
  std::size_t NextStart(const char* text, std::size_t from, std::size_t n) const {
    return direct_.HasEmpty() ? from : starts_.Find(text, from, n);
  }

 private:
  struct Stored {
    std::size_t search;  // offsets into arena_
    std::size_t searchLength;
    std::size_t replacement;
    std::size_t replacementLength;
  };
  std::string_view Search(const Stored& s) const {
    return {arena_.data() + s.search, s.searchLength};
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
  ByteSet starts_;  // raw bytes that begin a direct match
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

// The condition a line must contain to be processed.
class LineCondition {
 public:
  explicit LineCondition(const ListReplaceOptions& options);
  bool Holds(std::string_view line) const;

 private:
  std::string text_;  // in upper case unless compared exactly
  bool exact_;
  ByteSet firsts_;
};

// The line with its simulated blanks, in buffer when they are added.
std::string_view PrepareLine(std::string_view line, bool simulate, std::string& buffer);

// One line: at each position not inside an earlier hit, the matcher's first match is replaced;
// the simulated blanks are taken off the ends again. The result lies in out. The matcher offers
// NextStart(work, p) (the first index from p where a direct match may begin) and
// Find(work, p, atSharedBlank, hit).
template <class Matcher>
std::string_view ResolveLine(const Matcher& matcher, std::string_view work, bool simulate,
                             std::string& out) {
  out.clear();
  const std::size_t n = work.size();
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::size_t shared = kNowhere;  // the position right after a hit that ended with a blank
  std::size_t copied = 0;
  std::size_t p = 0;
  while (p < n) {
    if (p != shared) {
      p = matcher.NextStart(work, p);
      if (p >= n) break;
    }
    ListHit hit;
    if (!matcher.Find(work, p, p == shared, hit)) {
      ++p;
      continue;
    }
    out.append(work, copied, p - copied);
    out.append(hit.replacement);
    // An empty search text replaces the byte at p and lets the next position be searched.
    const std::size_t next = p + (hit.length == 0 ? 1 : hit.length);
    shared = hit.keepsBlank ? p + hit.length : kNowhere;
    p = copied = next;
  }
  std::string_view result = work;  // a line without hits is not copied
  if (copied > 0) {
    out.append(work, copied, n - copied);
    result = out;
  }
  if (simulate) {
    if (!result.empty() && result.front() == ' ') result.remove_prefix(1);
    if (!result.empty() && result.back() == ' ') result.remove_suffix(1);
  }
  return result;
}

// The streaming form, for lists too large to index as a whole: first is the chunk already
// loaded, the loader stands at the entries after it.
std::int64_t RunStreamingListReplace(const ListReplaceOptions& options, const ListChunk& first,
                                     ListLoader& loader, LineScanner& lines, ByteWriter& sink,
                                     const LineProgress& progress);

}  // namespace qv
