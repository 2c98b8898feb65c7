/*
 * Runs the word scanner over short texts and compares the lines it writes, its counters and its
 * progress reports. Most tests are tables of cases whose options go through a scan from an
 * in-memory reader to an in-memory writer, repeated at several buffer sizes because the result
 * must not depend on where a read ends. Two randomised tests have no fixed answers but compare two
 * ways of scanning: plain options against the full rules, and small blocks in threads against one
 * pass.
 */
#include "word_lists/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/streams.h"
#include "test_support.h"

namespace qv {
namespace {

struct ScanResult {
  std::string lines;
  WordListCounters counters;
};

// The sink writes through a pointer into result.lines, so result has to exist before it, and the
// sink is closed before the text goes back to be compared.
ScanResult Scan(const WordListOptions& options, const std::string& input, std::size_t bufferSize,
                const NegativeList* negative = nullptr, const WordListCallback& progress = {}) {
  ScanResult result;
  auto source = ReaderOver(input, bufferSize);
  auto sink = WriterInto(&result.lines, bufferSize);
  result.counters = RunWordList(options, *source, *sink, negative, progress);
  sink->Close();
  return result;
}

// Adds CR LF after the last line too, as the scanner does; an empty vector gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

// A null set keeps the default options. The expected lines stand without their CR LF, which Lines
// adds.
struct Case {
  const char* name;
  std::function<void(WordListOptions&)> set;
  std::string input;
  std::vector<std::string> expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    WordListOptions options;
    if (c.set) c.set(options);
    // Small buffers cut words, CR LF pairs and marks between two reads, so state that is lost at a
    // refill shows up here.
    for (const std::size_t bufferSize : testing::kBufferSizes) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
      EXPECT_EQ(Scan(options, c.input, bufferSize).lines, Lines(c.expected));
    }
  }
}

// Seven words: THE and CAT in three spellings each and one AND, so that folding, kept case and
// selection all give different lists.
const std::string kCats = "The cat, the Cat and THE CAT.";

// Both length limits are inclusive: 3 to 4 keeps abc and abcd but drops ab and abcde. A word
// outside the range is left out whole, not cut, as the 20000 letters show, while a word of 40
// letters is written in full when no numbers are added.
TEST(WordList, CutsWordsAndFoldsOrKeepsCase) {
  ExpectCases({
      {"folded", nullptr, kCats, {"THE", "CAT", "THE", "CAT", "AND", "THE", "CAT"}},
      {"kept",
       [](auto& o) { o.keepCase = true; },
       kCats,
       {"The", "cat", "the", "Cat", "and", "THE", "CAT"}},
      {"upper case only",
       [](auto& o) { o.keepCase = o.upperCaseOnly = true; },
       kCats,
       {"THE", "CAT"}},
      {"length range",
       [](auto& o) { o.minLength = 3, o.maxLength = 4; },
       "ab abc abcd abcde.",
       {"ABC", "ABCD"}},
      {"minimal length 1", [](auto& o) { o.minLength = 1; }, "a b.", {"A", "B"}},
      {"the last word of the file counts", nullptr, "one two", {"ONE", "TWO"}},
      {"an empty source", nullptr, "", {}},
      {"a word longer than the maximum", nullptr, std::string(20000, 'x') + " abc.", {"ABC"}},
      {"a word longer than 30 stays whole",
       nullptr,
       std::string(40, 'y') + " ",
       {std::string(40, 'Y')}},
  });
}

// A byte outside the word class ends a word like a blank does, so abc123def gives two words until
// digits are allowed. WordStar mode drops the top bit: 0xe3 becomes 0x63, the letter c, and 0x8d
// 0x8a become CR LF. Without it the ab before 0xe3 is too short to be listed. The literals are
// split after a hex escape because a following b, e or f would be read as part of it.
TEST(WordList, AppliesTheWordClass) {
  ExpectCases({
      {"special characters off",
       nullptr,
       "\x81"
       "ber ",
       {"BER"}},
      {"special characters folded",
       [](auto& o) { o.allowSpecial = true; },
       "\x81"
       "ber \xe1xy ",
       {"\x9a"
        "BER",
        "\xe1XY"}},
      {"digits off", nullptr, "abc123def ", {"ABC", "DEF"}},
      {"digits on", [](auto& o) { o.allowDigits = true; }, "abc123def ", {"ABC123DEF"}},
      {"additional character",
       [](auto& o) { o.additionalChar = '_'; },
       "foo_bar-baz ",
       {"FOO_BAR", "BAZ"}},
      {"WordStar bytes",
       [](auto& o) { o.wordStar = true; },
       "ab\xe3 d\xe5"
       "f\x8d\x8a",
       {"ABC", "DEF"}},
      {"without WordStar", nullptr, "ab\xe3 def ", {"DEF"}},
  });
}

