#include "word_lists/word_list.h"

#include <algorithm>
#include <memory>

#include "platform/text_case.h"
#include "word_lists/line_block.h"

namespace qv {
namespace {

constexpr std::uint8_t kHyphenByte = '-';
constexpr std::uint8_t kEndOfFileByte = 26;

// How a byte takes part in the scan once the exclusion mark and the page sign are dealt with.
enum class ByteClass : std::uint8_t {
  kOther,
  kEndOfFile,
  kLineEnd,
  kSmall,
  kCapital,
  kHyphen,
  kBlank
};

// What a byte does to the current word.
enum class WordEnd { kGoesOn, kEnds, kEndsAndStarts };

std::array<ByteClass, 256> ClassTable(const WordListOptions& options) {
  std::array<ByteClass, 256> table{};
  table[kEndOfFileByte] = ByteClass::kEndOfFile;
  table['\r'] = table['\n'] = ByteClass::kLineEnd;
  table[kHyphenByte] = ByteClass::kHyphen;
  table[' '] = table['\t'] = ByteClass::kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = ByteClass::kCapital;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = ByteClass::kSmall;
  if (options.allowSpecial) {
    for (int c = 128; c <= 168; ++c) table[c] = ByteClass::kSmall;
    table[225] = ByteClass::kSmall;
  }
  if (options.allowDigits) {
    for (int c = '0'; c <= '9'; ++c) table[c] = ByteClass::kSmall;
  }
  // The additional character comes before every rule but those of codes 26, 13 and 10.
  const int extra = options.additionalChar;
  if (extra > 0 && extra < 256 && table[extra] != ByteClass::kEndOfFile &&
      table[extra] != ByteClass::kLineEnd) {
    table[extra] = ByteClass::kSmall;
  }
  return table;
}

// Words are kept as they are compared and written: in upper case unless case is kept.
std::array<char, 256> FoldTable(bool keepCase) {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<char>(keepCase ? b : UpperTable()[b]);
  }
  return table;
}

int Digits(std::int64_t value) { return static_cast<int>(std::to_string(value).size()); }

class WordScanner {
 public:
  WordScanner(const WordListOptions& options, ByteWriter& sink, const NegativeList* negative,
              const WordListCallback& progress)
      : options_(options),
        classes_(ClassTable(options)),
        plainLetter_(PlainLetters(options, classes_)),
        simple_(!options.removeHyphens && options.exclusionMark == 0 &&
                options.endOfPageSign == 0 && !options.wordStar),
        fold_(FoldTable(options.keepCase)),
        format_(ChooseLineFormat(options)),
        sink_(sink),
        negative_(negative),
        progress_(progress),
        selection_(options.keepCase ? options.selection : ToUpper(options.selection)),
        stored_(std::max<std::size_t>(options.maxLength, kWordField)),
        word_(new char[stored_]),
        lines_(sink) {}

  // Handles the bytes of a chunk; false when the scan stopped within it.
  bool FeedChunk(const std::uint8_t* bytes, std::size_t n) {
    if (simple_) return FeedSimply(bytes, n);
    for (std::size_t i = 0; i < n;) {
      if (plainLetter_[bytes[i]] && StartsPlainRun()) {
        i = TakeRun(bytes, i, n);
        continue;
      }
      if (!Feed(bytes[i++])) return false;
    }
    return true;
  }

  // Without hyphen removal, exclusion mark, page sign and WordStar the hyphen state stays 0, so
  // a byte is a letter of the word, or ends it (a CR also counts its line, code 26 may stop).
  bool FeedSimply(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
      if (plainLetter_[bytes[i]]) {
        i = TakeRun(bytes, i, n);
        continue;
      }
      const std::uint8_t b = bytes[i++];
      if (length_ > 0) EndWord(b, WordEnd::kEnds);
      if (b == '\r') CountLineEnd(previous_);
      previous_ = lastByte_ = b;
      if (b == kEndOfFileByte && !options_.ignoreEndOfFile) return false;
    }
    return true;
  }

  // Handles one byte; false when the scan stops after it.
  bool Feed(std::uint8_t raw) {
    if (options_.exclusionMark != 0 && raw == options_.exclusionMark) excluded_ = !excluded_;
    if (excluded_) {
      CountSkipped(raw);
      return true;
    }
    if (options_.endOfPageSign != 0 && raw == options_.endOfPageSign) NewPage();
    const std::uint8_t b = options_.wordStar ? raw & 127 : raw;
    const WordEnd end = Classify(b);
    if (end != WordEnd::kGoesOn) EndWord(b, end);
    previous_ = lastByte_ = b;
    return b != kEndOfFileByte || options_.ignoreEndOfFile;
  }

  // A word that runs up to the last byte is recorded too.
  void Finish() {
    if (length_ > 0) EndWord(0, WordEnd::kEnds);
    lines_.Flush();
  }

  const WordListCounters& counters() const { return counters_; }

 private:
  void NewPage() {
    ++position_.page;
    position_.lineInPage = 1;
  }

