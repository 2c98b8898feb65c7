#include "line_tools/remove_unprintables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "line_tools/byte_scan.h"
#include "platform/processors.h"

namespace qv {
namespace {

enum ListingClass : std::uint8_t { kDrop, kKeep, kListingCr, kListingEof };

constexpr std::array<std::uint8_t, 256> MakeListingClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 32; c <= 123; ++c) table[c] = kKeep;
  for (const int c : {10, 125, 129, 132, 142, 148, 153, 154, 174, 175, 225}) table[c] = kKeep;
  table[13] = kListingCr;
  table[26] = kListingEof;
  return table;
}

constexpr std::array<std::uint8_t, 256> kListingClasses = MakeListingClasses();

// The kept bytes of listing mode as two nibble tables for a vector lookup: a byte is kept when
// the entries of its low and its high nibble share a bit. High nibbles with the same set of
// kept low nibbles share one bit.
struct NibbleTables {
  std::array<std::uint8_t, 16> low{};
  std::array<std::uint8_t, 16> high{};
};

constexpr NibbleTables MakeNibbleTables() {
  NibbleTables tables;
  std::array<unsigned, 16> lowSets{};
  for (int c = 0; c < 256; ++c) {
    if (kListingClasses[c] != kDrop) lowSets[c >> 4] |= 1u << (c & 15);
  }
  int bits = 0;
  for (int h = 0; h < 16; ++h) {
    if (lowSets[h] == 0) continue;
    for (int earlier = 0; earlier < h && tables.high[h] == 0; ++earlier) {
      if (lowSets[earlier] == lowSets[h]) tables.high[h] = tables.high[earlier];
    }
    if (tables.high[h] != 0) continue;
    tables.high[h] = static_cast<std::uint8_t>(1 << bits++);
    for (int l = 0; l < 16; ++l) {
      if ((lowSets[h] >> l) & 1) tables.low[l] |= tables.high[h];
    }
  }
  return bits <= 8 ? tables : NibbleTables{};
}

constexpr NibbleTables kNibbleTables = MakeNibbleTables();

// The copy of a group of 8 bytes, by the gap carried into it (0 to 4) and the mask of its kept
// bytes: a byte shuffle of the 8 bytes and two marker characters (lanes 8 and 9) and the length
// of the result, in which EOF signs still stand for themselves.
struct GroupTables {
  static constexpr std::uint8_t kBlankLane = 8;
  static constexpr std::uint8_t kUnderscoreLane = 9;
  alignas(16) std::array<std::array<std::uint8_t, 16>, 5 * 256> shuffle{};
  std::array<std::uint8_t, 5 * 256> length{};
  std::array<std::uint8_t, 256> gapAfter{};  // the gap carried out of a group, by its mask
};

constexpr GroupTables MakeGroupTables() {
  GroupTables tables;
  constexpr std::uint8_t kB = GroupTables::kBlankLane;
  constexpr std::uint8_t kU = GroupTables::kUnderscoreLane;
  constexpr std::uint8_t kMarkerLanes[5][3] = {{}, {kB}, {kB}, {kU, kU, kU}, {kB, kU, kB}};
  constexpr int kMarkerLength[5] = {0, 1, 1, 3, 3};
  for (int gapIn = 0; gapIn <= 4; ++gapIn) {
    for (int mask = 0; mask < 256; ++mask) {
      std::array<std::uint8_t, 16>& lanes = tables.shuffle[gapIn * 256 + mask];
      lanes.fill(0x80);
      int gap = gapIn;
      int k = 0;
      for (int j = 0; j < 8; ++j) {
        if (((mask >> j) & 1) == 0) {
          gap = std::min(gap + 1, 4);
          continue;
        }
        for (int m = 0; m < kMarkerLength[gap]; ++m) lanes[k++] = kMarkerLanes[gap][m];
        lanes[k++] = static_cast<std::uint8_t>(j);
        gap = 0;
      }
      tables.length[gapIn * 256 + mask] = static_cast<std::uint8_t>(k);
      if (gapIn == 4) tables.gapAfter[mask] = static_cast<std::uint8_t>(gap);
    }
  }
  return tables;
}

constexpr GroupTables kGroupTables = MakeGroupTables();

