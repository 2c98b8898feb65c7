// The conversions on fixed positions take any bytes: SDF lines to delimited records,
// re-arranged SDF fields and RANDOM records must not depend on the buffer sizes, nor SDF lines
// converted in pieces on threads on anything but the lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/data_bank_tools.h"
#include "fuzz_input.h"

namespace {

std::string Convert(int choice, const qv::FixedFieldOptions& o, const std::string& input,
                    std::size_t buffer, unsigned threads) {
  std::string out;
  auto source = qv::ReaderOver(input, buffer);
  auto sink = qv::WriterInto(&out, buffer);
  if (choice == 0) qv::ConvertSdfToDelimited(o, *source, *sink, nullptr, buffer, threads);
  if (choice == 1) qv::RearrangeSdf(o, *source, *sink, nullptr);
  if (choice == 2) qv::ConvertRandomToDelimited(o, *source, *sink, nullptr, buffer);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  const unsigned flags = in.Byte();
  const int choice = flags % 3;
  qv::FixedFieldOptions o;
  const int n = in.Int(1, 4);
  for (int k = 0; k < n; ++k) o.fields.push_back({in.Int(1, 9), in.Int(1, 12), in.Int(1, 12)});
  o.newFieldDelimiter = in.Take(in.Int(0, 2));
  o.newRecordDelimiter = in.Take(in.Int(0, 2));
  o.variableOutput = flags & 4;
  o.quoteEveryField = flags & 8;
  o.controlToBlank = flags & 16;
  o.trailingDelimiter = flags & 32;
  const std::size_t buffer = in.Int(1, 8);
  const std::string input = in.Rest();
  const unsigned threads = 1 + (flags >> 6);
  if (Convert(choice, o, input, buffer, threads) != Convert(choice, o, input, 1 << 16, 1)) {
    __builtin_trap();
  }
  return 0;
}
