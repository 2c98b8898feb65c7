// The counting half of the word list: the sorted word-list file collapsed into counting records
// (one per distinct word, in "QUA-VEL.TMP"), and the records written out as a list of distinct
// words, with or without their frequency, to a file and to the printer. Progress is reported per
// line read and per record written; file and printer errors pass through as RuntimeError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/progress.h"
#include "platform/streams.h"
#include "word_lists/word_list.h"

namespace qv {

inline constexpr std::string_view kCountFileName = "QUA-VEL.TMP";
inline constexpr std::size_t kCountRecordLength = 34;

// One distinct word and the number of its occurrences.
struct WordCountRecord {
  std::int32_t count = 0;
  std::string word;  // the word field: 30 characters
};

// 34 bytes: the count (signed 32-bit, little-endian), then the word cut or padded to 30.
std::string EncodeCountRecord(std::int64_t count, std::string_view word);
// Requires: bytes of the record length.
WordCountRecord DecodeCountRecord(std::string_view bytes);

// The bar of 50 blocks shown while the sorted words are collapsed.
class CollapseBar {
 public:
  static constexpr int kBlocks = 50;
  explicit CollapseBar(std::int64_t wordsFound) : step_(wordsFound / kBlocks) {}
  // Called once per line read; true when a block was added.
  bool LineRead(std::int64_t linesRead);
  int blocks() const { return blocks_; }

 private:
  std::int64_t step_;
  std::int64_t threshold_ = 2;
  int blocks_ = 0;
};

// Reads the sorted word-list file (by the text rules, blockSize bytes at a time) and writes one
// record per run of equal words; numbered lines are compared on their word field only.
// progress gets the lines read. Returns the records.
std::int64_t CollapseWordList(bool numbered, ByteReader& sorted, ByteWriter& records,
                              const LineProgress& progress,
                              std::size_t blockSize = std::size_t{1} << 16);

// What the output headers say about the run.
struct WordOutputOptions {
  bool withFrequency = true;
  std::string sourceName;
  int minLength = 3;
  int maxLength = 9999;
  std::string selection;
  bool selectWithin = false;
  bool keepCase = false;
  bool negativeListUsed = false;
  std::string negativeListName;
  int exclusionMark = 0;
};

WordOutputOptions OutputOptionsOf(const WordListOptions& list, std::string sourceName,
                                  bool withFrequency);

// Writes the records to the file and the printer (either may be null), each with its header and
// closing line. progress gets the record number and its word field before it is written.
void RunWordOutput(const WordOutputOptions& options, ByteReader& records, ByteWriter* file,
                   ByteWriter* printer,
                   const std::function<void(std::int64_t, std::string_view)>& progress);

// Sections after the scan of the word-list procedure: statistics, sort, records, browsing,
// output and the end question.
void FinishWordList(const WordListOptions& options, const WordListCounters& counters);

}  // namespace qv