// A hyphen joins two parts only if the line end follows it directly and the next line goes on with
// a small letter, with or without an indent. A capital, an empty line or a blank after the hyphen
// leaves two words.
TEST(WordList, JoinsHyphenatedWords) {
  const auto hyphens = [](WordListOptions& o) { o.removeHyphens = true; };
  ExpectCases({
      {"broken at the line end", hyphens, "exam-\r\nple.", {"EXAMPLE"}},
      {"indented continuation", hyphens, "exam-\r\n   ple.", {"EXAMPLE"}},
      {"capital after the break", hyphens, "exam-\r\nPle.", {"EXAM", "PLE"}},
      {"inner hyphen", hyphens, "well-known.", {"WELL", "KNOWN"}},
      {"empty line after the hyphen", hyphens, "exam-\r\n\r\nple.", {"EXAM", "PLE"}},
      {"blank before the line end", hyphens, "exam- \r\nple.", {"EXAM", "PLE"}},
      {"without hyphen removal",
       nullptr,
       "exam-\r\nple well-known.",
       {"EXAM", "PLE", "WELL", "KNOWN"}},
  });
}

// Code 26 ends the scan, but the word in front of it still counts. When ignored it merely
// separates words. Text between two exclusion marks is skipped, the marks end the words beside
// them, and a code 26 in that text does not stop the scan.
TEST(WordList, HonoursTheEndOfFileSignAndTheExclusionMark) {
  ExpectCases({
      {"code 26 ends the scan",
       nullptr,
       "abc\x1a"
       "def.",
       {"ABC"}},
      {"code 26 ignored",
       [](auto& o) { o.ignoreEndOfFile = true; },
       "abc\x1a"
       "def.",
       {"ABC", "DEF"}},
      {"exclusion mark", [](auto& o) { o.exclusionMark = '#'; }, "abc#xyz#def.", {"ABC", "DEF"}},
      {"code 26 inside excluded text",
       [](auto& o) { o.exclusionMark = '#'; },
       "abc#x\x1ay#def.",
       {"ABC", "DEF"}},
  });
}

// With folded case the selection is folded as well, so th finds THE. With kept case it compares
// exactly, and T finds The and THE but not the.
TEST(WordList, FiltersBySelectionAndNegativeList) {
  ExpectCases({
      {"beginning with", [](auto& o) { o.selection = "th"; }, kCats, {"THE", "THE", "THE"}},
      {"containing",
       [](auto& o) { o.selection = "A", o.selectWithin = true; },
       kCats,
       {"CAT", "CAT", "AND", "CAT"}},
      {"kept case, beginning with",
       [](auto& o) { o.keepCase = true, o.selection = "T"; },
       kCats,
       {"The", "THE"}},
  });
  // Unlike in Case, expected is the complete output with its line ends, since it is compared
  // directly.
  struct NegativeCase {
    const char* name;
    bool keepCase;
    std::string list;
    std::string expected;
  };
  // With kept case the entries the and CAT remove just those two spellings, and the other five
  // words of kCats stay.
  const NegativeCase cases[] = {
      {"folded, trimmed entries", false, "  the  \r\nand\r\n", "CAT\r\nCAT\r\nCAT\r\n"},
      {"kept case compares exactly", true, "the\r\nCAT\r\n", "The\r\ncat\r\nCat\r\nand\r\nTHE\r\n"},
      {"first 30 characters only", false, std::string(30, 'x') + "IGNORED\r\n", "ABC\r\n"},
  };
  // The entry has 37 characters and these words have 31 and 35, yet all agree in their first 30
  // once folded, so only ABC is left.
  const std::string longWords = std::string(31, 'x') + " " + std::string(35, 'X') + " abc.";
  for (const NegativeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Three bytes per read split the list's entries and line ends over several reads.
    auto in = ReaderOver(c.list, 3);
    // The list is built with the same keepCase as the scan below, because its entries have to be
    // folded just as the words are.
    const NegativeList negative(*in, c.keepCase);
    WordListOptions options;
    options.keepCase = c.keepCase;
    options.useNegativeList = true;
    // The marker text in the entry picks the input; a new case without it runs over kCats.
    const std::string& input = c.list.find("IGNORED") != std::string::npos ? longWords : kCats;
    EXPECT_EQ(Scan(options, input, 4096, &negative).lines, c.expected);
  }
}

