// Delimited records take any bytes and any delimiters: both passes must run through, and the
// copy must not depend on where the blocks of the source end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/delimited_records.h"

namespace {

// Takes bytes from the front of the input for the options.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::string Take(std::size_t n) {
    std::string s;
    while (n-- > 0 && size > 0) s.push_back(static_cast<char>(Next()));
    return s;
  }
};

std::string Convert(qv::DelimitedOptions o, bool measure, const std::string& input,
                    std::size_t block) {
  std::string out;
  auto source = qv::ReaderOver(input, block);
  auto sink = qv::WriterInto(&out, block);
  if (measure) {
    qv::PrepareCalculation(o);
    qv::RunDelimitedPass(qv::DelimitedPass::kCalculate, o, *source, *sink, nullptr, block);
    source->Seek(0);
  }
  qv::RunDelimitedPass(qv::DelimitedPass::kHandle, o, *source, *sink, nullptr, block);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  const std::uint8_t flags = in.Next();
  qv::DelimitedOptions o;
  const int n = 1 + in.Next() % 4;
  for (int k = 0; k < n; ++k) o.fields.push_back({in.Next() % 9, in.Next() % 5});
  o.oldFieldDelimiter = in.Take(1 + in.Next() % 3);
  if (o.oldFieldDelimiter.empty()) o.oldFieldDelimiter = ",";
  o.oldRecordDelimiter = in.Take(in.Next() % 4);
  o.newFieldDelimiter = in.Take(in.Next() % 3);
  o.newRecordDelimiter = in.Take(in.Next() % 3);
  o.cleaning = flags & 1;
  o.presume = (flags & 2) || o.oldRecordDelimiter.empty();
  o.leftAdjust = flags & 4;
  o.variableOutput = flags & 8;
  o.trailingDelimiter = flags & 16;
  const bool measure = flags & 32;
  const std::size_t block = 1 + in.Next() % 8;
  const std::string input = in.Take(in.size);
  if (Convert(o, measure, input, block) != Convert(o, measure, input, 1 << 16)) {
    __builtin_trap();
  }
  return 0;
}
