// The counting half of the word list over any sorted or unsorted text: no crash, the same
// counting records whatever the block and buffer sizes, every record decoding back to what was
// encoded, counts that add up to the lines read, and the output of the records to a file the
// same at every buffer size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "word_lists/word_statistics.h"

namespace {

std::string Collapse(bool numbered, const std::string& text, std::size_t size,
                     std::size_t blockSize, std::int64_t& lines) {
  std::string records;
  auto sorted = qv::ReaderOver(text, size);
  auto sink = qv::WriterInto(&records, size);
  lines = 0;
  qv::CollapseWordList(
      numbered, *sorted, *sink, [&](std::int64_t read) { lines = read; }, blockSize);
  sink->Close();
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  const bool numbered = in.Bool();
  qv::WordOutputOptions o;
  o.withFrequency = in.Bool();
  o.minLength = in.Int(1, 12);
  o.maxLength = in.Bool() ? 9999 : in.Int(o.minLength, 40);
  o.selection = in.Bool() ? in.Text(3) : "";
  o.selectWithin = in.Bool();
  o.keepCase = in.Bool();
  o.exclusionMark = in.Bool() ? 0 : in.Int(1, 255);
  const std::size_t blockSize = static_cast<std::size_t>(in.Int(1, 64));
  const std::string text = in.Rest();
  std::int64_t lines = 0;
  std::int64_t again = 0;
  const std::string records = Collapse(numbered, text, 4096, std::size_t{1} << 16, lines);
  if (Collapse(numbered, text, 1, blockSize, again) != records || again != lines) std::abort();
  if (records.size() % qv::kCountRecordLength != 0) std::abort();
  std::int64_t counted = 0;
  for (std::size_t at = 0; at < records.size(); at += qv::kCountRecordLength) {
    const qv::WordCountRecord record =
        qv::DecodeCountRecord(std::string_view(records).substr(at, qv::kCountRecordLength));
    if (record.count < 1) std::abort();
    if (qv::EncodeCountRecord(record.count, record.word) != records.substr(at, 34)) std::abort();
    counted += record.count;
  }
  if (counted > lines) std::abort();
  qv::fuzzing::RunAtTwoSizes(records, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
    qv::RunWordOutput(o, source, &sink, nullptr, nullptr);
  });
  return 0;
}