// A word gets the line on which it ends, even if the line end is what closes it. Line ends inside
// excluded text count, LF alone does not. With countEmptyLines off, a line without any byte is
// passed over, but one with a single blank still counts.
TEST(WordList, NumbersWordsWithTheLineAndPageWhereTheyStood) {
  const auto lines = [](WordListOptions& o) { o.addNumbers = true; };
  const auto field = [](const std::string& word) { return WordField(word); };
  ExpectCases({
      {"last word of a line keeps its line",
       lines,
       "one two\r\nthree\r\n",
       {field("ONE") + " : LINE #     1", field("TWO") + " : LINE #     1",
        field("THREE") + " : LINE #     2"}},
      {"empty lines count",
       lines,
       "aaa\r\n\r\nbbb ",
       {field("AAA") + " : LINE #     1", field("BBB") + " : LINE #     3"}},
      {"empty lines do not count",
       [](auto& o) { o.addNumbers = true, o.countEmptyLines = false; },
       "aaa\r\n\r\n\r\nbbb ",
       {field("AAA") + " : LINE #     1", field("BBB") + " : LINE #     2"}},
      {"a line of blanks still counts",
       [](auto& o) { o.addNumbers = true, o.countEmptyLines = false; },
       "aaa\r\n \r\nbbb ",
       {field("AAA") + " : LINE #     1", field("BBB") + " : LINE #     3"}},
      {"LF alone ends no line",
       lines,
       "aaa\nbbb\nccc ",
       {field("AAA") + " : LINE #     1", field("BBB") + " : LINE #     1",
        field("CCC") + " : LINE #     1"}},
      {"excluded text counts its lines",
       [](auto& o) { o.addNumbers = true, o.exclusionMark = '#'; },
       "#x\r\ny\r\n#abc\r\n",
       {field("ABC") + " : LINE #     3"}},
      {"a hyphenated word stands where it ends",
       [](auto& o) { o.addNumbers = o.removeHyphens = true; },
       "exam-\r\nple.",
       {field("EXAMPLE") + " : LINE #     2"}},
      {"a word ended by the second line end after a hyphen",
       [](auto& o) { o.addNumbers = o.removeHyphens = true; },
       "exam-\r\n\r\nple.",
       {field("EXAM") + " : LINE #     1", field("PLE") + " : LINE #     3"}},
      {"long words are cut to the field",
       lines,
       std::string(35, 'z') + ".",
       {std::string(30, 'Z') + " : LINE #     1"}},
      {"pages by sign",
       [](auto& o) {
         o.addNumbers = o.addPages = true, o.equalLinesPerPage = false, o.endOfPageSign = 12;
       },
       "aaa\fbbb\r\nccc\r\n",
       {field("AAA") + " PAGE:    1 / LINE #    1", field("BBB") + " PAGE:    2 / LINE #    1",
        field("CCC") + " PAGE:    2 / LINE #    2"}},
      {"page signs inside excluded text",
       [](auto& o) {
         // Page signs count even between exclusion marks: two of them put aaa on page 3.
         o.addNumbers = o.addPages = true, o.equalLinesPerPage = false, o.endOfPageSign = 12,
         o.exclusionMark = '#';
       },
       "#\f\f#aaa ",
       {field("AAA") + " PAGE:    3 / LINE #    1"}},
  });
}

TEST(WordList, FormatsTheFourLineFormats) {
  struct FormatCase {
    const char* name;
    LineFormat format;
    WordPosition position;
    std::int32_t perPage;
    std::string expected;
  };
  const std::string w = WordField("WORD");
  const FormatCase cases[] = {
      {"word only", LineFormat::kWordOnly, {}, 10, "WORD"},
      {"line number", LineFormat::kLineNumber, {123, 1, 1}, 10, w + " : LINE #   123"},
      {"line number wider than its field",
       LineFormat::kLineNumber,
       {1234567, 1, 1},
       10,
       w + " : LINE #1234567"},
      {"page by sign", LineFormat::kPageBySign, {9, 12, 3}, 10, w + " PAGE:   12 / LINE #    3"},
      {"last line of a page",
       LineFormat::kPageByCount,
       {10, 1, 1},
       10,
       w + " PAGE:   1  (10/10)       LINE #   10"},
      {"first line of the next page",
       LineFormat::kPageByCount,
       {11, 1, 1},
       10,
       w + " PAGE:   2  ( 1/10)       LINE #   11"},
      {"long pages",
       LineFormat::kPageByCount,
       {12345, 1, 1},
       9999,
       w + " PAGE:   2  (2346/9999)  "
           " LINE #12345"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatWordListLine(c.format, "WORD", c.position, c.perPage), c.expected);
  }
}

