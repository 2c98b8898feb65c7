#include "code_tools/delimited_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "code_tools/data_bank_output.h"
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

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Bytes readable behind every field text and delimiter, so that short ones are copied in whole
// vectors.
constexpr std::size_t kReadSlack = 32;

// Copies count bytes in whole vectors: up to kReadSlack - 1 bytes behind them are read and
// written as well.
void CopyWhole(char* to, const char* from, std::size_t count) {
  for (std::size_t i = 0; i < count; i += kReadSlack) std::memcpy(to + i, from + i, kReadSlack);
}

void BlanksWhole(char* to, std::size_t count) {
  for (std::size_t i = 0; i < count; i += kReadSlack) std::memset(to + i, ' ', kReadSlack);
}

// Which of 64 bytes are double quotes, field delimiter codes, record delimiter starts, or codes
// that a record taken whole must not hold (code 26, LF, and with cleaning the control codes and
// 255), one bit a byte.
struct RecordMasks {
  std::uint64_t quotes = 0;
  std::uint64_t field = 0;
  std::uint64_t recordStart = 0;
  std::uint64_t other = 0;
};

class RecordCodes {
 public:
  RecordCodes(char field, char recordStart, bool cleaning)
      : field_(field), recordStart_(recordStart), cleaning_(cleaning) {}

#if defined(__x86_64__)
  RecordMasks At(const char* at) const {
    RecordMasks m;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kEndOfFile)),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      if (cleaning_) {
        const __m128i control = _mm_cmpeq_epi8(
            _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_setzero_si128());
        other = _mm_or_si128(other, _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(-1))));
      }
      const int shift = 16 * k;
      m.quotes |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(kQuote))) << shift;
      m.field |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(field_))) << shift;
      m.recordStart |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(recordStart_))) << shift;
      m.other |= Bits(other) << shift;
    }
    return m;
  }
#else
  RecordMasks At(const char* at) const {
    RecordMasks m;
    for (int k = 0; k < 64; ++k) {
      const char c = at[k];
      const auto u = static_cast<unsigned char>(c);
      const bool other = c == kEndOfFile || c == '\n' || (cleaning_ && (u < 32 || u == 255));
      m.quotes |= std::uint64_t{c == kQuote} << k;
      m.field |= std::uint64_t{c == field_} << k;
      m.recordStart |= std::uint64_t{c == recordStart_} << k;
      m.other |= std::uint64_t{other} << k;
    }
    return m;
  }
#endif

 private:
#if defined(__x86_64__)
  static std::uint64_t Bits(__m128i hits) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))};
  }
#endif

  char field_;
  char recordStart_;
  bool cleaning_;
};

constexpr std::size_t kMaskSpan = 64;    // bytes a RecordMasks covers
constexpr std::size_t kRecordWords = 4;  // the longest record taken whole, in masks
// Bytes readable behind the source's bytes in view: the masks of a record taken whole.
constexpr std::size_t kPieceSlack = kMaskSpan * kRecordWords;
static_assert(kPieceSlack <= PiecePipeline::kSlack);

