#include "line_tools/remove_unprintables.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "line_tools/byte_scan.h"

namespace qv {
namespace {

constexpr std::size_t kChunk = 1 << 16;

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

// A gap of dropped bytes: 1 to 3 underscores, or " _ " once it grew beyond 3.
class GapMarker {
 public:
  void Drop() {
    if (length_ < 4) ++length_;
  }
  void Write(ByteWriter& copy) {
    if (length_ == 1 || length_ == 2) copy.Put(' ');
    if (length_ == 3) copy.Write("___");
    if (length_ == 4) copy.Write(" _ ");
    length_ = 0;
  }

 private:
  int length_ = 0;
};

std::int64_t RunListingMode(ByteReader& source, ByteWriter& copy,
                            const std::function<void(std::int64_t)>& progress) {
  std::int64_t lines = 1;
  GapMarker gap;
  const auto buffer = std::make_unique<char[]>(kChunk);
  while (const std::size_t n = source.Read(buffer.get(), kChunk)) {
    const char* bytes = buffer.get();
    const std::int64_t before = lines;
    for (std::size_t i = 0; i < n;) {
      // Text comes in runs of kept bytes: blanks, digits, letters, most signs and line ends.
      if (const std::size_t run = FindOutside(bytes + i, n - i, 32, 123, 10, 13); run > 0) {
        gap.Write(copy);
        copy.Write(std::string_view(bytes + i, run));
        lines += static_cast<std::int64_t>(CountByte(bytes + i, run, '\r'));
        i += run;
        continue;
      }
      const char c = bytes[i++];
      const std::uint8_t kind = kListingClasses[static_cast<std::uint8_t>(c)];
      if (kind == kDrop) {
        gap.Drop();
        continue;
      }
      gap.Write(copy);
      if (kind == kListingEof) {
        copy.Write("\r\n");
      } else {
        copy.Put(c);
        lines += kind == kListingCr;
      }
    }
    // The counter is reported once a buffer, which is also where Esc is seen.
    if (progress && lines != before) progress(lines);
  }
  gap.Write(copy);
  copy.Write("\r\n");
  return lines;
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
  const auto buffer = std::make_unique<char[]>(kChunk);
  while (const std::size_t n = source.Read(buffer.get(), kChunk)) {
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
  if (options.listingMode) return RunListingMode(source, copy, progress);
  return RunWordMode(options, source, copy, progress);
}

}  // namespace qv
