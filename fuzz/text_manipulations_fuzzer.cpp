// Text manipulations take any bytes: every choice and option, NUL and code 26 anywhere, lines
// without end. The copy must not depend on the buffer size, the block size or the number of
// threads, must be the one the rules give byte by byte and must keep the line structure, and the
// punctuation correction's fast paths must agree with its full rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/punctuation.h"
#include "text_cleanup/text_manipulations.h"
#include "text_cleanup/text_manipulations_flags.h"

namespace {

std::string Run(const qv::TextManipulationsOptions& options, const std::string& input,
                std::size_t bufferSize) {
  std::string out;
  auto source = qv::ReaderOver(input, bufferSize);
  auto sink = qv::WriterInto(&out, bufferSize);
  qv::RunTextManipulations(options, *source, *sink, nullptr);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  qv::TextManipulationsOptions o;
  o.choice = static_cast<qv::CaseChoice>(data[0] % 4 + 1);
  o.blockBytes = 1 + (data[0] >> 2) % 16;
  o.threads = 1 + (data[0] >> 6);
  const unsigned flags = data[1] | data[2] << 8;
  qv::SetOptionFlags(o, flags);
  o.indent = (flags >> 10) % 81;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string out = Run(o, input, 4096);
  if (out != Run(o, input, 1)) __builtin_trap();
  qv::TextManipulationsOptions bytes = o;
  bytes.vectors = false;
  bytes.threads = 1;
  bytes.blockBytes = qv::kCleanupChunk;
  if (out != Run(bytes, input, 4096)) __builtin_trap();
  if (out.empty() || out.back() != 26) __builtin_trap();
  // Lines come out one for one: as many CRs as lines, each followed by LF.
  std::size_t lines = 0;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '\r') {
      if (out[i + 1] != '\n') __builtin_trap();
      ++lines;
    }
  }
  std::string line;
  auto source = qv::ReaderOver(input);
  std::size_t expected = 0;
  while (source->ReadLine(line)) ++expected;
  if (lines != expected) __builtin_trap();
  // The punctuation's fast paths against its full rules, on the input as one line.
  const qv::PunctuationFixer fast(o.severalFullStops, o.specialCharacters, o.sharpS);
  const qv::PunctuationFixer full(o.severalFullStops, o.specialCharacters, o.sharpS, false);
  const std::string padded = input + std::string(16, '.');
  const std::string_view whole = std::string_view(padded).substr(0, input.size());
  std::string a(2 * input.size() + 16, '\0');
  std::string b(2 * input.size() + 16, '\0');
  const std::size_t na = static_cast<std::size_t>(fast.Fix(whole, a.data()) - a.data());
  const std::size_t nb = static_cast<std::size_t>(full.Fix(whole, b.data()) - b.data());
  if (a.compare(0, na, b, 0, nb) != 0) __builtin_trap();
  return 0;
}