// For every bit, whether an odd number of bits stand at or before it.
std::uint64_t PrefixParity(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// The field text E: a stretch of the block buffer while its bytes stand there one after the
// other (a field without quotes inside, the common case), else a copy of its own.
class FieldText {
 public:
  FieldText() : own_(new char[kMostFieldText + kReadSlack]) {}

  void Append(const char* bytes, std::size_t count) {
    if (size_ + count > kMostFieldText) RaiseError(kErrOutOfStringSpace);
    if (!owned_) {
      if (size_ == 0) {
        view_ = bytes;
        size_ = count;
        return;
      }
      if (view_ + size_ == bytes) {
        size_ += count;
        return;
      }
      Own();
    }
    std::memcpy(own_.get() + size_, bytes, count);
    size_ += count;
  }
  void Append(char c) {
    if (size_ + 1 > kMostFieldText) RaiseError(kErrOutOfStringSpace);
    Own();
    own_[size_++] = c;
  }
  // Before the block buffer moves.
  void Own() {
    if (owned_) return;
    if (size_ > 0) std::memcpy(own_.get(), view_, size_);
    view_ = own_.get();
    owned_ = true;
  }
  void Clear() {
    size_ = 0;
    owned_ = false;
  }
  // Readable kReadSlack bytes behind its end.
  std::string_view View() const { return std::string_view(size_ == 0 ? nullptr : view_, size_); }

 private:
  std::unique_ptr<char[]> own_;
  const char* view_ = nullptr;
  std::size_t size_ = 0;
  bool owned_ = false;
};

// The reading loop's window over a block buffer. A byte enters the window when it is read and
// leaves it, into the field, only when the window holds more than the longer delimiter; after
// every byte read the front of the window is tested for the record delimiter, then the field
// delimiter (not within quotes). So every delimiter is seen at the front before its bytes could
// leave. The loop below keeps the same decisions with the whole block in view: held_ is how
// many bytes behind the front had been read when it became the front, which decides, when the
// field delimiter is the start of the record delimiter, which of them is seen first.
//
// With a field delimiter of one code that does not start the record delimiter, the two can
// never both stand at the front, so the window decides byte after byte in order of the source:
// the record delimiter where it stands, else the field delimiter out of quotes, else the byte
// leaves. TakeInOrder() runs that loop straight over the block, the common case.
//
// The reader starts at the start of the source or of a record: `start` holds the bytes read so
// far and source the rest, or, with source null, `start` is all there is (a piece of the source
// readable kPieceSlack bytes behind its end). lines: the LF bytes before `start`.
template <class Output>
class DelimitedReader {
 public:
  DelimitedReader(DelimitedPass pass, DelimitedOptions& o, std::string_view start,
                  ByteReader* source, Output& sink, const LineProgress& progress,
                  std::size_t blockSize, std::int64_t lines)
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
        inOrder_(field_.size() == 1 && (record_.empty() || record_[0] != field_[0])),
        block_(std::max<std::size_t>(blockSize, 1)),
        wholeRecords_(CanTakeWholeRecords(o)),
        recordCodes_(field_[0], record_.empty() ? kEndOfFile : record_[0], o.cleaning),
        lines_(lines) {
    if (source_ == nullptr) {
      data_ = start.data();
      sourceEnded_ = true;
    } else {
      buffer_.resize(std::max(block_, start.size()) + widest_ + kPieceSlack);
      if (!start.empty()) std::memcpy(buffer_.data(), start.data(), start.size());
      data_ = buffer_.data();
    }
    end_ = start.size();
    // Index n + 1 stands for the absent field behind the last one.
    fields_.assign(o.fields.begin(), o.fields.end());
    fields_.resize(static_cast<std::size_t>(n_) + 2);
    MarkSpecialBytes();
    fieldLineEnds_ = static_cast<std::size_t>(std::count(field_.begin(), field_.end(), '\n'));
    recordLineEnds_ = static_cast<std::size_t>(std::count(record_.begin(), record_.end(), '\n'));
    newField_.assign(o.newFieldDelimiter.begin(), o.newFieldDelimiter.end());
    newField_.resize(newField_.size() + kReadSlack);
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
        if (inOrder_) {
          TakeInOrder();
        } else {
          TakeOrdinaryRun();
        }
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
  static constexpr int kMostFieldEnds = 64;  // in a record taken whole

  // Whether records can be taken whole: quotes, field delimiters and record ends told apart.
  static bool CanTakeWholeRecords(const DelimitedOptions& o) {
    const std::string& f = o.oldFieldDelimiter;
    const std::string& r = o.oldRecordDelimiter;
    if (f.size() != 1 || r.empty() || r[0] == f[0] || r[0] == kQuote || r[0] == kEndOfFile) {
      return false;
    }
    const auto u = static_cast<unsigned char>(f[0]);
    return f[0] != kQuote && f[0] != kEndOfFile && f[0] != '\n' &&
           !(o.cleaning && (u < 32 || u == 255));
  }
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
    text_.Own();
    const std::size_t left = end_ - front_;
    std::memmove(buffer_.data(), buffer_.data() + front_, left);
    front_ = 0;
    end_ = left;
    const std::size_t got = source_->Read(buffer_.data() + left, block_);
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

  // The end of the next run of bytes that are not special, from `from` up to limit.
  std::size_t RunEnd(std::size_t from, std::size_t limit) const {
    const std::array<bool, 256>& special = special_[inQuotes_ ? 1 : 0];
    const auto* data = reinterpret_cast<const unsigned char*>(data_);
    std::size_t stop = from;
    while (stop + 4 <= limit && !(special[data[stop]] | special[data[stop + 1]] |
                                  special[data[stop + 2]] | special[data[stop + 3]])) {
      stop += 4;
    }
    while (stop < limit && !special[data[stop]]) ++stop;
    return stop;
  }

  // A byte that starts no delimiter and needs no handling leaves the window as the next one is
  // read; so a run of them goes to the field at once. Lines are counted as their LF passes the
  // front (in a field, a delimiter or a window emptied at code 26): every LF read counts once.
  // A double quote that starts no delimiter leaves like them, switching the quotes.
  void TakeOrdinaryRun() {
    const std::size_t limit = end_ - widest_;
    for (;;) {
      const std::size_t stop = RunEnd(front_, limit);
      if (stop > front_) {
        if (k_ <= n_) AppendToField(data_ + front_, stop - front_);
        front_ = stop;
        held_ = widest_;
      }
      if (stop == limit || !quoteLeaves_ || data_[stop] != kQuote) return;
      if (k_ <= n_) {
        inQuotes_ = !inQuotes_;
        presumed_ = false;
      }
      ++front_;
      held_ = widest_;
    }
  }

  // The window's decisions in the order of the source, up to where the window would still be
  // filling; a code 26 is left to Decide(), which empties the window.
  void TakeInOrder() {
    const std::size_t limit = end_ - widest_;
    const char fieldCode = field_[0];
    const bool recordCode = !record_.empty();
    const char recordStart = recordCode ? record_[0] : 0;
    held_ = widest_;
    while (front_ < limit) {
      if (wholeRecords_ && k_ == 1 && text_.View().empty() && !inQuotes_ && TakeRecord(limit)) {
        continue;
      }
      const std::size_t stop = RunEnd(front_, limit);
      if (stop > front_) {
        if (k_ <= n_) AppendToField(data_ + front_, stop - front_);
        front_ = stop;
        if (stop == limit) return;
      }
      const char c = data_[front_];
      if (recordCode && c == recordStart && FrontIs(record_)) {
        front_ += record_.size();
        CountLines(recordLineEnds_);
        EndRecord();
      } else if (c == fieldCode && !inQuotes_) {
        ++front_;
        CountLines(fieldLineEnds_);
        presumed_ = false;
        EndField();
      } else if (c == kEndOfFile) {
        return;
      } else {
        ++front_;
        Leave(c);
      }
    }
  }

  // A record at the front taken whole, when it ends before limit with the record delimiter, holds
  // fewer field delimiters (out of quotes) than fields and nothing but data, quotes and field
  // delimiters before its end, within kRecordWords words of 64 bytes: then every quote in it
  // switches, and the field delimiters that count are those after an even number of quotes.
  bool TakeRecord(std::size_t limit) {
    const char* at = data_ + front_;
    std::array<std::uint64_t, kRecordWords + 1> quotes{};  // one more word of none
    std::array<std::uint64_t, kRecordWords> fields;
    std::size_t size = kNever;
    std::size_t words = 0;
    while (size == kNever) {
      if (words == kRecordWords || front_ + kMaskSpan * words >= limit) return false;
      const RecordMasks m = recordCodes_.At(at + kMaskSpan * words);
      quotes[words] = m.quotes;
      fields[words] = m.field;
      if (m.recordStart != 0) {
        const int end = std::countr_zero(m.recordStart);
        const std::uint64_t before = (std::uint64_t{1} << end) - 1;
        if ((m.other & before) != 0) return false;
        size = kMaskSpan * words + static_cast<std::size_t>(end);
        quotes[words] &= before;
        fields[words] &= before;
      } else if (m.other != 0) {
        return false;
      }
      ++words;
    }
    if (front_ + size >= limit || !DelimiterAt(front_ + size, record_)) return false;
    // The field ends: at most n - 1 of them.
    std::array<std::size_t, kMostFieldEnds> ends;
    std::size_t count = 0;
    const auto most = static_cast<std::size_t>(std::min<int>(n_ - 1, kMostFieldEnds));
    std::uint64_t odd = 0;
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t inside = PrefixParity(quotes[w]) ^ odd;
      for (std::uint64_t bits = fields[w] & ~inside; bits != 0; bits &= bits - 1) {
        if (count == most) return false;
        ends[count++] = kMaskSpan * w + static_cast<std::size_t>(std::countr_zero(bits));
      }
      odd = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
    }
    if (size > 0) presumed_ = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
      TakeWithoutQuotes(start, ends[i], quotes);
      EndField();
      start = ends[i] + 1;
    }
    TakeWithoutQuotes(start, size, quotes);
    front_ += size + record_.size();
    CountLines(recordLineEnds_);
    EndRecord();
    return true;
  }

  // The bytes from..to (offsets from the front) to the field text, its quotes left out.
  void TakeWithoutQuotes(std::size_t from, std::size_t to,
                         const std::array<std::uint64_t, kRecordWords + 1>& quotes) {
    const char* at = data_ + front_;
    const std::size_t size = to - from;
    if (size == 0) return;
    // The usual fields: no quote, or one at either end.
    if (size <= kMaskSpan) {
      const std::size_t w = from / kMaskSpan;
      const std::size_t shift = from % kMaskSpan;
      std::uint64_t bits = quotes[w] >> shift;
      if (shift != 0) bits |= quotes[w + 1] << (kMaskSpan - shift);
      if (size < kMaskSpan) bits &= (std::uint64_t{1} << size) - 1;
      if (bits == 0) {
        text_.Append(at + from, size);
        return;
      }
      if (size >= 2 && bits == (1 | std::uint64_t{1} << (size - 1))) {
        text_.Append(at + from + 1, size - 2);
        return;
      }
    }
    while (from < to) {
      const std::size_t quote = NextQuote(from, to, quotes);
      text_.Append(at + from, quote - from);
      from = quote + 1;
    }
  }

  // The first quote from `from` on, or `to`.
  static std::size_t NextQuote(std::size_t from, std::size_t to,
                               const std::array<std::uint64_t, kRecordWords + 1>& quotes) {
    for (std::size_t w = from / kMaskSpan; w * kMaskSpan < to; ++w) {
      const std::uint64_t ahead =
          w == from / kMaskSpan ? quotes[w] & (~std::uint64_t{0} << (from % kMaskSpan)) : quotes[w];
      if (ahead != 0) {
        return std::min(kMaskSpan * w + static_cast<std::size_t>(std::countr_zero(ahead)), to);
      }
    }
    return to;
  }

  bool DelimiterAt(std::size_t at, const std::string& delimiter) const {
    if (end_ - at < delimiter.size()) return false;
    for (std::size_t i = 0; i < delimiter.size(); ++i) {
      if (data_[at + i] != delimiter[i]) return false;
    }
    return true;
  }

  bool FrontIs(const std::string& delimiter) const {
    if (end_ - front_ < delimiter.size()) return false;
    const char* at = data_ + front_;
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
      const char c = data_[front_++];
      if (c == kEndOfFile) {
        EndData(most - 1);
      } else {
        Leave(c);
      }
    }
  }

  // A code 26 left the window, which still held `behind` bytes read after it.
  void EndData(std::size_t behind) {
    endOfData_ = true;
    CountLines(static_cast<std::size_t>(std::count(data_ + front_, data_ + front_ + behind, '\n')));
    EndRecord();
  }

  // c (not code 26) leaves the window, from the buffer just before front_.
  void Leave(char c) {
    if (c == '\n') CountLine();
    if (k_ > n_) return;
    const auto u = static_cast<unsigned char>(c);
    presumed_ = false;
    if (o_.cleaning && (u == 9 || u == 255)) {
      text_.Append(' ');
    } else if (o_.cleaning && u < 32) {
      return;
    } else if (quotes_ && c == kQuote) {
      inQuotes_ = !inQuotes_;
    } else {
      text_.Append(data_ + front_ - 1, 1);
    }
  }

  void AppendToField(const char* bytes, std::size_t count) {
    presumed_ = false;
    text_.Append(bytes, count);
  }

  void Measure() {
    std::string_view value = WithoutTrailingBlanks(text_.View());
    if (o_.leftAdjust) value = Trimmed(value);
    int& length = fields_[k_ - 1].length;
    if (k_ <= n_ && static_cast<int>(value.size()) > length)
      length = static_cast<int>(value.size());
  }

  const RecordField& FieldAt(int k) const { return fields_[k - 1]; }

  // Whether the field text would be all blanks once fitted to the current field: trimming and
  // cutting keep a sign that is not blank unless nothing is kept at all.
  bool IsBlankWhenFitted() const {
    const RecordField& f = FieldAt(k_);
    const std::string_view value = text_.View();
    if (f.length <= 0) return true;
    if (f.type == 3 || f.type == 4) return std::none_of(value.begin(), value.end(), IsNumberSign);
    return Trimmed(value).empty();
  }

  // FitField, trailing blanks removed with variable output, written with its delimiter.
  void WriteField(int k, std::string_view value) {
    const RecordField& f = FieldAt(k);
    const std::size_t delimiter = k != n_ || o_.trailingDelimiter ? o_.newFieldDelimiter.size() : 0;
    const auto length = static_cast<std::size_t>(f.length < 0 ? 0 : f.length);
    if (f.type == 3 || f.type == 4) {
      numbers_.assign(value);
      FitField(numbers_, f.length, f.type);
      numbers_.append(kReadSlack, ' ');
      value = std::string_view(numbers_.data(), length);
      if (o_.variableOutput) value = WithoutTrailingBlanks(value);
      WriteFitted(value, value.size(), false, delimiter);
    } else {
      if (f.type != 0 || value.size() > length) value = Trimmed(value);
      if (value.size() > length) value = value.substr(0, length);
      if (!o_.variableOutput) {
        WriteFitted(value, length, f.type == 2, delimiter);
      } else if (f.type == 2) {
        // The blanks in front as for the value cut; blanks the cut left at its end go.
        const std::size_t pad = value.empty() ? 0 : length - value.size();
        value = WithoutTrailingBlanks(value);
        WriteFitted(value, pad + value.size(), true, delimiter);
      } else {
        value = WithoutTrailingBlanks(value);
        WriteFitted(value, value.size(), false, delimiter);
      }
    }
  }

  // value in width (padded with blanks on the left when right, else on the right), then the
  // first `delimiter` bytes of the new field delimiter.
  void WriteFitted(std::string_view value, std::size_t width, bool right, std::size_t delimiter) {
    const std::size_t pad = width - value.size();
    if (width + delimiter > BlockOutput::kMostRoom) {
      if (right) sink_.Blanks(pad);
      sink_.Write(value);
      if (!right) sink_.Blanks(pad);
      sink_.Write(std::string_view(newField_.data(), delimiter));
      return;
    }
    char* out = sink_.Room(width + delimiter);
    if (right) {
      BlanksWhole(out, pad);
      out += pad;
    }
    CopyWhole(out, value.data(), value.size());
    out += value.size();
    if (!right) {
      BlanksWhole(out, pad);
      out += pad;
    }
    CopyWhole(out, newField_.data(), delimiter);
    sink_.EndAt(out + delimiter);
  }

  void EndRecord() {
    if (!presumed_) {
      if (pass_ == DelimitedPass::kCalculate) {
        Measure();
      } else if (k_ > 1 || !IsBlankWhenFitted()) {
        // A record whose only content is a blank first field is not written.
        if (k_ <= n_) WriteField(k_, text_.View());
        for (int m = k_ + 1; m <= n_; ++m) WriteField(m, {});
        sink_.Write(o_.newRecordDelimiter);
      }
    }
    text_.Clear();
    k_ = 1;
    inQuotes_ = false;
  }

  void EndField() {
    if (k_ > n_) return;
    if (pass_ == DelimitedPass::kCalculate) {
      Measure();
    } else {
      WriteField(k_, text_.View());
    }
    text_.Clear();
    ++k_;
    if (k_ > n_ && o_.presume) {
      if (pass_ == DelimitedPass::kHandle) sink_.Write(o_.newRecordDelimiter);
      k_ = 1;
      presumed_ = true;
    }
  }

  DelimitedPass pass_;
  DelimitedOptions& o_;
  ByteReader* source_;
  Output& sink_;
  const LineProgress& progress_;
  int n_;
  const std::string& field_;
  const std::string& record_;
  std::size_t widest_;
  bool quotes_;
  bool inOrder_;                   // the decisions can be taken in the order of the source
  std::size_t fieldLineEnds_ = 0;  // LF bytes in the old delimiters
  std::size_t recordLineEnds_ = 0;
  std::vector<RecordField> fields_;
  std::vector<char> newField_;  // the new field delimiter, readable kReadSlack bytes further
  std::string numbers_;         // a field of numbers being fitted
  std::array<std::array<bool, 256>, 2> special_{};  // by in-quotes
  bool quoteLeaves_ = false;
  std::size_t block_;
  bool wholeRecords_;
  RecordCodes recordCodes_;
  std::vector<char> buffer_;    // the block buffer, when reading from the source
  const char* data_ = nullptr;  // the bytes in view
  std::size_t front_ = 0;
  std::size_t held_ = 0;  // bytes behind the front read when it became the front
  std::size_t end_ = 0;
  bool sourceEnded_ = false;
  FieldText text_;  // the field text E
  int k_ = 1;       // the field index K
  bool inQuotes_ = false;
  bool presumed_ = false;
  bool endOfData_ = false;
  std::int64_t lines_;
};

