#include "code_tools/data_bank_tools.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace qv {
namespace {

constexpr char kQuote = '"';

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

void WriteQuotedField(const FixedFieldOptions& o, std::string_view value, std::string& field,
                      ByteWriter& sink) {
  const char delimiter = o.newFieldDelimiter[0];
  if (!o.quoteEveryField && value.find(kQuote) == std::string_view::npos &&
      value.find(delimiter) == std::string_view::npos) {
    sink.Write(value);
    return;
  }
  field.assign(value);
  std::replace(field.begin(), field.end(), kQuote, '\'');
  if (o.quoteEveryField || field.find(delimiter) != std::string::npos) {
    sink.Put(kQuote);
    sink.Write(field);
    sink.Put(kQuote);
  } else {
    sink.Write(field);
  }
}

}  // namespace

std::int64_t ConvertSdfToDelimited(const FixedFieldOptions& o, ByteReader& source, ByteWriter& sink,
                                   const LineProgress& progress) {
  const bool quoting = o.newFieldDelimiter.size() == 1;
  std::string line;
  std::string field;
  std::int64_t lines = 0;
  while (source.ReadLine(line)) {
    for (std::size_t i = 0; i < o.fields.size(); ++i) {
      std::string_view value = Slice(line, o.fields[i].position, o.fields[i].length);
      if (o.variableOutput) value = Trimmed(value);
      if (quoting) {
        WriteQuotedField(o, value, field, sink);
      } else {
        sink.Write(value);
      }
      WriteDelimiterAfter(o, i, sink);
    }
    sink.Write(o.newRecordDelimiter);
    if (progress) progress(++lines);
  }
  return lines;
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
    if (progress) progress(++lines);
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
        if (progress) progress(++records);
      }
    }
    if (eof != nullptr) break;
  }
  return records;
}

}  // namespace qv
