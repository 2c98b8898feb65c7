#include "code_tools/code_search_replace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "code_tools/byte_count.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

// Chunks of the stream buffers' size bypass them and stay in the caches.
constexpr std::size_t kChunkSize = kCodeReplaceBufferSize;

// Counts the CRs of a chunk read and reports the line number reached, once a chunk: a call for
// every line would cost more than the replacement itself, and no one sees the numbers between.
void CountLines(std::string_view chunk, CodeSearchReplaceResult& result,
                const LineProgress& progress) {
  const std::size_t crs = CountByte(chunk.data(), chunk.size(), '\r');
  if (crs == 0) return;
  result.lines += static_cast<std::int64_t>(crs);
  if (progress) progress(result.lines);
}

// What each byte value becomes: the first pair with its code decides, so a byte is looked up
// once and never replaced again.
class CodeTable {
 public:
  explicit CodeTable(const std::vector<CodePair>& pairs) {
    for (int b = 0; b < 256; ++b) {
      to_[b] = static_cast<char>(b);
      kept_[b] = 1;
    }
    std::array<bool, 256> seen{};
    for (const CodePair& pair : pairs) {
      const auto b = static_cast<std::uint8_t>(pair.search);
      if (seen[b]) continue;
      seen[b] = true;
      to_[b] = static_cast<char>(pair.replacement);
      kept_[b] = pair.replacement == 0 ? 0 : 1;
      hit_[b] = 1;
      deletes_ = deletes_ || pair.replacement == 0;
      codes_.push_back({b, static_cast<std::uint8_t>(pair.replacement)});
    }
  }

  // Maps n bytes of in to out; returns the bytes written and adds the hits.
  std::size_t Map(const unsigned char* in, std::size_t n, char* out, std::int64_t& hits) const {
    if (deletes_) return MapDeleting(in, n, out, hits);
    std::size_t i = 0;
    if (codes_.size() <= kMostVectorCodes) i = MapVectors(in, n, out, hits);
    std::int64_t found = 0;
    for (; i < n; ++i) {
      out[i] = to_[in[i]];
      found += hit_[in[i]];
    }
    hits += found;
    return n;
  }

 private:
  // Up to this many codes, whole vectors compared with each code beat a lookup per byte.
  static constexpr std::size_t kMostVectorCodes = 8;
  struct Code {
    std::uint8_t search;
    std::uint8_t replacement;
  };

  std::size_t MapDeleting(const unsigned char* in, std::size_t n, char* out,
                          std::int64_t& hits) const {
    std::int64_t found = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
      out[j] = to_[in[i]];
      j += kept_[in[i]];
      found += hit_[in[i]];
    }
    hits += found;
    return j;
  }

  // The whole vectors of in; returns how many bytes they held.
  std::size_t MapVectors(const unsigned char* in, std::size_t n, char* out,
                         std::int64_t& hits) const {
    using Vector = std::uint8_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Vector);
    std::size_t i = 0;
    while (n - i >= kLanes) {
      // Byte-wide hit counters over at most 255 vectors, so that none of them overflows.
      const std::size_t vectors = std::min<std::size_t>((n - i) / kLanes, 255);
      Vector counts{};
      for (std::size_t v = 0; v < vectors; ++v, i += kLanes) {
        Vector bytes;
        std::memcpy(&bytes, in + i, kLanes);
        Vector mapped = bytes;
        for (const Code& code : codes_) {
          const Vector equal = reinterpret_cast<Vector>(bytes == code.search);
          mapped = (mapped & ~equal) | (equal & code.replacement);
          counts -= equal;
        }
        std::memcpy(out + i, &mapped, kLanes);
      }
      for (std::size_t lane = 0; lane < kLanes; ++lane) hits += counts[lane];
    }
    return i;
  }

  std::array<char, 256> to_{};
  std::array<std::uint8_t, 256> kept_{};  // 0 when the byte is deleted
  std::array<std::uint8_t, 256> hit_{};
  bool deletes_ = false;
  std::vector<Code> codes_;  // the codes that count, each once
};

CodeSearchReplaceResult ReplaceThroughTable(const std::vector<CodePair>& pairs, ByteReader& source,
                                            ByteWriter& copy, const LineProgress& progress) {
  const CodeTable table(pairs);
  CodeSearchReplaceResult result;
  auto in = std::make_unique_for_overwrite<char[]>(kChunkSize);
  auto out = std::make_unique_for_overwrite<char[]>(kChunkSize);
  while (const std::size_t n = source.Read(in.get(), kChunkSize)) {
    const std::size_t kept =
        table.Map(reinterpret_cast<const unsigned char*>(in.get()), n, out.get(), result.hits);
    copy.Write(std::string_view(out.get(), kept));
    CountLines(std::string_view(in.get(), n), result, progress);
  }
  return result;
}

// Writes R, or with numbering R, the next number and A.
class SequenceWriter {
 public:
  SequenceWriter(const CodeSearchReplaceOptions& options, WriteBehind& copy)
      : o_(options), copy_(copy), number_(options.nextNumber) {}
  void WriteReplacement() {
    copy_.Append(o_.replacement);
    if (!o_.numbering) return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number_++).ptr;
    copy_.Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    copy_.Append(o_.after);
  }

 private:
  const CodeSearchReplaceOptions& o_;
  WriteBehind& copy_;
  std::int64_t number_;
};

// Leftmost occurrences, never overlapping: the same as a window of LEN(S) bytes that writes
// its first byte whenever it is full and differs from S. The last LEN(S) - 1 bytes of what was
// read stay pending, as an occurrence may go on in the next chunk.
CodeSearchReplaceResult ReplaceSequence(const CodeSearchReplaceOptions& options, ByteReader& source,
                                        ByteWriter& copy, const LineProgress& progress) {
  const std::string_view search = options.search;
  CodeSearchReplaceResult result;
  std::string pending;
  auto in = std::make_unique_for_overwrite<char[]>(kChunkSize);
  // On the heap: what the thread writes stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source);
  WriteBehindWith(copy, [&](WriteBehind& out) {
    SequenceWriter writer(options, out);
    while (const std::size_t n = ahead->Read(in.get(), kChunkSize)) {
      const std::string_view chunk(in.get(), n);
      CountLines(chunk, result, progress);
      pending.append(chunk);
      const std::string_view data = pending;
      std::size_t from = 0;
      for (std::size_t at = FindBytes(data, search, 0); at != std::string_view::npos;
           at = FindBytes(data, search, from)) {
        out.Append(data.substr(from, at - from));
        writer.WriteReplacement();
        ++result.hits;
        from = at + search.size();
      }
      const std::size_t undecided = search.size() - 1;
      const std::size_t keepFrom = data.size() - from > undecided ? data.size() - undecided : from;
      out.Append(data.substr(from, keepFrom - from));
      pending.erase(0, keepFrom);
    }
    out.Append(pending);
  });
  return result;
}

}  // namespace

CodeSearchReplaceResult RunCodeSearchReplace(const CodeSearchReplaceOptions& options,
                                             ByteReader& source, ByteWriter& copy,
                                             const LineProgress& progress) {
  // An empty search string would be found everywhere without moving on; it finds nothing.
  if (options.table) return ReplaceThroughTable(options.pairs, source, copy, progress);
  if (options.search.empty()) return ReplaceThroughTable({}, source, copy, progress);
  return ReplaceSequence(options, source, copy, progress);
}

}  // namespace qv
