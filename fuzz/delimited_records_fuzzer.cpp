// Delimited records take any bytes and any delimiters: both passes must run through, and the
// copy must not depend on where the blocks of the source end, nor on the threads converting it
// in pieces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/delimited_records.h"
#include "fuzz_input.h"

namespace {

std::string Convert(qv::DelimitedOptions o, bool measure, const std::string& input,
                    std::size_t block, unsigned threads) {
  std::string out;
  auto source = qv::ReaderOver(input, block);
  auto sink = qv::WriterInto(&out, block);
  if (measure) {
    qv::PrepareCalculation(o);
    qv::RunDelimitedPass(qv::DelimitedPass::kCalculate, o, *source, *sink, nullptr, block, threads);
    source->Seek(0);
  }
  qv::RunDelimitedPass(qv::DelimitedPass::kHandle, o, *source, *sink, nullptr, block, threads);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  const unsigned flags = in.Byte();
  qv::DelimitedOptions o;
  const int n = in.Int(1, 4);
  for (int k = 0; k < n; ++k) o.fields.push_back({in.Int(0, 8), in.Int(0, 4)});
  o.oldFieldDelimiter = in.Take(in.Int(1, 3));
  if (o.oldFieldDelimiter.empty()) o.oldFieldDelimiter = ",";
  o.oldRecordDelimiter = in.Take(in.Int(0, 3));
  o.newFieldDelimiter = in.Take(in.Int(0, 2));
  o.newRecordDelimiter = in.Take(in.Int(0, 2));
  o.cleaning = flags & 1;
  o.presume = (flags & 2) || o.oldRecordDelimiter.empty();
  o.leftAdjust = flags & 4;
  o.variableOutput = flags & 8;
  o.trailingDelimiter = flags & 16;
  const bool measure = flags & 32;
  const std::size_t block = in.Int(1, 8);
  const std::string input = in.Rest();
  const unsigned threads = 1 + (flags >> 6);
  if (Convert(o, measure, input, block, threads) != Convert(o, measure, input, 1 << 16, 1)) {
    __builtin_trap();
  }
  return 0;
}
