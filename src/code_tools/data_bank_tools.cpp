#include "code_tools/data_bank_tools.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "code_tools/data_bank_output.h"

namespace qv {
namespace {

constexpr char kQuote = '"';
constexpr char kEndOfFile = 26;

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// length characters from position (from 1) of line; fewer, or none, when the line is shorter.
std::string_view Slice(std::string_view line, int position, int length) {
  const auto from = static_cast<std::size_t>(position - 1);
  if (from >= line.size()) return {};
  return line.substr(from, static_cast<std::size_t>(length));
}

void WriteDelimiterAfter(const FixedFieldOptions& o, std::size_t i, ByteWriter& sink) {
  if (i + 1 < o.fields.size() || o.trailingDelimiter) sink.Write(o.newFieldDelimiter);
}

// The text lines of a source cut as ByteReader::ReadLine cuts them (at CR, an LF behind it
// belonging to the line end; the reading ends at the physical end or the first code 26), seen in
// a buffer of large blocks instead of copied out one by one. A line stays valid until the next
// call.
//
// The bytes `start` stand before what is left in source, from a line's start.
class BufferedLines {
 public:
  BufferedLines(ByteReader& source, std::size_t blockSize, std::string_view start = {})
      : source_(source),
        block_(std::max<std::size_t>(blockSize, 1)),
        buffer_(std::max(block_, start.size())),
        end_(start.size()) {
    if (!start.empty()) std::memcpy(buffer_.data(), start.data(), start.size());
  }

  bool Next(std::string_view& line) {
    if (ended_) return false;
    for (;;) {
      const char* data = buffer_.data();
      const char* stop = FindLineStop(data + scan_, data + end_);
      const auto at = static_cast<std::size_t>(stop - data);
      // A CR at the end of what is read waits for the byte behind it.
      if (at < end_ && (*stop == kEndOfFile || at + 1 < end_ || sourceEnded_)) {
        line = std::string_view(data + pos_, at - pos_);
        if (*stop == kEndOfFile) {
          ended_ = true;
          return !line.empty();
        }
        pos_ = at + 1;
        if (pos_ < end_ && data[pos_] == '\n') ++pos_;
        scan_ = pos_;
        return true;
      }
      scan_ = at;
      if (sourceEnded_) {
        ended_ = true;
        line = std::string_view(data + pos_, end_ - pos_);
        return !line.empty();
      }
      Refill();
    }
  }

 private:
  static const char* FindLineStop(const char* from, const char* to) {
    const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
    const char* stop = cr != nullptr ? static_cast<const char*>(cr) : to;
    const void* eof = std::memchr(from, kEndOfFile, static_cast<std::size_t>(stop - from));
    return eof != nullptr ? static_cast<const char*>(eof) : stop;
  }

  // Keeps the line begun, makes room and reads behind it.
  void Refill() {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    scan_ -= pos_;
    pos_ = 0;
    if (buffer_.size() - end_ < block_) buffer_.resize(end_ + block_);
    const std::size_t got = source_.Read(buffer_.data() + end_, block_);
    end_ += got;
    sourceEnded_ = got == 0;
  }

  ByteReader& source_;
  std::size_t block_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;   // the line's start
  std::size_t scan_ = 0;  // where its end is looked for
  std::size_t end_;
  bool sourceEnded_ = false;
  bool ended_ = false;
};

// Whether text holds c: a vector of 16 bytes at a time where the processor has them.
bool Holds(std::string_view text, char c) {
  std::size_t i = 0;
#if defined(__x86_64__)
  const __m128i code = _mm_set1_epi8(c);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, code)) != 0) return true;
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == c) return true;
  }
  return false;
}

// With a one-code delimiter, double quotes become "'"; a field holding the delimiter (or every
// field, when asked) is enclosed in double quotes.
template <class Output>
void WriteQuotedField(const FixedFieldOptions& o, std::string_view value, Output& sink) {
  const char delimiter = o.newFieldDelimiter[0];
  const bool quote = Holds(value, kQuote);
  const bool holds = Holds(value, delimiter);
  const bool enclose =
      o.quoteEveryField || (holds && delimiter != kQuote) || (quote && delimiter == '\'');
  char* out = sink.Room(value.size() + 2);
  char* at = out;
  if (enclose) *at++ = kQuote;
  if (quote) {
    at = std::transform(value.begin(), value.end(), at,
                        [](char c) { return c == kQuote ? '\'' : c; });
  } else if (!value.empty()) {  // an empty view may hold no pointer at all
    std::memcpy(at, value.data(), value.size());
    at += value.size();
  }
  if (enclose) *at++ = kQuote;
  sink.EndAt(at);
}

// The record of one SDF line.
template <class Output>
void WriteSdfRecord(const FixedFieldOptions& o, std::string_view line, Output& sink) {
  const bool quoting = o.newFieldDelimiter.size() == 1;
  for (std::size_t i = 0; i < o.fields.size(); ++i) {
    std::string_view value = Slice(line, o.fields[i].position, o.fields[i].length);
    if (o.variableOutput) value = Trimmed(value);
    if (quoting) {
      WriteQuotedField(o, value, sink);
    } else {
      sink.Write(value);
    }
    if (i + 1 < o.fields.size() || o.trailingDelimiter) sink.Write(o.newFieldDelimiter);
  }
  sink.Write(o.newRecordDelimiter);
}