// The listing-mode copy, built in a buffer of its own. Blocks of 16 bytes that are all kept
// text, or all dropped, are handled at once; the other bytes one by one, or by the vector code
// where the processor has it.
class ListingWriter {
 public:
  ListingWriter(ByteWriter& copy, bool wideVectors)
      : copy_(copy), out_(kFlushAt + kSlack), wide_(wideVectors && HasWideVectors()) {}

  void Add(const char* bytes, std::size_t n) {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (wide_) i = AddWide(bytes, n);
#endif
    AddPlain(bytes + i, n - i);
  }

  // The pending gap and the closing CR LF.
  void Finish() {
    WriteMarker();
    Put('\r');
    Put('\n');
    if (used_ >= kFlushAt) Flush();
    FlushRest();
  }

  std::int64_t Lines() const { return lines_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  static constexpr std::size_t kSlack = 256;  // a vector of 32 bytes gives at most 92
  // The markers by gap length (0 to 4), stored as 4 bytes of which their length counts.
  static constexpr char kMarkers[5][4] = {{0}, {' '}, {' '}, {'_', '_', '_'}, {' ', '_', ' '}};
  static constexpr std::size_t kMarkerLength[5] = {0, 1, 1, 3, 3};

#if defined(__x86_64__)
  // 32 bytes at a time, classified through the nibble tables: all kept or all dropped at once,
  // else by groups of 8 through the group tables.
  // Returns the bytes handled, a multiple of 32.
  __attribute__((target("avx2,popcnt"))) std::size_t AddWide(const char* bytes, std::size_t n) {
    const __m256i lowTable = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleTables.low.data())));
    const __m256i highTable = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleTables.high.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i eofSign = _mm256_set1_epi8(26);
    const __m256i carriageReturn = _mm256_set1_epi8(13);
    // Kept in locals: the stores through char pointers would make the members round trips.
    char* const base = out_.data();
    char* out = base + used_;
    std::size_t gap = static_cast<std::size_t>(gap_);
    std::int64_t lines = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      if (out - base >= static_cast<std::ptrdiff_t>(kFlushAt)) {
        used_ = static_cast<std::size_t>(out - base);
        Flush();
        out = base + used_;
      }
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      const __m256i low = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble));
      const __m256i high =
          _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
      const __m256i dropped =
          _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
      const auto kept = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(dropped));
      const auto eof =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, eofSign)));
      lines += __builtin_popcount(
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, carriageReturn))));
      if (kept == ~0u && eof == 0) {
        std::memcpy(out, kMarkers[gap], 4);
        out += kMarkerLength[gap];
        gap = 0;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
        out += 32;
      } else if (kept == 0) {
        gap = 4;
      } else {
        out = AddGroups(bytes + i, kept, eof, out, gap);
      }
    }
    used_ = static_cast<std::size_t>(out - base);
    gap_ = static_cast<int>(gap);
    lines_ += lines;
    return i;
  }

  // The EOF signs among the length bytes at out, copied as they stood, become CR LF; returns the
  // end of the result.
  static char* ExpandEofSigns(char* out, std::size_t length) {
    char copy[16];
    std::memcpy(copy, out, sizeof copy);
    for (std::size_t k = 0; k < length; ++k) {
      const bool eof = copy[k] == 26;
      out[0] = eof ? '\r' : copy[k];
      out[1] = '\n';
      out += eof ? 2 : 1;
    }
    return out;
  }

  // The 4 groups of 8 bytes of a mixed vector with their masks of kept bytes and EOF signs,
  // written at out after the gap carried in; returns the end of the copy and updates gap.
  __attribute__((target("avx2,popcnt"))) static char* AddGroups(const char* bytes,
                                                                std::uint32_t kept,
                                                                std::uint32_t eof, char* out,
                                                                std::size_t& gap) {
    const __m128i markers = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, ' ', '_', 0, 0, 0, 0, 0, 0);
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
      const std::size_t mask = (kept >> (8 * g)) & 0xFF;
      const std::size_t entry = gap * 256 + mask;
      const __m128i group =
          _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * g)), markers);
      const __m128i lanes =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupTables.shuffle[entry].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, lanes));
      const std::size_t length = kGroupTables.length[entry];
      out = ((eof >> (8 * g)) & 0xFF) != 0 ? ExpandEofSigns(out, length) : out + length;
      gap = kGroupTables.gapAfter[mask];
    }
    return out;
  }
