// The word scan: reads any file byte by byte, cuts it into words by the word class of the
// options (hyphens at line ends, an exclusion mark, an end-of-page sign, WordStar bytes), filters
// them (upper case only, the negative list, the length range, a selection) and writes every
// accepted word, in text order, as one line of the word-list file, in one of four line formats.
// Progress is reported every so many accepted words; file errors pass through as RuntimeError.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/streams.h"

namespace qv {

inline constexpr std::string_view kDefaultNegativeList = "NEGATIVE.LST";
// Words are cut to this width in the numbered lines and in the counting records.
inline constexpr std::size_t kWordField = 30;

struct WordListOptions {
  bool binary = false;
  bool removeHyphens = false;
  bool ignoreEndOfFile = false;
  bool keepCase = false;
  bool upperCaseOnly = false;
  bool allowSpecial = false;  // codes 128-168 and 225
  bool allowDigits = false;
  int additionalChar = 0;  // 0: none
  bool wordStar = false;   // clear bit 7 of every byte
  int minLength = 3;
  int maxLength = 9999;
  std::string selection;      // empty: every word
  bool selectWithin = false;  // the selection anywhere in the word, else at its start
  bool addNumbers = false;
  bool countEmptyLines = true;
  bool addPages = false;
  bool equalLinesPerPage = true;
  std::int32_t linesPerPage = 10;
  int endOfPageSign = 0;  // 0: none (set only for pages by sign)
  int exclusionMark = 0;  // 0: none
  std::string negativeListName = std::string(kDefaultNegativeList);
  bool useNegativeList = false;
};

struct WordListCounters {
  std::int64_t wordsFound = 0;
  std::int64_t totalCharacters = 0;
  // Words by length; entry 21 holds every word of 21 characters or more.
  std::array<std::int64_t, 22> byLength{};
};

enum class LineFormat { kWordOnly, kLineNumber, kPageBySign, kPageByCount };
LineFormat ChooseLineFormat(const WordListOptions& options);

// Where a word stood: its line, its page and its line within that page.
struct WordPosition {
  std::int64_t line = 1;
  std::int64_t page = 1;
  std::int64_t lineInPage = 1;
};

// One line of the word-list file, without its line end.
std::string FormatWordListLine(LineFormat format, std::string_view entry,
                               const WordPosition& position, std::int32_t linesPerPage);

// The word cut or padded with blanks to the word field.
std::string WordField(std::string_view word);

// A number right-aligned in width (written in full when wider).
std::string RightAligned(std::int64_t value, int width);

// The words to ignore: every line's first 30 characters without outer blanks, folded to upper
// case unless case is kept. Read once; a word is in the list when its first 30 characters equal
// an entry.
class NegativeList {
 public:
  NegativeList() = default;
  NegativeList(ByteReader& in, bool keepCase);
  // Requires: word folded to upper case unless case is kept.
  bool Contains(std::string_view word) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> words_;
};

struct WordListProgress {
  std::int64_t wordsFound = 0;
  std::string_view line;  // the line just written
  std::int64_t lineNumber = 0;
};
using WordListCallback = std::function<void(const WordListProgress&)>;

// Accepted words between two progress reports.
inline constexpr std::int64_t kProgressEvery = 256;

// Bytes of text per block when the scan runs in threads.
inline constexpr std::size_t kScanBlock = std::size_t{1} << 21;

// Scans source and writes the accepted words to sink. negative may be null when the list is
// not used. progress gets every kProgressEvery-th word written and, at the end, the last one;
// in threads, every kProgressEvery-th word of each block. Without hyphen removal, exclusion
// mark, page sign and WordStar the text is scanned in blocks of blockSize bytes on `threads`
// threads (0: as many as pay and the processors allow); the word list is the same. Returns the
// counters.
WordListCounters RunWordList(const WordListOptions& options, ByteReader& source, ByteWriter& sink,
                             const NegativeList* negative, const WordListCallback& progress,
                             unsigned threads = 0, std::size_t blockSize = kScanBlock);

// Choice 2 of the main menu: the whole word-list procedure.
void CreateWordList();

}  // namespace qv
