#include "word_lists/word_statistics.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/cp437.h"
#include "platform/list_form.h"

namespace qv {
namespace {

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

// The lines of a reader by the text rules, read in large blocks: the word list has tens of
// millions of short lines, and a line-by-line read costs more than the collapse itself.
class LineBlocks {
 public:
  LineBlocks(ByteReader& in, std::size_t blockSize) : in_(in), block_(blockSize, '\0') {}

  // The next line, or false at the end of the text. The view lasts until the next call.
  bool Next(std::string_view& line) {
    for (;;) {
      if (pos_ == size_ && !Refill()) return Last(line);
      if (skipLf_) {
        skipLf_ = false;
        if (block_[pos_] == '\n' && ++pos_ == size_) continue;
      }
      const char* start = block_.data() + pos_;
      const char* stop = block_.data() + size_;
      const char* end = start;
      while (end != stop && *end != '\r') ++end;
      if (end == stop) {
        carry_.append(start, end);
        pos_ = size_;
        continue;
      }
      pos_ = static_cast<std::size_t>(end - block_.data()) + 1;
      skipLf_ = true;
      if (carry_.empty()) {
        line = std::string_view(start, end - start);
      } else {
        lineCopy_.swap(carry_);
        lineCopy_.append(start, end);
        carry_.clear();
        line = lineCopy_;
      }
      return true;
    }
  }

  // Passes over the lines just after the one Next gave that are that same line, as far as they
  // lie whole in the block; returns how many. A sorted word list repeats most lines many times,
  // and whole runs of them are compared at once.
  std::int64_t SkipRepeats(std::string_view line) {
    if (!skipLf_) return 0;
    // After the CR: each repeat is LF, the line, CR.
    const std::size_t unit = line.size() + 2;
    const char* at = block_.data() + pos_;
    const std::size_t room = (size_ - pos_) / unit;
    if (room == 0 || at[0] != '\n' || at[unit - 1] != '\r' ||
        std::memcmp(at + 1, line.data(), line.size()) != 0) {
      return 0;
    }
    // Units known to repeat the first double while they compare equal, then halve.
    std::size_t units = 1;
    for (std::size_t step = 1; step > 0 && units < room;) {
      const std::size_t n = std::min({step, units, room - units});
      if (std::memcmp(at + units * unit, at, n * unit) == 0) {
        units += n;
        step = 2 * n;
      } else {
        step = n / 2;
      }
    }
    pos_ += units * unit;
    return static_cast<std::int64_t>(units);
  }

 private:
  // Code 26 ends the text: the block is cut there and nothing more is read.
  bool Refill() {
    if (ended_) return false;
    size_ = in_.Read(block_.data(), block_.size());
    pos_ = 0;
    const std::size_t eof = std::string_view(block_.data(), size_).find('\x1a');
    if (eof != std::string_view::npos) {
      size_ = eof;
      ended_ = true;
    }
    return size_ > 0;
  }

  // A last line without its CR counts when it holds something.
  bool Last(std::string_view& line) {
    if (carry_.empty()) return false;
    lineCopy_.swap(carry_);
    carry_.clear();
    line = lineCopy_;
    return true;
  }

  ByteReader& in_;
  std::string block_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool skipLf_ = false;
  bool ended_ = false;
  std::string carry_;
  std::string lineCopy_;
};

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
                              const LineProgress& progress, std::size_t blockSize) {
  LineBlocks lines(sorted, blockSize);
  std::string previous;
  std::int64_t count = 1;
  std::int64_t written = 0;
  std::int64_t read = 0;
  for (std::string_view line; lines.Next(line);) {
    if (progress) progress(++read);
    // Whole lines repeat only where they are not cut to the word field.
    const std::int64_t repeats = numbered ? 0 : lines.SkipRepeats(line);
    for (std::int64_t r = 0; progress && r < repeats; ++r) progress(++read);
    if (numbered) line = line.substr(0, kWordField);
    if (line == previous) {
      count += 1 + repeats;
      continue;
    }
    if (!previous.empty()) {
      records.Write(EncodeCountRecord(count, previous));
      ++written;
      count = 1 + repeats;
    } else {
      count += repeats;
    }
    previous.assign(line);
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
