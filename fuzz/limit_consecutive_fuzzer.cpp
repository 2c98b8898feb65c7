// The run limit takes any bytes with any options; in the all-characters mode no run in the copy
// may be longer than the limit, and the copy must not depend on the buffer size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/limit_consecutive.h"

namespace {

std::string Run(const qv::LimitConsecutiveOptions& options, const std::string& input,
                std::size_t bufferSize) {
  std::string out;
  auto source = qv::ReaderOver(input, bufferSize);
  auto sink = qv::WriterInto(&out, bufferSize);
  qv::RunLimitConsecutive(options, *source, *sink, nullptr);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  qv::LimitConsecutiveOptions o;
  o.limit = data[0] % 99 + 1;
  o.allCharacters = data[1] & 1;
  o.singleBlanks = data[1] & 2;
  o.eofToCrLf = data[1] & 4;
  o.sign = data[2] == 0 ? 1 : data[2];
  o.mark = o.allCharacters ? 0 : data[3];
  o.chunkSize = 1 + (data[1] >> 3) * 7;  // chunk boundaries anywhere
  const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string out = Run(o, input, 65536);
  if (out != Run(o, input, 1)) __builtin_trap();
  if (out.empty() || out.back() != 26 || out.size() > 2 * input.size() + 1) __builtin_trap();
  if (o.allCharacters && !o.eofToCrLf) {
    // The closing code 26 may extend a run of them: it is left out.
    std::size_t run = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
      run = i > 0 && out[i] == out[i - 1] ? run + 1 : 1;
      if (run > static_cast<std::size_t>(o.limit)) __builtin_trap();
    }
  }
  return 0;
}
