#include "word_lists/word_statistics.h"

#include <algorithm>
#include <limits>

#include "platform/cp437.h"

namespace qv {
namespace {

std::string ListForm(std::int64_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string SelectionLine(const WordOutputOptions& o) {
  return std::string("  ALL WORDS ") + (o.selectWithin ? "containing" : "BEGINNING with") + " <" +
         o.selection + "> are listed";
}

// The lines that differ between the file and the printer.
struct HeaderTexts {
  std::string lengthLabel;
  std::string caseLine;
  std::string negativeEnd;
  std::string markEnd;
  std::string columns;
};

std::vector<std::string> HeaderLines(const WordOutputOptions& o, const HeaderTexts& texts) {
  std::vector<std::string> lines;
  lines.push_back("  Numbered WORDS with FREQUENCY of FILE <" + o.sourceName + ">");
  if (o.minLength > 1) {
    lines.push_back(std::string(11, ' ') + texts.lengthLabel + std::to_string(o.minLength) + " - " +
                    std::to_string(o.maxLength) + " Characters");
  }
  if (!o.selection.empty()) lines.push_back(SelectionLine(o));
  lines.push_back(texts.caseLine);
  if (o.negativeListUsed) {
    lines.push_back("  NEGATIVE LIST <" + o.negativeListName + texts.negativeEnd);
  }
  if (o.exclusionMark != 0) {
    lines.push_back("  CHARACTERS between MARKERS [CODE" + ListForm(o.exclusionMark) +
                    texts.markEnd);
  }
  lines.push_back(texts.columns);
  return lines;
}

std::vector<std::string> FileHeader(const WordOutputOptions& o) {
  const std::string stars(12, '*');
  return HeaderLines(
      o, {"LENGTH ", std::string(o.keepCase ? "  NOT " : "") + "  MATCHING UPPER/lower CASE.",
          "> has been processed.", "] NOT INCLUDED.",
          stars + " WORD " + stars + " #  NUMBER   : FREQUENCY"});
}

std::vector<std::string> PrinterHeader(const WordOutputOptions& o) {
  return HeaderLines(
      o,
      {"LENGTH: ", std::string(11, ' ') + (o.keepCase ? "NOT " : "") + "MATCHING UPPER/lower CASE.",
       "> processed.", "] NOT LISTED.", "    WORD # ************ WORD ************ : FREQUENCY"});
}

std::string Repeated(std::string_view utf8, int times) {
  const std::string one = Cp(utf8);
  std::string line;
  for (int i = 0; i < times; ++i) line += one;
  return line;
}

void WriteLines(ByteWriter& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.WriteLine(line);
}

}  // namespace

std::string EncodeCountRecord(std::int64_t count, std::string_view word) {
  const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(
      std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max())));
  std::string record(4, '\0');
  for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return record + WordField(word);
}

WordCountRecord DecodeCountRecord(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
  return {static_cast<std::int32_t>(value), std::string(bytes.substr(4, kWordField))};
}

bool CollapseBar::LineRead(std::int64_t linesRead) {
  if (linesRead <= threshold_) return false;
  threshold_ += step_;
  if (blocks_ == kBlocks) return false;
  ++blocks_;
  return true;
}

std::int64_t CollapseWordList(bool numbered, ByteReader& sorted, ByteWriter& records,
                              const std::function<void(std::int64_t)>& progress) {
  std::string previous;
  std::int64_t count = 1;
  std::int64_t written = 0;
  std::int64_t lines = 0;
  for (std::string line; sorted.ReadLine(line);) {
    if (progress) progress(++lines);
    if (numbered && line.size() > kWordField) line.resize(kWordField);
    if (line == previous) {
      ++count;
      continue;
    }
    if (!previous.empty()) {
      records.Write(EncodeCountRecord(count, previous));
      ++written;
      count = 1;
    }
    previous.swap(line);
  }
  if (!previous.empty()) {
    records.Write(EncodeCountRecord(count, previous));
    ++written;
  }
  return written;
}

WordOutputOptions OutputOptionsOf(const WordListOptions& list, std::string sourceName,
                                  bool withFrequency) {
  WordOutputOptions o;
  o.withFrequency = withFrequency;
  o.sourceName = std::move(sourceName);
  o.minLength = list.minLength;
  o.maxLength = list.maxLength;
  o.selection = list.selection;
  o.selectWithin = list.selectWithin;
  o.keepCase = list.keepCase;
  o.negativeListUsed = list.useNegativeList;
  o.negativeListName = list.negativeListName;
  o.exclusionMark = list.exclusionMark;
  return o;
}

void RunWordOutput(const WordOutputOptions& options, ByteReader& records, ByteWriter* file,
                   ByteWriter* printer,
                   const std::function<void(std::int64_t, std::string_view)>& progress) {
  if (file != nullptr && options.withFrequency) WriteLines(*file, FileHeader(options));
  if (printer != nullptr) WriteLines(*printer, PrinterHeader(options));
  std::string bytes(kCountRecordLength, '\0');
  for (std::int64_t n = 1; records.Read(bytes.data(), bytes.size()) == bytes.size(); ++n) {
    const WordCountRecord record = DecodeCountRecord(bytes);
    if (progress) progress(n, record.word);
    if (file != nullptr) {
      if (options.withFrequency) {
        file->WriteLine(record.word + " #" + RightAligned(n, 10) + " :" +
                        RightAligned(record.count, 9));
      } else {
        file->WriteLine(TrimTrailingBlanks(record.word));
      }
    }
    if (printer != nullptr) {
      printer->WriteLine(RightAligned(n, 10) + " " + record.word + " :" +
                         RightAligned(record.count, 9));
    }
  }
  if (printer != nullptr) printer->WriteLine(Repeated("═", 55));
  if (file != nullptr && options.withFrequency) file->WriteLine(Repeated("═", 80));
}

}  // namespace qv