  void CountLineEnd(std::uint8_t before) {
    if ((before != '\r' && before != '\n') || options_.countEmptyLines) {
      ++position_.line;
      ++position_.lineInPage;
    }
  }

  // Excluded text still counts for the line and page numbers of the words after it.
  void CountSkipped(std::uint8_t raw) {
    if (options_.endOfPageSign != 0 && raw == options_.endOfPageSign) NewPage();
    const std::uint8_t b = options_.wordStar ? raw & 127 : raw;
    if (b == '\r') CountLineEnd(lastByte_);
    lastByte_ = b;
  }

  WordEnd Classify(std::uint8_t b) {
    const bool hyphens = options_.removeHyphens;
    switch (classes_[b]) {
      case ByteClass::kEndOfFile:
        return WordEnd::kEnds;
      case ByteClass::kLineEnd:
        return LineEnd(b);
      case ByteClass::kCapital:
        if (hyphens && (previous_ == kHyphenByte || hyphenState_ == 2))
          return WordEnd::kEndsAndStarts;
        Append(b);
        return WordEnd::kGoesOn;
      case ByteClass::kSmall:
        if (hyphens && previous_ == kHyphenByte) return WordEnd::kEndsAndStarts;
        Append(b);
        return WordEnd::kGoesOn;
      case ByteClass::kHyphen:
        if (hyphens && hyphenState_ == 0) {
          hyphenState_ = 1;
          return WordEnd::kGoesOn;
        }
        hyphenState_ = 0;
        return WordEnd::kEnds;
      case ByteClass::kBlank:
        return hyphenState_ == 2 ? WordEnd::kGoesOn : WordEnd::kEnds;
      case ByteClass::kOther:
        break;
    }
    return WordEnd::kEnds;
  }

  // A hyphen followed by one line end lets the word go on; a second CR or LF, or a blank before
  // the line end, ends it.
  WordEnd LineEnd(std::uint8_t b) {
    if (b == '\r') CountLineEnd(previous_);
    if (hyphenState_ == 0) return WordEnd::kEnds;
    if (previous_ == ' ' || previous_ == '\t') return WordEnd::kEnds;
    ++(b == '\r' ? crCount_ : lfCount_);
    if (crCount_ >= 2 || lfCount_ >= 2) return WordEnd::kEnds;
    hyphenState_ = 2;
    return WordEnd::kGoesOn;
  }

  // Letters that are neither the exclusion mark nor the page sign nor changed by WordStar
  // simply append, once the first of them has passed the hyphen rules.
  static std::array<bool, 256> PlainLetters(const WordListOptions& o,
                                            const std::array<ByteClass, 256>& classes) {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 256; ++b) {
      plain[b] = (classes[b] == ByteClass::kSmall || classes[b] == ByteClass::kCapital) &&
                 b != o.exclusionMark && b != o.endOfPageSign && !(o.wordStar && b >= 128);
    }
    return plain;
  }

  bool StartsPlainRun() const {
    return !excluded_ &&
           (!options_.removeHyphens || (previous_ != kHyphenByte && hyphenState_ != 2));
  }

  // Only as many bytes as a word can be accepted with are kept, folded to upper case unless
  // case is kept (the word is only ever compared and written so); the length counts them all.
  void AppendRun(const std::uint8_t* run, std::size_t n) {
    const std::size_t take = std::min(n, stored_ - kept_);
    for (std::size_t i = 0; i < take; ++i) word_[kept_ + i] = fold_[run[i]];
    kept_ += take;
    length_ += n;
    for (std::size_t i = 0; options_.upperCaseOnly && i < n && !outsideCapitals_; ++i) {
      if (run[i] < 'A' || run[i] > 'Z') outsideCapitals_ = true;
    }
    hyphenState_ = crCount_ = lfCount_ = 0;
    wordPosition_ = position_;
    previous_ = lastByte_ = run[n - 1];
  }

  void Append(std::uint8_t b) { AppendRun(&b, 1); }

  // Appends the run of plain letters from bytes[from] in one pass; returns where it ends.
  std::size_t TakeRun(const std::uint8_t* bytes, std::size_t from, std::size_t n) {
    // Locals, so that the stores into the word do not make every member load again.
    char* word = word_.get();
    const bool* plain = plainLetter_.data();
    const char* fold = fold_.data();
    const std::size_t room = stored_;
    std::size_t kept = kept_;
    std::size_t end = from;
    for (; end < n && plain[bytes[end]]; ++end) {
      if (kept < room) word[kept++] = fold[bytes[end]];
    }
    kept_ = kept;
    length_ += end - from;
    for (std::size_t i = from; options_.upperCaseOnly && i < end && !outsideCapitals_; ++i) {
      if (bytes[i] < 'A' || bytes[i] > 'Z') outsideCapitals_ = true;
    }
    hyphenState_ = crCount_ = lfCount_ = 0;
    wordPosition_ = position_;
    previous_ = lastByte_ = bytes[end - 1];
    return end;
  }

  std::string_view Word() const { return std::string_view(word_.get(), kept_); }

  void EndWord(std::uint8_t b, WordEnd end) {
    if (length_ > 0 && Accept()) Record();
    kept_ = 0;
    length_ = 0;
    outsideCapitals_ = false;
    hyphenState_ = crCount_ = lfCount_ = 0;
    if (end == WordEnd::kEndsAndStarts) Append(b);
  }

  bool InRange() const {
    return length_ >= static_cast<std::uint64_t>(std::max(options_.minLength, 1)) &&
           length_ <= static_cast<std::uint64_t>(options_.maxLength);
  }

  bool Accept() {
    if (options_.upperCaseOnly && outsideCapitals_) return false;
    if (!InRange()) return false;
    if (negative_ != nullptr && negative_->Contains(Word())) return false;
    if (!selection_.empty()) {
      const std::size_t at = Word().find(selection_);
      if (at == std::string_view::npos || (!options_.selectWithin && at != 0)) return false;
    }
    ++counters_.wordsFound;
    counters_.totalCharacters += static_cast<std::int64_t>(length_);
    ++counters_.byLength[std::min<std::uint64_t>(length_, 21)];
    return true;
  }

  void Record() {
    std::string_view line = Word();
    if (format_ != LineFormat::kWordOnly) {
      numbered_ = FormatWordListLine(format_, line, wordPosition_, options_.linesPerPage);
      line = numbered_;
    }
    lines_.Add(line);
    if (progress_) progress_({counters_.wordsFound, line, wordPosition_.line});
  }

  const WordListOptions& options_;
  const std::array<ByteClass, 256> classes_;
  const std::array<bool, 256> plainLetter_;
  const bool simple_;
  const std::array<char, 256> fold_;
  const LineFormat format_;
  ByteWriter& sink_;
  const NegativeList* negative_;
  const WordListCallback& progress_;
  const std::string selection_;
  const std::size_t stored_;

  WordListCounters counters_;
  WordPosition position_;
  WordPosition wordPosition_;  // where the current word's last byte stood
  std::unique_ptr<char[]> word_;
  std::size_t kept_ = 0;
  LineBlock lines_;
  std::uint64_t length_ = 0;
  bool outsideCapitals_ = false;
  std::string numbered_;
  std::uint8_t previous_ = ' ';
  std::uint8_t lastByte_ = ' ';  // the byte before, excluded text included
  int hyphenState_ = 0;
  int crCount_ = 0;
  int lfCount_ = 0;
  bool excluded_ = false;
};

}  // namespace