TEST(WordList, CountsWordsCharactersAndLengths) {
  WordListOptions options;
  options.minLength = 1;
  const std::string input = "a bb bb " + std::string(25, 'c') + " " + std::string(21, 'd') + ".";
  const WordListCounters counters = Scan(options, input, 7).counters;
  EXPECT_EQ(counters.wordsFound, 5);
  EXPECT_EQ(counters.totalCharacters, 1 + 2 + 2 + 25 + 21);
  EXPECT_EQ(counters.byLength[1], 1);
  EXPECT_EQ(counters.byLength[2], 2);
  // The words of 21 and 25 characters share this entry, so lengths above 20 are counted together.
  EXPECT_EQ(counters.byLength[21], 2);
}

TEST(WordList, PlainOptionsScanLikeTheFullRules) {
  // An exclusion mark that never occurs changes nothing but takes the byte-by-byte rules.
  std::mt19937 random(5);
  // The split keeps the digit 0 from being read as part of the escape for code 26.
  const std::string alphabet =
      "aBz -.\r\n\x1a"
      "0\x81";
  for (int trial = 0; trial < testing::Rounds(200); ++trial) {
    std::string input;
    const int length = static_cast<int>(random() % 60);
    // The generator has a fixed seed, so a trial number names the same text and options on each
    // run. Adding or moving a draw changes all later trials.
    for (int i = 0; i < length; ++i) input += alphabet[random() % alphabet.size()];
    WordListOptions options;
    options.minLength = 1 + static_cast<int>(random() % 3);
    options.keepCase = random() % 2 == 0;
    options.addNumbers = random() % 2 == 0;
    options.countEmptyLines = random() % 2 == 0;
    options.allowDigits = random() % 2 == 0;
    options.ignoreEndOfFile = random() % 2 == 0;
    WordListOptions full = options;
    // The alphabet must stay free of byte 255, or the two scans would rightly differ.
    full.exclusionMark = 255;
    SCOPED_TRACE("trial " + std::to_string(trial));
    const ScanResult plain = Scan(options, input, 3);
    const ScanResult rules = Scan(full, input, 3);
    EXPECT_EQ(plain.lines, rules.lines);
    EXPECT_EQ(plain.counters.totalCharacters, rules.counters.totalCharacters);
  }
}

TEST(WordList, ReportsProgressEverySoOftenAndTheLastWord) {
  std::string input;
  // The digit and last letter tell neighbouring words apart: word 256 has i = 255, so 255 % 10 = 5
  // and 255 % 26 = 21 give W5XV.
  for (int i = 0; i < 600; ++i)
    input += "w" + std::to_string(i % 10) + "x" + std::string(1, 'a' + i % 26) + " ";
  WordListOptions options;
  // Without digits in the word class, w5xv would fall apart into pieces too short to list.
  options.allowDigits = true;
  options.addNumbers = true;
  for (const std::size_t bufferSize : {4096, 7}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferSize));
    std::vector<std::string> seen;
    const WordListCallback record = [&](const WordListProgress& p) {
      // The line also holds the word field and line number, so just the word's four characters are
      // kept.
      seen.push_back(std::to_string(p.wordsFound) + ":" + std::string(p.line.substr(0, 4)));
    };
    Scan(options, input, bufferSize, nullptr, record);
    // Reports come at multiples of 256 words, and the final word 600 is reported though it is no
    // multiple.
    EXPECT_EQ(seen, (std::vector<std::string>{"256:W5XV", "512:W1XR", "600:W9XB"}));
  }
  const WordListCallback escape = [](const WordListProgress& p) {
    // Throwing from the callback is how a scan is broken off; the exception has to pass through
    // RunWordList to the caller.
    if (p.wordsFound == 512) throw EscTrap{};
  };
  EXPECT_THROW(Scan(options, input, 2, nullptr, escape), EscTrap);
}

struct ThreadedScan {
  std::string lines;
  WordListCounters counters;
  std::vector<std::string> reports;
};

