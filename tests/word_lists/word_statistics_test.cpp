/*
 * Checks the way from a sorted word list to a frequency list: equal neighbouring lines collapse
 * into fixed-length records of a count and a word, and these records are then written out as a
 * file list and a printer list. The record encoding is tested first because the later tests build
 * their expected or input records with it. A progress bar fed with line numbers is tested by
 * itself. Readers and writers work in memory at several buffer sizes, so that lines and records
 * are cut at different places.
 */
#include "word_lists/word_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/streams.h"
#include "test_support.h"

namespace qv {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

// Joins the records without any separator; the reader can only tell them apart by their fixed
// length.
std::string Records(const std::vector<std::pair<int, std::string>>& records) {
  std::string bytes;
  for (const auto& [count, word] : records) bytes += EncodeCountRecord(count, word);
  return bytes;
}

// A record is the count in four bytes, lowest first, and the word filled with blanks or cut to 30
// characters, 34 bytes in all. Decoding leaves the blanks on the word.
TEST(WordStatistics, EncodesTheCountingRecord) {
  const std::string record = EncodeCountRecord(0x01020304, "CAT");
  // The word is added as a separate string, since in one literal the C and A would be taken as hex
  // digits of the last escape.
  EXPECT_EQ(record, std::string("\x04\x03\x02\x01") + "CAT" + std::string(27, ' '));
  const WordCountRecord back = DecodeCountRecord(record);
  EXPECT_EQ(back.count, 0x01020304);
  EXPECT_EQ(back.word, "CAT" + std::string(27, ' '));
  EXPECT_EQ(EncodeCountRecord(1, std::string(40, 'W')).substr(4), std::string(30, 'W'));
}

std::vector<std::string> Repeated(const std::string& line, int times) {
  return std::vector<std::string>(times, line);
}

// Plain lines are compared whole but stored with 30 characters, so two long words that differ at
// character 31 give two records that look the same. CR ends a line and takes one LF with it; a
// second LF belongs to the next word, as in the record with \nCAT. The line before code 26 still
// counts, the text after it does not.
TEST(WordStatistics, CollapsesEqualWordsIntoRecords) {
  const std::string numbered = std::string(27, ' ') + " : LINE #";
  struct Case {
    const char* name;
    bool numbered;
    std::string sorted;
    std::string records;
  };
  const Case cases[] = {
      {"counted words", false, Lines({"AND", "CAT", "CAT", "CAT", "THE", "THE", "THE"}),
       Records({{1, "AND"}, {3, "CAT"}, {3, "THE"}})},
      {"kept case", false, Lines({"CAT", "Cat", "THE", "The", "and", "cat", "the"}),
       Records(
           {{1, "CAT"}, {1, "Cat"}, {1, "THE"}, {1, "The"}, {1, "and"}, {1, "cat"}, {1, "the"}})},
      {"numbered lines compare on the word field", true,
       Lines(
           {"CAT" + numbered + "     1", "CAT" + numbered + "     7", "DOG" + numbered + "     2"}),
       Records({{2, "CAT"}, {1, "DOG"}})},
      {"long words differing after 30 characters", false,
       Lines({std::string(30, 'L') + "A", std::string(30, 'L') + "B"}),
       Records({{1, std::string(30, 'L')}, {1, std::string(30, 'L')}})},
      {"long runs, passed over in whole stretches", false,
       Lines(Repeated("CAT", 100)) + Lines({"CATS", "DOG"}) + Lines(Repeated("EEL", 37)),
       Records({{100, "CAT"}, {1, "CATS"}, {1, "DOG"}, {37, "EEL"}})},
      {"empty file", false, "", ""},
      {"line ends of every kind, code 26 ends the text", false,
       "AND\rAND\r\nCAT\r\n\nCAT\rDOG\x1a"
       "EEL\r\n",
       Records({{2, "AND"}, {1, "CAT"}, {1, "\nCAT"}, {1, "DOG"}})},
      {"a last line without its line end", false, "AND\r\nCAT", Records({{1, "AND"}, {1, "CAT"}})},
  };
  for (const Case& c : cases) {
    for (const std::size_t bufferSize : testing::kBufferSizes) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
      std::string records;
      auto in = ReaderOver(c.sorted, bufferSize);
      auto out = WriterInto(&records, bufferSize);
      std::int64_t lines = 0;
      const std::int64_t n = CollapseWordList(
          c.numbered, *in, *out,
          [&](std::int64_t l) {
            // Each line has to be reported once and in order, even in a run of 100 equal words.
            EXPECT_EQ(l, lines + 1);
            lines = l;
          },
          bufferSize);
      // The writer is closed before its text is compared.
      out->Close();
      EXPECT_EQ(records, c.records);
      // The return value is the number of records, not of lines: seven words in the first case
      // give 3.
      EXPECT_EQ(n, static_cast<std::int64_t>(c.records.size() / kCountRecordLength));
    }
  }
}

