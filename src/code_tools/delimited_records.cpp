#include "code_tools/delimited_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

std::string_view Trimmed(std::string_view text) {
  const char* from = text.data();
  const char* to = from + text.size();
  while (from < to && *from == ' ') ++from;
  while (to > from && to[-1] == ' ') --to;
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

// The copy's bytes gathered into large pieces: fields are short, and a call to the writer for
// each one costs more than the copying. Flush() before the writer is closed.
class Output {
 public:
  explicit Output(ByteWriter& sink) : sink_(sink), buffer_(new char[kPiece]) {}
  void Write(std::string_view bytes) {
    if (used_ + bytes.size() > kPiece) Flush();
    if (bytes.size() > kPiece) {
      sink_.Write(bytes);
      return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Blanks(std::size_t count) {
    while (count > 0) {
      if (used_ == kPiece) Flush();
      const std::size_t take = std::min(count, kPiece - used_);
      std::memset(buffer_.get() + used_, ' ', take);
      used_ += take;
      count -= take;
    }
  }
  void Flush() {
    sink_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  ByteWriter& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// The reading loop's window over a block buffer. A byte enters the window when it is read and
// leaves it, into the field, only when the window holds more than the longer delimiter; after
// every byte read the front of the window is tested for the record delimiter, then the field
// delimiter (not within quotes). So every delimiter is seen at the front before its bytes could
// leave. The loop below keeps the same decisions with the whole block in view: held_ is how
// many bytes behind the front had been read when it became the front, which decides, when the
// field delimiter is the start of the record delimiter, which of them is seen first.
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
    fieldLineEnds_ = static_cast<std::size_t>(std::count(field_.begin(), field_.end(), '\n'));
    recordLineEnds_ = static_cast<std::size_t>(std::count(record_.begin(), record_.end(), '\n'));
  }

  std::int64_t Run() {
    while (!endOfData_) {
      if (end_ - front_ <= widest_ && !sourceEnded_) {
        Refill();
        continue;
      }
      if (front_ == end_) break;
      const bool atEnd = end_ - front_ <= widest_;
      if (!atEnd) {
        TakeOrdinaryRun();
        if (end_ - front_ <= widest_) continue;
      }
      Decide(atEnd);
    }
    // The last record is finished like every other record.
    if (!endOfData_) EndRecord();
    sink_.Flush();
    for (int k = 0; k < n_; ++k) o_.fields[k].length = fields_[k].length;
    return lines_;
  }

 private:
  static constexpr std::size_t kNever = ~std::size_t{0};

  // The bytes that stop a run: within quotes the field delimiter does not count.
  void MarkSpecialBytes() {
    std::array<bool, 256> base{};
    if (!record_.empty()) base[static_cast<unsigned char>(record_[0])] = true;
    base[static_cast<unsigned char>(kEndOfFile)] = true;
    base['\n'] = true;  // counted as lines
    if (quotes_) base[static_cast<unsigned char>(kQuote)] = true;
    if (o_.cleaning) {
      for (int c = 0; c < 32; ++c) base[c] = true;
      base[255] = true;
    }
    special_[1] = base;
    special_[0] = base;
    special_[0][static_cast<unsigned char>(field_[0])] = true;
    quoteLeaves_ = quotes_ && field_[0] != kQuote && (record_.empty() || record_[0] != kQuote);
  }

  // Moves what is left to the buffer's start and reads the next block behind it.
  void Refill() {
    const std::size_t left = end_ - front_;
    std::memmove(buffer_.data(), buffer_.data() + front_, left);
    front_ = 0;
    end_ = left;
    const std::size_t got = source_.Read(buffer_.data() + left, block_);
    end_ += got;
    sourceEnded_ = got == 0;
  }

  void CountLine() {
    ++lines_;
    if (progress_) progress_(lines_);
  }

  void CountLines(std::size_t count) {
    while (count-- > 0) CountLine();
  }

  // A byte that starts no delimiter and needs no handling leaves the window as the next one is
  // read; so a run of them goes to the field at once. Lines are counted as their LF passes the
  // front (in a field, a delimiter or a window emptied at code 26): every LF read counts once.
  // A double quote that starts no delimiter leaves like them, switching the quotes.
  void TakeOrdinaryRun() {
    const std::size_t limit = end_ - widest_;
    const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (;;) {
      const std::array<bool, 256>& special = special_[inQuotes_ ? 1 : 0];
      std::size_t stop = front_;
      while (stop + 4 <= limit && !(special[data[stop]] | special[data[stop + 1]] |
                                    special[data[stop + 2]] | special[data[stop + 3]])) {
        stop += 4;
      }
      while (stop < limit && !special[data[stop]]) ++stop;
      if (stop > front_) {
        if (k_ <= n_) AppendToField(std::string_view(buffer_.data() + front_, stop - front_));
        front_ = stop;
        held_ = widest_;
      }
      if (stop == limit || !quoteLeaves_ || data[stop] != kQuote) return;
      if (k_ <= n_) {
        inQuotes_ = !inQuotes_;
        presumed_ = false;
      }
      ++front_;
      held_ = widest_;
    }
  }

  bool FrontIs(const std::string& delimiter) const {
    if (end_ - front_ < delimiter.size()) return false;
    const char* at = buffer_.data() + front_;
    for (const char c : delimiter) {
      if (*at++ != c) return false;
    }
    return true;
  }

  // The window size at which a delimiter at the front is seen, or kNever. Bytes are read one by
  // one up to `most` (one more than the longer delimiter, or what is left at the source's end).
  std::size_t SeenAt(const std::string& delimiter, std::size_t most) const {
    if (delimiter.empty() || !FrontIs(delimiter)) return kNever;
    const std::size_t seen = std::max(std::min(held_ + 1, most), delimiter.size());
    return seen <= most ? seen : kNever;
  }

  // What the window does at its front: a record end, a field end or a byte leaving.
  void Decide(bool atEnd) {
    const std::size_t most = atEnd ? end_ - front_ : widest_ + 1;
    const std::size_t record = SeenAt(record_, most);
    const std::size_t field = inQuotes_ ? kNever : SeenAt(field_, most);
    if (record != kNever && record <= field) {
      front_ += record_.size();
      held_ = record - record_.size();
      CountLines(recordLineEnds_);
      EndRecord();
    } else if (field != kNever) {
      front_ += field_.size();
      held_ = field - field_.size();
      CountLines(fieldLineEnds_);
      presumed_ = false;
      EndField();
    } else {
      held_ = most - 1;
      Leave(buffer_[front_++], most - 1);
    }
  }

  // c leaves the window, which still holds `behind` bytes read after it.
  void Leave(char c, std::size_t behind) {
    if (c == '\n') CountLine();
    if (c == kEndOfFile) {
      endOfData_ = true;
      CountLines(static_cast<std::size_t>(
          std::count(buffer_.data() + front_, buffer_.data() + front_ + behind, '\n')));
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

  // Whether the field text would be all blanks once fitted to the current field.
  bool IsBlankWhenFitted() const {
    const RecordField& f = FieldAt(k_);
    std::string fitted = text_;
    FitField(fitted, f.length, f.type);
    return fitted.find_first_not_of(' ') == std::string::npos;
  }

  // FitField, trailing blanks removed with variable output, written with its delimiter.
  void WriteField(int k) {
    const RecordField& f = FieldAt(k);
    if (f.type == 3 || f.type == 4) {
      FitField(text_, f.length, f.type);
      if (o_.variableOutput) TrimTrailing(text_);
      sink_.Write(text_);
    } else {
      WriteFitted(f);
    }
    if (k != n_ || o_.trailingDelimiter) sink_.Write(o_.newFieldDelimiter);
  }

  // FitField for the types that keep every sign, straight into the sink.
  void WriteFitted(const RecordField& f) {
    const auto length = static_cast<std::size_t>(f.length < 0 ? 0 : f.length);
    std::string_view value = text_;
    if (f.type != 0 || value.size() > length) value = Trimmed(value);
    if (value.size() > length) value = value.substr(0, length);
    const std::size_t pad = length - value.size();
    if (f.type == 2 && !(o_.variableOutput && value.empty())) WriteBlanks(pad);
    if (o_.variableOutput) {
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    sink_.Write(value);
    if (f.type != 2 && !o_.variableOutput) WriteBlanks(pad);
  }

  void WriteBlanks(std::size_t count) { sink_.Blanks(count); }

  void EndRecord() {
    if (!presumed_) {
      if (pass_ == DelimitedPass::kCalculate) {
        Measure();
      } else {
        // A record whose only content is a blank first field is not written.
        if (k_ > 1 || !IsBlankWhenFitted()) {
          for (int m = k_; m <= n_; ++m) {
            WriteField(m);
            text_.clear();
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

  DelimitedPass pass_;
  DelimitedOptions& o_;
  ByteReader& source_;
  Output sink_;
  const LineProgress& progress_;
  int n_;
  const std::string& field_;
  const std::string& record_;
  std::size_t widest_;
  bool quotes_;
  std::size_t fieldLineEnds_ = 0;  // LF bytes in the old delimiters
  std::size_t recordLineEnds_ = 0;
  std::vector<RecordField> fields_;
  std::array<std::array<bool, 256>, 2> special_{};  // by in-quotes
  bool quoteLeaves_ = false;
  std::size_t block_;
  std::vector<char> buffer_;
  std::size_t front_ = 0;
  std::size_t held_ = 0;  // bytes behind the front read when it became the front
  std::size_t end_ = 0;
  bool sourceEnded_ = false;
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