// The callback appends to reports without a lock, so RunWordList may not make two progress calls
// at once, however many threads scan.
ThreadedScan ScanInThreads(const WordListOptions& options, const std::string& input,
                           unsigned threads, std::size_t blockSize) {
  ThreadedScan result;
  auto source = ReaderOver(input, 5);
  auto sink = WriterInto(&result.lines, 64);
  const WordListCallback record = [&](const WordListProgress& p) {
    result.reports.push_back(std::to_string(p.wordsFound) + ":" + std::string(p.line) + ":" +
                             std::to_string(p.lineNumber));
  };
  result.counters = RunWordList(options, *source, *sink, nullptr, record, threads, blockSize);
  sink->Close();
  return result;
}

TEST(WordList, ScansInBlocksLikeOnePass) {
  // Blocks of a few bytes put their cuts everywhere: after CR, LF, blanks and code 26, between
  // empty lines, next to long words and line numbers.
  std::mt19937 random(19);
  // CR and LF stand here twice so that line ends, and empty lines with them, are drawn more often.
  const std::string alphabet =
      "aBz xY -.\r\n\r\n\x1a"
      "05\x81";
  for (int trial = 0; trial < testing::Rounds(300); ++trial) {
    std::string input;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      // About one draw in fifty adds 40 letters, longer than the 30 characters of the word field
      // and than the smaller blocks.
      input += random() % 50 == 0 ? std::string(40, 'w')
                                  : std::string(1, alphabet[random() % alphabet.size()]);
    }
    WordListOptions options;
    options.minLength = 1 + static_cast<int>(random() % 3);
    // A maximum of 5 makes the scanner drop the long words, also when they lie across several
    // blocks.
    options.maxLength = random() % 3 == 0 ? 5 : 9999;
    options.keepCase = random() % 2 == 0;
    options.upperCaseOnly = options.keepCase && random() % 3 == 0;
    options.addNumbers = random() % 2 == 0;
    options.addPages = random() % 2 == 0;
    options.linesPerPage = 10;
    options.countEmptyLines = random() % 2 == 0;
    options.allowDigits = random() % 2 == 0;
    options.allowSpecial = random() % 2 == 0;
    options.ignoreEndOfFile = random() % 2 == 0;
    options.selection = random() % 4 == 0 ? "A" : "";
    options.selectWithin = random() % 2 == 0;
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The single-threaded scan is the reference for all block sizes of this trial.
    const ThreadedScan one = ScanInThreads(options, input, 1, kScanBlock);
    for (const std::size_t blockSize : {1, 2, 7, 64}) {
      SCOPED_TRACE("block " + std::to_string(blockSize));
      const ThreadedScan blocks = ScanInThreads(options, input, 3, blockSize);
      EXPECT_EQ(blocks.lines, one.lines);
      EXPECT_EQ(blocks.counters.wordsFound, one.counters.wordsFound);
      EXPECT_EQ(blocks.counters.totalCharacters, one.counters.totalCharacters);
      // Sums alone could agree by chance, so the count for each length is compared as well.
      EXPECT_EQ(blocks.counters.byLength, one.counters.byLength);
      // The last word is reported as in one pass.
      ASSERT_EQ(blocks.reports.empty(), one.reports.empty());
      // back() on an empty vector is undefined. The ASSERT above ends the test if only one side
      // has reports, and this check covers the case where neither has.
      if (!one.reports.empty()) {
        EXPECT_EQ(blocks.reports.back(), one.reports.back());
      }
    }
  }
}

TEST(WordList, ReportsProgressOfEveryBlockInTextOrder) {
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "w" + std::string(1, 'a' + i % 26) + "\r\n";
  WordListOptions options;
  options.minLength = 1;
  const ThreadedScan blocks = ScanInThreads(options, input, 4, 1000);
  // Blocks of 250 words: none reaches a report of its own, so only the last word is reported.
  EXPECT_EQ(blocks.reports, (std::vector<std::string>{"3000:WJ:3000"}));
  // Blocks of 1000 words can reach reports of their own, whose counts must run on over the whole
  // text and not start again in each block.
  const ThreadedScan larger = ScanInThreads(options, input, 4, 4000);
  ASSERT_FALSE(larger.reports.empty());
  EXPECT_EQ(larger.reports.back(), "3000:WJ:3000");
  // stoi reads the count up to the colon. Comparing the strings themselves would put 1024 before
  // 256.
  EXPECT_TRUE(std::is_sorted(
      larger.reports.begin(), larger.reports.end(),
      [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));
}

}  // namespace
}  // namespace qv
