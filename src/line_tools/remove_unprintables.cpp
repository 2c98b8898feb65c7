#include "line_tools/remove_unprintables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_tools/byte_scan.h"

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

// The listing-mode copy, built in a buffer of its own. Blocks of 16 bytes that are all kept
// text, or all dropped, are handled at once; the other bytes one by one.
class ListingWriter {
 public:
  explicit ListingWriter(ByteWriter& copy) : copy_(copy), out_(kFlushAt + kSlack) {}

  void Add(const char* bytes, std::size_t n) {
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
  static constexpr std::size_t kSlack = 128;  // a block of 16 bytes gives at most 80
  // The markers by gap length (0 to 4), stored as 4 bytes of which their length counts.
  static constexpr char kMarkers[5][4] = {{0}, {' '}, {' '}, {'_', '_', '_'}, {' ', '_', ' '}};
  static constexpr std::size_t kMarkerLength[5] = {0, 1, 1, 3, 3};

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
  int gap_ = 0;
  std::int64_t lines_ = 1;
};

std::int64_t RunListingMode(const RemoveUnprintablesOptions& options, ByteReader& source,
                            ByteWriter& copy, const std::function<void(std::int64_t)>& progress) {
  ListingWriter listing(copy);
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
// count; a word is written as soon as it is long enough, so neither grows in memory.
class WordWriter {
 public:
  WordWriter(const RemoveUnprintablesOptions& options, ByteWriter& copy)
      : options_(options), copy_(copy) {}

  void Add(std::string_view bytes) {
    if (writing_) {
      copy_.Write(bytes);
      return;
    }
    word_.append(bytes);
    if (static_cast<int>(word_.size()) >= options_.minWordLength) {
      WriteSeparator();
      copy_.Write(word_);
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
    if (writing_) copy_.Write("\r\n");
  }

 private:
  void WriteSeparator() {
    if (options_.oneSpaceOnly || separator_ == 0) separator_ = 1;
    for (std::int64_t i = 0; i < separator_; ++i) copy_.Put(' ');
  }

  const RemoveUnprintablesOptions& options_;
  ByteWriter& copy_;
  std::string word_;
  bool writing_ = false;
  std::int64_t separator_ = 0;
};

std::int64_t RunWordMode(const RemoveUnprintablesOptions& options, ByteReader& source,
                         ByteWriter& copy, const std::function<void(std::int64_t)>& progress) {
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

}  // namespace

std::int64_t RunRemoveUnprintables(const RemoveUnprintablesOptions& options, ByteReader& source,
                                   ByteWriter& copy,
                                   const std::function<void(std::int64_t)>& progress) {
  if (options.listingMode) return RunListingMode(options, source, copy, progress);
  return RunWordMode(options, source, copy, progress);
}

}  // namespace qv