// Whether every record delimiter before the first code 26 ends a record, whatever comes before
// it: the window decides in the order of the source, testing the record delimiter first, and a
// record delimiter that cannot overlap itself is never passed over by another one. Each record
// then starts as the source does, so that the source can be cut at record delimiters.
bool EndsRecordsWhereItStands(const DelimitedOptions& o) {
  const std::string& f = o.oldFieldDelimiter;
  const std::string& r = o.oldRecordDelimiter;
  if (f.size() != 1 || r.empty() || r[0] == f[0]) return false;
  for (std::size_t shift = 1; shift < r.size(); ++shift) {
    if (r.compare(shift, std::string::npos, r, 0, r.size() - shift) == 0) return false;
  }
  return true;
}

// The pass on threads, in pieces cut at record delimiters, each converted by a reader of its own.
// From the piece that holds the first code 26 on, or for the bytes after the last record
// delimiter, one reader goes on from the last record start as ever. Progress is reported once a
// piece, with the lines up to its end.
class DelimitedPieces {
 public:
  DelimitedPieces(DelimitedPass pass, DelimitedOptions& o, ByteReader& source, ByteWriter& sink,
                  const LineProgress& progress, std::size_t blockSize, unsigned threads)
      : pass_(pass),
        o_(o),
        source_(source),
        sink_(sink),
        progress_(progress),
        block_(std::max<std::size_t>(blockSize, 1)),
        piece_(std::max<std::size_t>(block_ / kPiecesPerBlock, 1)),
        pipeline_(source, sink, block_ * threads, threads) {}

