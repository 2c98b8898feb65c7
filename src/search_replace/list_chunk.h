// The pieces of the search-list replacement shared by its indexed and its streaming form: a
// chunk of consecutive list entries with its tries, the reader that fills chunks from the list,
// the line condition, and the walk over one line that applies the first-match rule.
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

  // Whether a direct match may begin at text[0, n).
  bool MayStart(const std::uint8_t* text, std::size_t n) const {
    if (hasEmpty_ || shortStart_[text[0]]) return true;
    if (n < 2) return false;
    const unsigned pair = text[0] << 8 | text[1];
    return (startPairs_[pair >> 6] >> (pair & 63)) & 1;
  }
  // The first index in [from, n) where a direct match may begin, judged by two bytes.
  std::size_t NextStart(const char* text, std::size_t from, std::size_t n) const {
    if (hasEmpty_) return from;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::size_t p = from;
    for (; p + 1 < n; ++p) {
      const unsigned pair = bytes[p] << 8 | bytes[p + 1];
      if ((startPairs_[pair >> 6] >> (pair & 63)) & 1) return p;
    }
    return p < n && shortStart_[bytes[p]] ? p : n;
  }

 private:
  struct Stored {
    std::size_t search;  // offsets into arena_
    std::size_t searchLength;
    std::size_t replacement;
    std::size_t replacementLength;
    bool keepsBlank;  // simulated blanks, and search text and replacement end with one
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
  // Raw two-byte starts of direct matches (a bit per pair, set for every pair after a byte of
  // shortStart_), and raw bytes where a search text of at most one byte matches.
  std::array<std::uint64_t, (1 << 16) / 64> startPairs_{};
  std::array<bool, 256> shortStart_{};
  bool hasEmpty_ = false;
  std::optional<PatternFilter> filter_;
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

// The line with its simulated blanks, in buffer when they are added; like a scanned line, it is
// followed by LineScanner::kSlack readable bytes.
std::string_view PrepareLine(std::string_view line, bool simulate, std::vector<char>& buffer);

// The output of one line, appended straight to the buffer. With simulated blanks the line's
// first byte is dropped when it is a blank, and so is then its last one.
class LineOutput {
 public:
  LineOutput(OutputBuffer& out, bool strip) : out_(out), strip_(strip) {}

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (strip_) {
      if (atStart_) {
        atStart_ = false;
        if (bytes.front() == ' ') bytes.remove_prefix(1);
        if (bytes.empty()) return;
      }
      if (heldBlank_) out_.Put(' ');
      heldBlank_ = bytes.back() == ' ';
      if (heldBlank_) bytes.remove_suffix(1);
    }
    out_.Append(bytes);
  }
  // CR LF; a blank held back at the end is dropped.
  void End() { out_.Append("\r\n"); }

 private:
  OutputBuffer& out_;
  bool strip_;
  bool atStart_ = true;
  bool heldBlank_ = false;
};

// One line: at each position not inside an earlier hit the matcher's first match is replaced.
// The matcher offers NextStart(work, p) (the first index from p where a direct match may begin)
// and Find(work, p, atSharedBlank, hit).
template <class Matcher>
void ResolveLine(Matcher& matcher, std::string_view work, LineOutput& out) {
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
    out.Append(work.substr(copied, p - copied));
    out.Append(hit.replacement);
    // An empty search text replaces the byte at p and lets the next position be searched.
    const std::size_t next = p + (hit.length == 0 ? 1 : hit.length);
    shared = hit.keepsBlank ? p + hit.length : kNowhere;
    p = copied = next;
  }
  out.Append(work.substr(copied));
  out.End();
}

// The streaming form, for lists too large to index as a whole: first is the chunk already
// loaded, the loader stands at the entries after it.
std::int64_t RunStreamingListReplace(const ListReplaceOptions& options, const ListChunk& first,
                                     ListLoader& loader, LineScanner& lines, ByteWriter& sink,
                                     const LineProgress& progress);

}  // namespace qv