#endif

  void AddPlain(const char* bytes, std::size_t n) {
    using Vector = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    while (i < n) {
      if (used_ >= kFlushAt) Flush();
      if (i + 16 <= n) {
        Vector v;
        std::memcpy(&v, bytes + i, 16);
        if (None(((v < 32) | (v > 123)) & (v != 10) & (v != 13))) {
          const std::size_t rest = n - i - 16;
          const std::size_t run = 16 + FindOutside(bytes + i + 16, rest, rest, 32, 123, 10, 13);
          AddRun(bytes + i, run);
          i += run;
          continue;
        }
        const auto first = static_cast<std::uint8_t>(bytes[i]);
        const bool sameDropped = None(v != first) && kListingClasses[first] == kDrop;
        if (sameDropped || None((v >= 32) | (v == 10) | (v == 13) | (v == 26))) {
          gap_ = 4;
          i += 16;
          continue;
        }
        AddMixedBlock(bytes + i);
        i += 16;
        continue;
      }
      AddByte(bytes[i++]);
    }
  }

  template <typename Vector>
  static bool None(Vector lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, 16);
    return (halves[0] | halves[1]) == 0;
  }

  void Put(char c) { out_[used_++] = c; }

  // 16 bytes of kept and dropped ones mixed, as random data has them: the kept ones are visited
  // through a bit mask, each written after the marker of the gap before it, without branches
  // that depend on the data.
  void AddMixedBlock(const char* bytes) {
    unsigned kept = 0;
    for (unsigned j = 0; j < 16; ++j) {
      kept |= unsigned{kListingClasses[static_cast<std::uint8_t>(bytes[j])] != kDrop} << j;
    }
    char* out = out_.data() + used_;
    int previous = -1 - gap_;  // a gap carried in counts as dropped bytes before the block
    for (; kept != 0; kept &= kept - 1) {
      const int at = __builtin_ctz(kept);
      const auto gap = static_cast<std::size_t>(std::min(at - previous - 1, 4));
      std::memcpy(out, kMarkers[gap], 4);
      out += kMarkerLength[gap];
      const auto c = static_cast<std::uint8_t>(bytes[at]);
      // An EOF sign becomes CR LF; any other kept byte stands for itself.
      out[0] = c == 26 ? '\r' : static_cast<char>(c);
      out[1] = '\n';
      out += c == 26 ? 2 : 1;
      lines_ += c == 13;
      previous = at;
    }
    gap_ = std::min(15 - previous, 4);
    used_ = static_cast<std::size_t>(out - out_.data());
  }

  // A gap of 1 or 2 dropped bytes shows as a blank, of 3 as "___", of more as " _ ".
  void WriteMarker() {
    if (gap_ == 1 || gap_ == 2) Put(' ');
    if (gap_ == 3) {
      Put('_');
      Put('_');
      Put('_');
    }
    if (gap_ == 4) {
      Put(' ');
      Put('_');
      Put(' ');
    }
    gap_ = 0;
  }

  void AddRun(const char* bytes, std::size_t n) {
    WriteMarker();
    lines_ += static_cast<std::int64_t>(CountByte(bytes, n, '\r'));
    while (n > 0) {
      const std::size_t take = std::min(n, kFlushAt - std::min(used_, kFlushAt));
      std::memcpy(out_.data() + used_, bytes, take);
      used_ += take;
      bytes += take;
      n -= take;
      if (used_ >= kFlushAt) Flush();
    }
  }

  void AddByte(char c) {
    const std::uint8_t kind = kListingClasses[static_cast<std::uint8_t>(c)];
    if (kind == kDrop) {
      if (gap_ < 4) ++gap_;
      return;
    }
    WriteMarker();
    if (kind == kListingEof) {
      Put('\r');
      Put('\n');
      return;
    }
    Put(c);
    lines_ += kind == kListingCr;
  }

  // Writes a full block, so that the copy is written in blocks at block offsets (writes that
  // end inside a page of the file cost the file system more); what was beyond it moves up.
  void Flush() {
    copy_.Write(std::string_view(out_.data(), kFlushAt));
    std::memmove(out_.data(), out_.data() + kFlushAt, used_ - kFlushAt);
    used_ -= kFlushAt;
  }

  void FlushRest() {
    copy_.Write(std::string_view(out_.data(), used_));
    used_ = 0;
  }

  ByteWriter& copy_;
  std::vector<char> out_;
  std::size_t used_ = 0;
  bool wide_;
  int gap_ = 0;
  std::int64_t lines_ = 1;
};