LineFormat ChooseLineFormat(const WordListOptions& options) {
  if (!options.addNumbers) return LineFormat::kWordOnly;
  if (options.addPages && options.equalLinesPerPage) return LineFormat::kPageByCount;
  if (options.endOfPageSign != 0) return LineFormat::kPageBySign;
  return LineFormat::kLineNumber;
}

std::string RightAligned(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string WordField(std::string_view word) {
  std::string field(word.substr(0, kWordField));
  field.resize(kWordField, ' ');
  return field;
}

std::string FormatWordListLine(LineFormat format, std::string_view entry,
                               const WordPosition& position, std::int32_t linesPerPage) {
  switch (format) {
    case LineFormat::kWordOnly:
      return std::string(entry);
    case LineFormat::kLineNumber:
      return WordField(entry) + " : LINE #" + RightAligned(position.line, 6);
    case LineFormat::kPageBySign:
      return WordField(entry) + " PAGE:" + RightAligned(position.page, 5) + " / LINE #" +
             RightAligned(position.lineInPage, 5);
    case LineFormat::kPageByCount:
      break;
  }
  const std::int64_t n = position.line;
  const std::int64_t perPage = std::max<std::int32_t>(linesPerPage, 1);
  const std::int64_t page = (n + perPage - 1) / perPage;
  const std::int64_t q = n - (page - 1) * perPage;
  const int blanks = std::max(1, 12 - (Digits(q) + Digits(perPage) + 2 + (q < 10 ? 1 : 0)));
  return WordField(entry) + " PAGE:" + RightAligned(page, 4) + "  (" + (q < 10 ? " " : "") +
         std::to_string(q) + "/" + std::to_string(perPage) + ")" + std::string(blanks, ' ') +
         " LINE #" + RightAligned(n, 5);
}

NegativeList::NegativeList(ByteReader& in, bool keepCase) {
  for (std::string line; in.ReadLine(line);) {
    const std::string_view key = TrimBlanks(std::string_view(line).substr(0, kWordField));
    words_.insert(keepCase ? std::string(key) : ToUpper(key));
  }
}

bool NegativeList::Contains(std::string_view word) const {
  return words_.find(word.substr(0, kWordField)) != words_.end();
}

WordListCounters RunWordList(const WordListOptions& options, ByteReader& source, ByteWriter& sink,
                             const NegativeList* negative, const WordListCallback& progress) {
  WordScanner scanner(options, sink, negative, progress);
  std::string chunk(1 << 16, '\0');
  for (;;) {
    const std::size_t n = source.Read(chunk.data(), chunk.size());
    if (n == 0 || !scanner.FeedChunk(reinterpret_cast<const std::uint8_t*>(chunk.data()), n)) break;
  }
  scanner.Finish();
  return scanner.counters();
}

}  // namespace qv