  std::int64_t Run() {
    const std::string_view rest = pipeline_.Run(
        [this](std::string_view text, std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
          return CutPieces(text, pieces);
        },
        [this](std::size_t i, std::string_view piece, PieceOutput& out) {
          return Convert(i, piece, out);
        },
        [this](std::size_t i) { Take(i); });
    BlockOutput out(sink_);
    return DelimitedReader<BlockOutput>(pass_, o_, rest, &source_, out, progress_, block_, lines_)
        .Run();
  }

 private:
  // Pieces a block is cut into: more pieces than threads keep them all busy on a loaded machine.
  static constexpr std::size_t kPiecesPerBlock = 4;

  // What a piece converted gave.
  struct PieceResult {
    std::int64_t lines = 0;
    std::vector<int> lengths;
  };

  // Pieces of about piece_ bytes, each ending with a record delimiter.
  std::size_t CutPieces(std::string_view text,
                        std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
    const std::string& record = o_.oldRecordDelimiter;
    std::size_t start = 0;
    for (std::size_t from = piece_ - 1; from < text.size(); from = start + piece_ - 1) {
      const std::size_t at = text.find(record, from);
      if (at == std::string_view::npos) break;
      pieces.push_back({start, at + record.size()});
      start = at + record.size();
    }
    results_.resize(pieces.size());
    return start;
  }