std::int64_t RunListingMode(const RemoveUnprintablesOptions& options, ByteReader& source,
                            ByteWriter& copy, const LineProgress& progress) {
  ListingWriter listing(copy, options.wideVectors);
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  const auto buffer = std::make_unique<char[]>(chunk);
  while (const std::size_t n = source.Read(buffer.get(), chunk)) {
    const std::int64_t before = listing.Lines();
    listing.Add(buffer.get(), n);
    // The counter is reported once a buffer, which is also where Esc is seen.
    if (progress && listing.Lines() != before) progress(listing.Lines());
  }
  listing.Finish();
  return listing.Lines();
}

// What word mode makes of a byte.
enum class WordClass { kKeep, kBlank, kDrop, kEofToCrLf };

WordClass ClassifyForWords(const RemoveUnprintablesOptions& o, std::uint8_t c) {
  if (c == 26) {
    if (o.removeEof) return WordClass::kDrop;
    return o.eofToCrLf ? WordClass::kEofToCrLf : WordClass::kKeep;
  }
  if (c == 10 || c == 13) return o.retainCrLf ? WordClass::kKeep : WordClass::kDrop;
  if (c == 32) return WordClass::kBlank;
  if (c == 40 || c == 41 || c == 45) return WordClass::kKeep;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    return WordClass::kKeep;
  }
  const bool sign =
      (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || c == 123 || c == 125;
  if (sign) return o.allowSigns ? WordClass::kKeep : WordClass::kDrop;
  if ((c >= 128 && c <= 168) || c == 225) {
    return o.allowSpecial ? WordClass::kKeep : WordClass::kDrop;
  }
  return WordClass::kDrop;
}

// Assembles the words of word mode. The separator is only ever blanks, so it is kept as a
// count; a word is written as soon as it is long enough, so neither grows in memory. What is
// written collects in a block of its own: most words are a few bytes, too short for a call of
// the writer each.
class WordWriter {
 public:
  // Bytes that Add may read past the end of a view it is told it may read past.
  static constexpr std::size_t kSlack = 16;

  WordWriter(const RemoveUnprintablesOptions& options, ByteWriter& copy)
      : options_(options), copy_(copy), out_(std::make_unique<char[]>(kBlock + kSlack)) {}

  // readPast: kSlack bytes after bytes may be read.
  void Add(std::string_view bytes, bool readPast = false) {
    if (writing_) {
      Emit(bytes, readPast);
      return;
    }
    if (word_.empty() && static_cast<int>(bytes.size()) >= options_.minWordLength) {
      WriteSeparator();
      Emit(bytes, readPast);
      writing_ = true;
      return;
    }
    word_.append(bytes);
    if (static_cast<int>(word_.size()) >= options_.minWordLength) {
      WriteSeparator();
      Emit(word_, false);
      word_.clear();
      writing_ = true;
    }
  }

  // Ends the current word; ending is the blanks (0 or 1) that ended it.
  void End(int ending) {
    if (writing_) {
      writing_ = false;
      separator_ = ending;
    } else if (!word_.empty()) {
      word_.clear();
      separator_ = ending;
    } else {
      separator_ += ending;
    }
  }