TEST(WordStatistics, FillsTheBarByFiftieths) {
  struct Case {
    const char* name;
    std::int64_t words;
    std::vector<int> blocksAfterLine;  // lines 1, 2, ...
  };
  const Case cases[] = {
      {"100 words: every second line", 100, {0, 0, 1, 1, 2, 2, 3}},
      {"fewer than 50 words: every line after the second", 7, {0, 0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollapseBar bar(c.words);
    for (std::size_t line = 1; line <= c.blocksAfterLine.size(); ++line) {
      bar.LineRead(static_cast<std::int64_t>(line));
      EXPECT_EQ(bar.blocks(), c.blocksAfterLine[line - 1]) << "line " << line;
    }
  }
  CollapseBar full(10);
  // One block for each line after the second would make 198 here, so this checks that the bar
  // stops when full.
  for (int line = 1; line <= 200; ++line) full.LineRead(line);
  EXPECT_EQ(full.blocks(), CollapseBar::kBlocks);
}

// Converts one character at a time, so width counts characters and not the bytes of the source
// literal.
std::string Closing(int width) {
  std::string line;
  for (int i = 0; i < width; ++i) line += Cp("═");
  return line;
}

struct Output {
  std::string file;
  std::string printer;
};

// Both lists come from one pass over the records. The writers stay with this function, which
// closes them before the texts are returned.
Output WriteOutput(const WordOutputOptions& options, const std::string& records,
                   std::size_t bufferSize) {
  Output out;
  auto in = ReaderOver(records, bufferSize);
  auto file = WriterInto(&out.file, bufferSize);
  auto printer = WriterInto(&out.printer, bufferSize);
  RunWordOutput(options, *in, file.get(), printer.get(), {});
  file->Close();
  printer->Close();
  return out;
}

// The two lists differ in more than their closing width: the file puts the word before its number,
// the printer the number before the word, and the heading lines are worded and indented
// differently.
TEST(WordStatistics, WritesTheFileAndPrinterLists) {
  const std::string records = Records({{1, "AND"}, {3, "CAT"}, {3, "THE"}});
  WordOutputOptions defaults;
  defaults.sourceName = "CATS.TXT";
  const std::string pad(27, ' ');
  const std::string fileBody = Lines({
      "  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
      "           LENGTH 3 - 9999 Characters",
      "  MATCHING UPPER/lower CASE.",
      "************ WORD ************ #  NUMBER   : FREQUENCY",
      "AND" + pad + " #         1 :        1",
      "CAT" + pad + " #         2 :        3",
      "THE" + pad + " #         3 :        3",
  });
  const std::string printerBody = Lines({
      "  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
      "           LENGTH: 3 - 9999 Characters",
      "           MATCHING UPPER/lower CASE.",
      "    WORD # ************ WORD ************ : FREQUENCY",
      "         1 AND" + pad + " :        1",
      "         2 CAT" + pad + " :        3",
      "         3 THE" + pad + " :        3",
  });
  // A record has 34 bytes, so with 1 or 7 bytes per read it always arrives in parts.
  for (const std::size_t bufferSize : {4096, 1, 7}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferSize));
    const Output out = WriteOutput(defaults, records, bufferSize);
    EXPECT_EQ(out.file, fileBody + Lines({Closing(80)}));
    EXPECT_EQ(out.printer, printerBody + Lines({Closing(55)}));
  }
  WordOutputOptions plain = defaults;
  // Without frequencies the file holds bare words, with no padding, headings or closing line.
  plain.withFrequency = false;
  EXPECT_EQ(WriteOutput(plain, records, 2).file, Lines({"AND", "CAT", "THE"}));
}

// Sets the options away from their defaults to bring up the optional heading lines. There are no
// records, yet headings and closing line are still written. The exclusion mark is shown as its
// code, 35, not as a character.
TEST(WordStatistics, HeadersNameEverySetting) {
  WordOutputOptions options;
  options.sourceName = "CATS.TXT";
  options.minLength = 1;
  options.selection = "ca";
  options.selectWithin = true;
  options.keepCase = true;
  options.negativeListUsed = true;
  options.negativeListName = "NEG.LST";
  options.exclusionMark = 35;
  const Output out = WriteOutput(options, "", 4096);
  EXPECT_EQ(out.file,
            Lines({"  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
                   "  ALL WORDS containing <ca> are listed", "  NOT   MATCHING UPPER/lower CASE.",
                   "  NEGATIVE LIST <NEG.LST> has been processed.",
                   "  CHARACTERS between MARKERS [CODE 35 ] NOT INCLUDED.",
                   "************ WORD ************ #  NUMBER   : FREQUENCY", Closing(80)}));
  EXPECT_EQ(
      out.printer,
      Lines({"  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
             "  ALL WORDS containing <ca> are listed", "           NOT MATCHING UPPER/lower CASE.",
             "  NEGATIVE LIST <NEG.LST> processed.",
             "  CHARACTERS between MARKERS [CODE 35 ] NOT LISTED.",
             "    WORD # ************ WORD ************ : FREQUENCY", Closing(55)}));
  options.selectWithin = false;
  // Only the selection line changes with selectWithin, so searching for it is enough.
  EXPECT_NE(WriteOutput(options, "", 4096).file.find("  ALL WORDS BEGINNING with <ca> are listed"),
            std::string::npos);
}

}  // namespace
}  // namespace qv
