#include "code_tools/code_search_replace.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

namespace qv {
namespace {

// As large as the stream buffers, so that reads and writes of whole chunks bypass them.
constexpr std::size_t kChunkSize = kDefaultBufferSize;

// Reports the CRs of a chunk read, one line number each.
void CountLines(std::string_view chunk, CodeSearchReplaceResult& result,
                const std::function<void(std::int64_t)>& progress) {
  const char* p = chunk.data();
  const char* end = p + chunk.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))))) {
    ++p;
    ++result.lines;
    if (progress) progress(result.lines);
  }
}

// What each byte value becomes: the first pair with its code decides, so a byte is looked up
// once and never replaced again.
struct CodeTable {
  std::array<char, 256> to{};
  std::array<std::uint8_t, 256> kept{};  // 0 when the byte is deleted
  std::array<std::uint8_t, 256> hit{};
  bool deletes = false;

  explicit CodeTable(const std::vector<CodePair>& pairs) {
    for (int b = 0; b < 256; ++b) {
      to[b] = static_cast<char>(b);
      kept[b] = 1;
    }
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
      const auto b = static_cast<std::uint8_t>(it->search);
      to[b] = static_cast<char>(it->replacement);
      kept[b] = it->replacement == 0 ? 0 : 1;
      hit[b] = 1;
    }
    for (const std::uint8_t k : kept) deletes = deletes || k == 0;
  }

  // Maps n bytes of in to out; returns the bytes written and adds the hits.
  std::size_t Map(const unsigned char* in, std::size_t n, char* out, std::int64_t& hits) const {
    std::int64_t found = 0;
    std::size_t j = 0;
    if (deletes) {
      for (std::size_t i = 0; i < n; ++i) {
        out[j] = to[in[i]];
        j += kept[in[i]];
        found += hit[in[i]];
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = to[in[i]];
        found += hit[in[i]];
      }
      j = n;
    }
    hits += found;
    return j;
  }
};

CodeSearchReplaceResult ReplaceThroughTable(const std::vector<CodePair>& pairs, ByteReader& source,
                                            ByteWriter& copy,
                                            const std::function<void(std::int64_t)>& progress) {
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
  SequenceWriter(const CodeSearchReplaceOptions& options, ByteWriter& copy)
      : o_(options), copy_(copy), number_(options.nextNumber) {}
  void WriteReplacement() {
    copy_.Write(o_.replacement);
    if (!o_.numbering) return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number_++).ptr;
    copy_.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    copy_.Write(o_.after);
  }

 private:
  const CodeSearchReplaceOptions& o_;
  ByteWriter& copy_;
  std::int64_t number_;
};

// Leftmost occurrences, never overlapping: the same as a window of LEN(S) bytes that writes
// its first byte whenever it is full and differs from S. The last LEN(S) - 1 bytes of what was
// read stay pending, as an occurrence may go on in the next chunk.
CodeSearchReplaceResult ReplaceSequence(const CodeSearchReplaceOptions& options, ByteReader& source,
                                        ByteWriter& copy,
                                        const std::function<void(std::int64_t)>& progress) {
  const std::string_view search = options.search;
  SequenceWriter writer(options, copy);
  CodeSearchReplaceResult result;
  std::string pending;
  auto in = std::make_unique_for_overwrite<char[]>(kChunkSize);
  while (const std::size_t n = source.Read(in.get(), kChunkSize)) {
    const std::string_view chunk(in.get(), n);
    CountLines(chunk, result, progress);
    pending.append(chunk);
    const std::string_view data = pending;
    std::size_t from = 0;
    for (std::size_t at = data.find(search); at != std::string_view::npos;
         at = data.find(search, from)) {
      copy.Write(data.substr(from, at - from));
      writer.WriteReplacement();
      ++result.hits;
      from = at + search.size();
    }
    const std::size_t undecided = search.size() - 1;
    const std::size_t keepFrom = data.size() - from > undecided ? data.size() - undecided : from;
    copy.Write(data.substr(from, keepFrom - from));
    pending.erase(0, keepFrom);
  }
  copy.Write(pending);
  return result;
}

}  // namespace

CodeSearchReplaceResult RunCodeSearchReplace(const CodeSearchReplaceOptions& options,
                                             ByteReader& source, ByteWriter& copy,
                                             const std::function<void(std::int64_t)>& progress) {
  // An empty search string would be found everywhere without moving on; it finds nothing.
  if (options.table) return ReplaceThroughTable(options.pairs, source, copy, progress);
  if (options.search.empty()) return ReplaceThroughTable({}, source, copy, progress);
  return ReplaceSequence(options, source, copy, progress);
}

}  // namespace qv