  void Finish() {
    if (writing_) Emit("\r\n", false);
    Drain();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  void Emit(std::string_view bytes, bool readPast) {
    if (kBlock - used_ < bytes.size()) {
      Drain();
      if (bytes.size() > kBlock) {
        copy_.Write(bytes);
        return;
      }
    }
    char* const at = out_.get() + used_;
    if (readPast) {
      // Whole pieces of kSlack bytes: the block has kSlack bytes to spare after its end.
      for (std::size_t i = 0; i < bytes.size(); i += kSlack) {
        std::memcpy(at + i, bytes.data() + i, kSlack);
      }
    } else {
      std::memcpy(at, bytes.data(), bytes.size());
    }
    used_ += bytes.size();
  }

  void Drain() {
    copy_.Write(std::string_view(out_.get(), used_));
    used_ = 0;
  }

  void WriteSeparator() {
    if (options_.oneSpaceOnly || separator_ == 0) separator_ = 1;
    for (std::int64_t i = 0; i < separator_; ++i) {
      if (used_ == kBlock) Drain();
      out_[used_++] = ' ';
    }
  }

  const RemoveUnprintablesOptions& options_;
  ByteWriter& copy_;
  std::string word_;
  bool writing_ = false;
  std::int64_t separator_ = 0;
  std::unique_ptr<char[]> out_;
  std::size_t used_ = 0;
};

// The byte-at-a-time word mode: the model that the run-wise code below is tested against.
std::int64_t RunWordModeByBytes(const RemoveUnprintablesOptions& options, ByteReader& source,
                                ByteWriter& copy, const LineProgress& progress) {
  std::int64_t lines = 1;
  WordWriter words(options, copy);
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  const auto buffer = std::make_unique<char[]>(chunk);
  while (const std::size_t n = source.Read(buffer.get(), chunk)) {
    const std::int64_t before = lines;
    for (std::size_t i = 0; i < n; ++i) {
      auto c = static_cast<std::uint8_t>(buffer[i]);
      if (options.wordStarConversion) c &= 0x7F;
      switch (ClassifyForWords(options, c)) {
        case WordClass::kKeep: {
          const char kept = static_cast<char>(c);
          words.Add(std::string_view(&kept, 1));
          break;
        }
        case WordClass::kEofToCrLf:
          words.Add("\r\n");
          break;
        case WordClass::kBlank:
          words.End(1);
          break;
        case WordClass::kDrop:
          words.End(0);
          break;
      }
      lines += c == 10;
    }
    if (progress && lines != before) progress(lines);
  }
  words.Finish();
  return lines;
}

#if defined(__x86_64__)
// The left-packing of a group of 8 bytes by the mask of the ones it keeps: a byte shuffle.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakePackTables() {
  std::array<std::array<std::uint8_t, 8>, 256> tables{};
  for (int mask = 0; mask < 256; ++mask) {
    tables[mask].fill(0x80);
    int k = 0;
    for (int j = 0; j < 8; ++j) {
      if ((mask >> j) & 1) tables[mask][k++] = static_cast<std::uint8_t>(j);
    }
  }
  return tables;
}

alignas(16) constexpr std::array<std::array<std::uint8_t, 8>, 256> kPackTables = MakePackTables();

// Word mode with one blank between words and no byte that grows, 64 bytes at a time without
// branches that depend on the data. A block's kept bytes form a bit mask; the runs of at least
// the minimal length are found by shifts of it (the next block's mask gives the runs that go on
// across the boundary), and the whole runs they start by one addition, whose carry crosses each
// run. The blank before a word stands in the place of the removed byte before it, so the copy
// of a block is the left-packing of its bytes by one mask. A block is therefore handled once
// the next one has been read: the last 64 to 127 bytes of a buffer wait for the next.
class WordBlockWriter {
 public:
  WordBlockWriter(const std::array<bool, 256>& kept, int minWordLength, ByteWriter& copy)
      : copy_(copy), out_(kFlushAt + kSlack), minWordLength_(minWordLength) {
    for (int c = 0; c < 256; ++c) {
      if (kept[c])
        (c < 128 ? low_ : high_)[c & 15] |= static_cast<std::uint8_t>(1 << ((c >> 4) & 7));
    }
  }