// The lines read one after the other; count: the lines before them.
std::int64_t ConvertSdfLines(const FixedFieldOptions& o, BufferedLines& lines, ByteWriter& writer,
                             const LineProgress& progress, std::int64_t count) {
  BlockOutput sink(writer);
  std::string_view line;
  while (lines.Next(line)) {
    WriteSdfRecord(o, line, sink);
    ++count;
    if (progress) progress(count);
  }
  sink.Flush();
  return count;
}

// Pieces of about pieceSize bytes, each ending with a line end that is known whole: a CR with
// the byte after it read.
std::size_t CutAtLineEnds(std::string_view text, std::size_t pieceSize,
                          std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
  std::size_t start = 0;
  for (std::size_t from = pieceSize - 1; from < text.size(); from = start + pieceSize - 1) {
    const std::size_t at = text.find('\r', from);
    if (at == std::string_view::npos || at + 1 == text.size()) break;
    const std::size_t end = at + (text[at + 1] == '\n' ? 2 : 1);
    pieces.push_back({start, end});
    start = end;
  }
  return start;
}

// The lines of a piece without code 26, each ending with a CR (and an LF after it); returns
// their count.
template <class Output>
std::int64_t ConvertSdfPiece(const FixedFieldOptions& o, std::string_view piece, Output& sink) {
  std::int64_t count = 0;
  while (!piece.empty()) {
    const std::size_t end = piece.find('\r');
    WriteSdfRecord(o, piece.substr(0, end), sink);
    ++count;
    piece.remove_prefix(end + 1);
    if (!piece.empty() && piece[0] == '\n') piece.remove_prefix(1);
  }
  return count;
}

}  // namespace

std::int64_t ConvertSdfToDelimited(const FixedFieldOptions& o, ByteReader& source,
                                   ByteWriter& writer, const LineProgress& progress,
                                   std::size_t blockSize, unsigned threads) {
  threads = PieceThreads(threads);
  if (threads == 1) {
    BufferedLines lines(source, blockSize);
    return ConvertSdfLines(o, lines, writer, progress, 0);
  }
  const std::size_t block = std::max<std::size_t>(blockSize, 1);
  const std::size_t pieceSize = std::max<std::size_t>(block / 4, 1);
  std::vector<std::int64_t> counts;
  std::int64_t count = 0;
  PiecePipeline pipeline(source, writer, block * threads, threads);
  const std::string_view rest = pipeline.Run(
      [&](std::string_view text, std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
        const std::size_t done = CutAtLineEnds(text, pieceSize, pieces);
        counts.assign(pieces.size(), 0);
        return done;
      },
      [&](std::size_t i, std::string_view piece, PieceOutput& out) {
        if (piece.find(kEndOfFile) != std::string_view::npos) return false;
        counts[i] = ConvertSdfPiece(o, piece, out);
        return true;
      },
      [&](std::size_t i) {
        count += counts[i];
        if (progress) progress(count);
      });
  BufferedLines lines(source, blockSize, rest);
  return ConvertSdfLines(o, lines, writer, progress, count);
}

std::int64_t RearrangeSdf(const FixedFieldOptions& o, ByteReader& source, ByteWriter& sink,
                          const LineProgress& progress) {
  std::string line;
  std::int64_t lines = 0;
  while (source.ReadLine(line)) {
    for (std::size_t i = 0; i < o.fields.size(); ++i) {
      const SdfField& f = o.fields[i];
      const auto length = static_cast<std::size_t>(f.length);
      std::string_view value = Slice(line, f.position, f.signs);
      if (value.size() > length) value = Trimmed(value).substr(0, length);
      sink.Write(value);
      for (std::size_t pad = value.size(); pad < length; ++pad) sink.Put(' ');
      WriteDelimiterAfter(o, i, sink);
    }
    sink.Write(o.newRecordDelimiter);
    ++lines;
    if (progress) progress(lines);
  }
  return lines;
}

std::int64_t ConvertRandomToDelimited(const FixedFieldOptions& o, ByteReader& source,
                                      ByteWriter& sink, const LineProgress& progress,
                                      std::size_t blockSize) {
  const std::size_t size = std::max<std::size_t>(blockSize, 1);
  const auto block = std::make_unique<char[]>(size);
  std::size_t i = 0;     // the field
  std::size_t held = 0;  // its signs so far
  std::int64_t records = 0;
  for (;;) {
    std::size_t got = source.Read(block.get(), size);
    if (got == 0) break;
    char* data = block.get();
    const void* eof = std::memchr(data, 26, got);
    if (eof != nullptr) got = static_cast<std::size_t>(static_cast<const char*>(eof) - data);
    if (o.controlToBlank) {
      std::replace_if(
          data, data + got, [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    }
    for (std::size_t at = 0; at < got;) {
      const std::size_t take =
          std::min(got - at, static_cast<std::size_t>(o.fields[i].length) - held);
      sink.Write(std::string_view(data + at, take));
      at += take;
      held += take;
      if (held < static_cast<std::size_t>(o.fields[i].length)) break;
      WriteDelimiterAfter(o, i, sink);
      held = 0;
      if (++i == o.fields.size()) {
        sink.Write(o.newRecordDelimiter);
        i = 0;
        ++records;
        if (progress) progress(records);
      }
    }
    if (eof != nullptr) break;
  }
  return records;
}

}  // namespace qv