  bool Convert(std::size_t i, std::string_view piece, PieceOutput& out) {
    if (piece.find(kEndOfFile) != std::string_view::npos) return false;
    DelimitedOptions own = o_;  // the lengths measured in this piece
    results_[i].lines =
        DelimitedReader<PieceOutput>(pass_, own, piece, nullptr, out, noProgress_, block_, 0).Run();
    results_[i].lengths.clear();
    for (const RecordField& field : own.fields) results_[i].lengths.push_back(field.length);
    return true;
  }

  void Take(std::size_t i) {
    for (std::size_t k = 0; k < o_.fields.size(); ++k) {
      o_.fields[k].length = std::max(o_.fields[k].length, results_[i].lengths[k]);
    }
    if (results_[i].lines == 0) return;
    lines_ += results_[i].lines;
    if (progress_) progress_(lines_);
  }

  DelimitedPass pass_;
  DelimitedOptions& o_;
  ByteReader& source_;
  ByteWriter& sink_;
  const LineProgress& progress_;
  const LineProgress noProgress_;
  std::size_t block_;
  std::size_t piece_;
  std::vector<PieceResult> results_;  // by piece of the batch
  std::int64_t lines_ = 0;
  PiecePipeline pipeline_;  // last member: waits for its threads first when destroyed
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
                              ByteWriter& sink, const LineProgress& progress, std::size_t blockSize,
                              unsigned threads) {
  threads = PieceThreads(threads);
  if (threads > 1 && EndsRecordsWhereItStands(options)) {
    return DelimitedPieces(pass, options, source, sink, progress, blockSize, threads).Run();
  }
  BlockOutput out(sink);
  return DelimitedReader<BlockOutput>(pass, options, {}, &source, out, progress, blockSize, 0)
      .Run();
}

}  // namespace qv
