// The pieces of the search-list replacement shared by its indexed and its streaming form: a
// chunk of consecutive list entries with its tries, the reader that fills chunks from the list,
// the line condition, and the walk over one line that applies the first-match rule.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // The positions where a direct match may begin.
  const StartFilter& Starts() const { return starts_; }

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

// The copy's lines gathered in a buffer that always holds whole lines, handed to the writer
// between lines. Pieces are copied 16 bytes at a time, so a short piece costs no library call:
// the buffer keeps room past what is used, and every piece must be followed by kOverrun
// readable bytes (text lines have the scanner's slack, stored texts are padded).
class ListOutput {
 public:
  static constexpr std::size_t kOverrun = 16;

  explicit ListOutput(ByteWriter& sink, std::size_t flushAt = kDefaultBufferSize)
      : sink_(sink), flushAt_(flushAt), buffer_(flushAt + kOverrun + 64) {}

  void BeginLine() { lineStart_ = used_; }
  // Inline, as it runs twice for every hit; growing is the rare case.
  [[gnu::always_inline]] void Append(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (buffer_.size() - used_ < n + kOverrun + 2) Grow(n);
    char* to = buffer_.data() + used_;
    for (std::size_t i = 0; i < n; i += kOverrun) std::memcpy(to + i, bytes.data() + i, kOverrun);
    used_ += n;
  }
  // Ends the line with CR LF; stripped, one blank at its end and one at its start are dropped
  // where there is one.
  void EndLine(bool stripEnd, bool stripStart) {
    if (stripEnd && used_ > lineStart_ && buffer_[used_ - 1] == ' ') --used_;
    if (stripStart && used_ > lineStart_ && buffer_[lineStart_] == ' ') {
      std::memmove(&buffer_[lineStart_], &buffer_[lineStart_ + 1], used_ - lineStart_ - 1);
      --used_;
    }
    if (buffer_.size() - used_ < 2) Grow(2);
    buffer_[used_] = '\r';
    buffer_[used_ + 1] = '\n';
    used_ += 2;
    if (used_ >= flushAt_) Flush();
  }
  void Flush() {
    sink_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) {
    buffer_.resize(std::max(2 * buffer_.size(), used_ + n + 2 * kOverrun));
  }

  ByteWriter& sink_;
  std::size_t flushAt_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t lineStart_ = 0;
};

// One line: at each position not inside an earlier hit the matcher's first match is replaced.
// The matcher offers NextStart(work, p) (the first index from p where a direct match may begin)
// and Find(work, p, atSharedBlank, hit). With simulated blanks (strip) work begins with the
// added blank, which is dropped from the copy unless a hit at the start replaces it.
template <class Matcher>
void ResolveLine(Matcher& matcher, std::string_view work, bool strip, ListOutput& out) {
  const std::size_t n = work.size();
  constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::size_t shared = kNowhere;  // the position right after a hit that ended with a blank
  std::size_t copied = 0;
  std::size_t p = 0;
  bool startDropped = false;
  out.BeginLine();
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
    if (strip && copied == 0 && p > 0) {
      copied = 1;
      startDropped = true;
    }
    out.Append(work.substr(copied, p - copied));
    out.Append(hit.replacement);
    // An empty search text replaces the byte at p and lets the next position be searched.
    const std::size_t next = p + (hit.length == 0 ? 1 : hit.length);
    shared = hit.keepsBlank ? p + hit.length : kNowhere;
    p = copied = next;
  }
  if (strip && copied == 0 && n > 0) {
    copied = 1;
    startDropped = true;
  }
  out.Append(work.substr(copied));
  out.EndLine(strip, strip && !startDropped);
}

// The streaming form, for lists too large to index as a whole: first is the chunk already
// loaded, the loader stands at the entries after it.
std::int64_t RunStreamingListReplace(const ListReplaceOptions& options, const ListChunk& first,
                                     ListLoader& loader, LineScanner& lines, ListOutput& output,
                                     const LineProgress& progress);

}  // namespace qv