  // Handles the whole blocks of bytes that have a whole block after them, or with last every
  // block (the bytes past n count as removed). Returns the bytes handled; bytes has 128 bytes
  // to spare after n, which may be read, and its handled bytes may be changed.
  __attribute__((target("avx2,popcnt,bmi"))) std::size_t Add(char* bytes, std::size_t n,
                                                             bool last) {
    const __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low_.data())));
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_.data())));
    const __m256i bits =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    std::size_t at = 0;
    std::uint64_t kept = n == 0 ? 0 : KeptMask(bytes, n, low, high, bits);
    while (last ? at < n : at + 128 <= n) {
      const std::uint64_t next =
          at + 64 < n ? KeptMask(bytes + at + 64, n - at - 64, low, high, bits) : 0;
      AddBlock(bytes + at, kept, next, std::min<std::size_t>(n - at, 64));
      kept = next;
      at += 64;
    }
    return std::min(at, n);
  }

  void Finish() {
    if (writing_) {
      out_[used_++] = '\r';
      out_[used_++] = '\n';
    }
    if (used_ >= kFlushAt) Flush();
    copy_.Write(std::string_view(out_.data(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  static constexpr std::size_t kSlack = 128;  // a block gives at most 65 bytes

  // The kept bytes among the first 64 (or n, if fewer) at bytes.
  __attribute__((target("avx2"))) static std::uint64_t KeptMask(const char* bytes, std::size_t n,
                                                                __m256i low, __m256i high,
                                                                __m256i bits) {
    const std::uint64_t lower = KeptMask32(bytes, low, high, bits);
    const std::uint64_t upper = KeptMask32(bytes + 32, low, high, bits);
    const std::uint64_t mask = lower | upper << 32;
    return n >= 64 ? mask : mask & ((std::uint64_t{1} << n) - 1);
  }

  // A byte is kept when the table of its bit 7 has, at its low nibble, the bit of its other
  // three high bits.
  __attribute__((target("avx2"))) static std::uint32_t KeptMask32(const char* bytes, __m256i low,
                                                                  __m256i high, __m256i bits) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i lowNibbles = _mm256_and_si256(v, nibble);
    const __m256i rows = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lowNibbles),
                                            _mm256_shuffle_epi8(high, lowNibbles), v);
    const __m256i bit =
        _mm256_shuffle_epi8(bits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    const __m256i missing = _mm256_cmpeq_epi8(_mm256_and_si256(rows, bit), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(missing));
  }

  __attribute__((target("avx2"))) static std::uint64_t BlankMask(const char* bytes) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const auto lower = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), blank)));
    const auto upper = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32)), blank)));
    return std::uint64_t{lower} | std::uint64_t{upper} << 32;
  }

  // One block of valid bytes (64 but for the last) with the masks of its kept bytes and of the
  // next block's.
  __attribute__((target("avx2,popcnt,bmi"))) void AddBlock(char* bytes, std::uint64_t kept,
                                                           std::uint64_t next, std::size_t valid) {
    if (used_ >= kFlushAt) Flush();
    // The places where a run of the minimal length starts.
    std::uint64_t long_ = kept;
    for (int k = 1; k < minWordLength_; ++k) long_ &= kept >> k | next << (64 - k);
    const std::uint64_t starts = kept & ~(kept << 1 | keptBefore_);
    const std::uint64_t wordStarts = starts & long_;
    // A word that goes on from the block before is marked at its first byte here too.
    const std::uint64_t marks = wordStarts | (writing_ & kept & 1);
    const std::uint64_t words = ((kept + marks) ^ kept) & kept;
    const std::uint64_t blanks = wordStarts >> 1;
    char* out = out_.data() + used_;
    if (wordStarts & 1) *out++ = ' ';
    if (blanks != 0) {
      for (std::uint64_t wrong = blanks & ~BlankMask(bytes); wrong != 0; wrong &= wrong - 1) {
        bytes[__builtin_ctzll(wrong)] = ' ';
      }
    }
    const std::uint64_t copied = words | blanks;
    if (copied == ~std::uint64_t{0}) {
      std::memcpy(out, bytes, 64);
      out += 64;
    } else if (copied != 0) {
#pragma GCC unroll 8
      for (int g = 0; g < 8; ++g) {
        const std::size_t mask = (copied >> (8 * g)) & 0xFF;
        const __m128i group = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * g));
        const __m128i lanes =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackTables[mask].data()));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, lanes));
        out += __builtin_popcount(static_cast<unsigned>(mask));
      }
    }
    used_ = static_cast<std::size_t>(out - out_.data());
    keptBefore_ = (kept >> (valid - 1)) & 1;
    writing_ = (words >> (valid - 1)) & 1;
  }

  // Writes a full block, so that the copy is written in blocks at block offsets; what was
  // beyond it moves up.
  void Flush() {
    copy_.Write(std::string_view(out_.data(), kFlushAt));
    std::memmove(out_.data(), out_.data() + kFlushAt, used_ - kFlushAt);
    used_ -= kFlushAt;
  }

  ByteWriter& copy_;
  std::vector<char> out_;
  std::size_t used_ = 0;
  int minWordLength_;
  alignas(16) std::array<std::uint8_t, 16> low_{};
  alignas(16) std::array<std::uint8_t, 16> high_{};
  std::uint64_t keptBefore_ = 0;  // the last byte of the block before was kept
  std::uint64_t writing_ = 0;     // ... and in a word being written
};

