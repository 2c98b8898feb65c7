// The conversions on fixed positions take any bytes: SDF lines to delimited records,
// re-arranged SDF fields and RANDOM records must not depend on the buffer sizes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/data_bank_tools.h"

namespace {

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

std::string Convert(int choice, const qv::FixedFieldOptions& o, const std::string& input,
                    std::size_t buffer) {
  std::string out;
  auto source = qv::ReaderOver(input, buffer);
  auto sink = qv::WriterInto(&out, buffer);
  if (choice == 0) qv::ConvertSdfToDelimited(o, *source, *sink, nullptr);
  if (choice == 1) qv::RearrangeSdf(o, *source, *sink, nullptr);
  if (choice == 2) qv::ConvertRandomToDelimited(o, *source, *sink, nullptr, buffer);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  const std::uint8_t flags = in.Next();
  const int choice = flags % 3;
  qv::FixedFieldOptions o;
  const int n = 1 + in.Next() % 4;
  for (int k = 0; k < n; ++k)
    o.fields.push_back({1 + in.Next() % 9, 1 + in.Next() % 12, 1 + in.Next() % 12});
  o.newFieldDelimiter = in.Take(in.Next() % 3);
  o.newRecordDelimiter = in.Take(in.Next() % 3);
  o.variableOutput = flags & 4;
  o.quoteEveryField = flags & 8;
  o.controlToBlank = flags & 16;
  o.trailingDelimiter = flags & 32;
  const std::size_t buffer = 1 + in.Next() % 8;
  const std::string input = in.Take(in.size);
  if (Convert(choice, o, input, buffer) != Convert(choice, o, input, 1 << 16)) __builtin_trap();
  return 0;
}
