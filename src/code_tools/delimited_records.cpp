#include "code_tools/delimited_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/errors.h"

namespace qv {
namespace {

constexpr std::size_t kMostFieldText = 32767;
constexpr int kErrOutOfStringSpace = 14;
constexpr char kEndOfFile = 26;
constexpr char kQuote = '"';

bool IsNumberSign(char c) {
  return (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '+' || c == '.' || c == '\'';
}

void TrimTrailing(std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
}

void TrimLeading(std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The window of the reading loop over a block buffer: the bytes [front_, arrived_) have been
// read but not yet given to a field. A byte leaves the window only when it holds more than the
// longer delimiter, so every delimiter is tested at the front before its bytes can leave.
class DelimitedReader {
 public:
  DelimitedReader(DelimitedPass pass, DelimitedOptions& o, ByteReader& source, ByteWriter& sink,
                  const LineProgress& progress, std::size_t blockSize)
      : pass_(pass),
        o_(o),
        source_(source),
        sink_(sink),
        progress_(progress),
        n_(static_cast<int>(o.fields.size())),
        field_(o.oldFieldDelimiter),
        record_(o.oldRecordDelimiter),
        widest_(std::max(field_.size(), record_.size())),
        quotes_(field_.size() == 1),
        block_(std::max<std::size_t>(blockSize, 1)),
        buffer_(block_ + widest_ + 1) {
    // Index n + 1 stands for the absent field behind the last one.
    fields_.assign(o.fields.begin(), o.fields.end());
    fields_.resize(static_cast<std::size_t>(n_) + 2);
    MarkSpecialBytes();
  }

  std::int64_t Run() {
    while (!endOfData_) {
      if (arrived_ == end_ && !Refill()) break;
      if (arrived_ - front_ == widest_) TakeOrdinaryRun();
      if (arrived_ == end_) continue;
      Arrive();
      TestFront(false);
    }
    if (!endOfData_) FinishSource();
    for (int k = 0; k < n_; ++k) o_.fields[k].length = fields_[k].length;
    return lines_;
  }

 private:
  void MarkSpecialBytes() {
    special_.fill(false);
    special_[static_cast<unsigned char>(field_[0])] = true;
    if (!record_.empty()) special_[static_cast<unsigned char>(record_[0])] = true;
    special_[static_cast<unsigned char>(kEndOfFile)] = true;
    if (quotes_) special_[static_cast<unsigned char>(kQuote)] = true;
    if (o_.cleaning) {
      for (int c = 0; c < 32; ++c) special_[c] = true;
      special_[255] = true;
    }
  }

  // Moves the window to the buffer's start and reads the next block behind it.
  bool Refill() {
    const std::size_t held = arrived_ - front_;
    std::memmove(buffer_.data(), buffer_.data() + front_, held);
    front_ = 0;
    arrived_ = end_ = held;
    end_ += source_.Read(buffer_.data() + held, block_);
    return end_ > arrived_;
  }

  void Arrive() {
    if (buffer_[arrived_++] == '\n') CountLine();
  }

  void CountLine() {
    ++lines_;
    if (progress_) progress_(lines_);
  }

  // With a full window and an ordinary byte in front, the byte leaves as the next one arrives;
  // so a run of ordinary bytes goes to the field at once, their arrivals counted for the lines.
  void TakeOrdinaryRun() {
    const std::size_t limit = end_ - widest_;
    const char* data = buffer_.data();
    std::size_t stop = front_;
    while (stop < limit && !special_[static_cast<unsigned char>(data[stop])]) ++stop;
    if (stop == front_) return;
    const char* from = data + arrived_;
    const char* to = data + stop + widest_;
    while ((from = static_cast<const char*>(std::memchr(from, '\n', to - from))) != nullptr) {
      CountLine();
      ++from;
    }
    if (k_ <= n_) AppendToField(std::string_view(data + front_, stop - front_));
    front_ = stop;
    arrived_ = stop + widest_;
  }

  bool FrontIs(const std::string& delimiter) const {
    return arrived_ - front_ >= delimiter.size() &&
           std::memcmp(buffer_.data() + front_, delimiter.data(), delimiter.size()) == 0;
  }

  // One delimiter test at the front; at the end of the source every byte may leave.
  void TestFront(bool atEnd) {
    if (!record_.empty() && FrontIs(record_)) {
      front_ += record_.size();
      EndRecord();
    } else if (!inQuotes_ && FrontIs(field_)) {
      front_ += field_.size();
      presumed_ = false;
      EndField();
    } else if (atEnd || arrived_ - front_ > widest_) {
      Leave(buffer_[front_++]);
    }
  }

  void Leave(char c) {
    if (c == kEndOfFile) {
      endOfData_ = true;
      front_ = arrived_;
      EndRecord();
      return;
    }
    if (k_ > n_) return;
    const auto u = static_cast<unsigned char>(c);
    presumed_ = false;
    if (o_.cleaning && (u == 9 || u == 255)) {
      c = ' ';
    } else if (o_.cleaning && u < 32) {
      return;
    } else if (quotes_ && c == kQuote) {
      inQuotes_ = !inQuotes_;
      return;
    }
    AppendToField(std::string_view(&c, 1));
  }

  void AppendToField(std::string_view bytes) {
    presumed_ = false;
    if (text_.size() + bytes.size() > kMostFieldText) RaiseError(kErrOutOfStringSpace);
    text_.append(bytes);
  }

  void Measure() {
    if (o_.leftAdjust) TrimLeading(text_);
    TrimTrailing(text_);
    int& length = fields_[k_ - 1].length;
    if (k_ <= n_ && static_cast<int>(text_.size()) > length)
      length = static_cast<int>(text_.size());
  }

  const RecordField& FieldAt(int k) const { return fields_[k - 1]; }

  void WriteField(int k) {
    if (o_.variableOutput) TrimTrailing(text_);
    sink_.Write(text_);
    if (k != n_ || o_.trailingDelimiter) sink_.Write(o_.newFieldDelimiter);
  }

  void EndRecord() {
    if (!presumed_) {
      if (pass_ == DelimitedPass::kCalculate) {
        Measure();
      } else {
        FitField(text_, FieldAt(k_).length, FieldAt(k_).type);
        // A record whose only content is a blank first field is not written.
        if (k_ > 1 || !IsBlank(text_)) {
          for (int m = k_; m <= n_; ++m) {
            WriteField(m);
            text_.assign(static_cast<std::size_t>(FieldAt(m + 1).length), ' ');
          }
          sink_.Write(o_.newRecordDelimiter);
        }
      }
    }
    text_.clear();
    k_ = 1;
    inQuotes_ = false;
  }

  void EndField() {
    if (k_ > n_) return;
    if (pass_ == DelimitedPass::kCalculate) {
      Measure();
    } else {
      FitField(text_, FieldAt(k_).length, FieldAt(k_).type);
      WriteField(k_);
    }
    text_.clear();
    ++k_;
    if (k_ > n_ && o_.presume) {
      if (pass_ == DelimitedPass::kHandle) sink_.Write(o_.newRecordDelimiter);
      k_ = 1;
      presumed_ = true;
    }
  }

  // The window's last bytes go through the same tests as every other byte, and the last record
  // is finished like every other record.
  void FinishSource() {
    while (front_ < arrived_ && !endOfData_) TestFront(true);
    if (!endOfData_) EndRecord();
  }

  DelimitedPass pass_;
  DelimitedOptions& o_;
  ByteReader& source_;
  ByteWriter& sink_;
  const LineProgress& progress_;
  int n_;
  const std::string& field_;
  const std::string& record_;
  std::size_t widest_;
  bool quotes_;
  std::vector<RecordField> fields_;
  std::array<bool, 256> special_{};
  std::size_t block_;
  std::vector<char> buffer_;
  std::size_t front_ = 0;
  std::size_t arrived_ = 0;
  std::size_t end_ = 0;
  std::string text_;  // the field text E
  int k_ = 1;         // the field index K
  bool inQuotes_ = false;
  bool presumed_ = false;
  bool endOfData_ = false;
  std::int64_t lines_ = 0;
};

}  // namespace

void FitField(std::string& value, int length, int type) {
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  if (type != 0 || value.size() > size) {
    TrimLeading(value);
    TrimTrailing(value);
  }
  if (type == 3 || type == 4) std::erase_if(value, [](char c) { return !IsNumberSign(c); });
  if (value.size() > size) {
    value.resize(size);
  } else if (type == 2 || type == 4) {
    value.insert(0, size - value.size(), ' ');
  } else {
    value.append(size - value.size(), ' ');
  }
}

void PrepareCalculation(DelimitedOptions& options) {
  const int start = !options.leftAdjust && options.variableOutput ? 79 : 0;
  for (RecordField& field : options.fields) {
    field.type = options.leftAdjust ? 1 : 0;
    field.length = start;
  }
}

std::int64_t RunDelimitedPass(DelimitedPass pass, DelimitedOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress,
                              std::size_t blockSize) {
  return DelimitedReader(pass, options, source, sink, progress, blockSize).Run();
}

}  // namespace qv