// Word mode by blocks; the bytes of a buffer that wait for the next are moved before it.
std::int64_t RunWordModeByBlocks(const RemoveUnprintablesOptions& options,
                                 const std::array<bool, 256>& kept, ByteReader& source,
                                 ByteWriter& copy, const LineProgress& progress) {
  constexpr std::size_t kWaiting = 128;  // more than the bytes that wait
  WordBlockWriter words(kept, options.minWordLength, copy);
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  const auto buffer = std::make_unique<char[]>(kWaiting + std::max(chunk, kWaiting) + kWaiting);
  char* const fresh = buffer.get() + kWaiting;
  std::size_t waiting = 0;
  std::int64_t lines = 1;
  while (const std::size_t n = source.Read(fresh, chunk)) {
    if (options.wordStarConversion) {
      for (std::size_t i = 0; i < n; ++i) fresh[i] = static_cast<char>(fresh[i] & 0x7F);
    }
    const auto lfs = static_cast<std::int64_t>(CountByte(fresh, n, '\n'));
    char* const start = fresh - waiting;
    const std::size_t handled = words.Add(start, waiting + n, false);
    waiting += n - handled;
    std::memmove(fresh - waiting, start + handled, waiting);
    lines += lfs;
    if (progress && lfs != 0) progress(lines);
  }
  words.Add(fresh - waiting, waiting, true);
  words.Finish();
  return lines;
}
#endif

// Word mode a run of kept bytes at a time: adding a run to the word writer is the same as
// adding its bytes one by one, and a table lookup classifies a byte without the tests. With one
// blank between words and no EOF sign that grows, by blocks where the processor has the vectors.
std::int64_t RunWordModeByRuns(const RemoveUnprintablesOptions& options, ByteReader& source,
                               ByteWriter& copy, const LineProgress& progress) {
  std::array<WordClass, 256> classes{};
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c) {
    classes[c] = ClassifyForWords(options, static_cast<std::uint8_t>(c));
    kept[c] = classes[c] == WordClass::kKeep;
  }
#if defined(__x86_64__)
  const bool growing = !options.removeEof && options.eofToCrLf;
  if (options.wideVectors && HasWideVectors() && options.oneSpaceOnly && !growing) {
    return RunWordModeByBlocks(options, kept, source, copy, progress);
  }
#endif
  std::int64_t lines = 1;
  WordWriter words(options, copy);
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  const auto buffer = std::make_unique<char[]>(chunk + WordWriter::kSlack);
  while (const std::size_t n = source.Read(buffer.get(), chunk)) {
    char* const bytes = buffer.get();
    if (options.wordStarConversion) {
      for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(bytes[i] & 0x7F);
    }
    const auto* const codes = reinterpret_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < n;) {
      const WordClass kind = classes[codes[i]];
      if (kind == WordClass::kKeep) {
        std::size_t end = i + 1;
        while (end < n && kept[codes[end]]) ++end;
        words.Add(std::string_view(bytes + i, end - i), true);
        i = end;
        continue;
      }
      if (kind == WordClass::kEofToCrLf) {
        words.Add("\r\n");
      } else {
        words.End(kind == WordClass::kBlank ? 1 : 0);
      }
      ++i;
    }
    const auto lfs = static_cast<std::int64_t>(CountByte(bytes, n, '\n'));
    lines += lfs;
    if (progress && lfs != 0) progress(lines);
  }
  words.Finish();
  return lines;
}

}  // namespace

std::int64_t RunRemoveUnprintables(const RemoveUnprintablesOptions& options, ByteReader& source,
                                   ByteWriter& copy, const LineProgress& progress) {
  if (options.listingMode) return RunListingMode(options, source, copy, progress);
  if (options.plainWords) return RunWordModeByBytes(options, source, copy, progress);
  return RunWordModeByRuns(options, source, copy, progress);
}

}  // namespace qv
