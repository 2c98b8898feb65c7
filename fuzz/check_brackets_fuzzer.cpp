// The brackets check takes any bytes and any further pair; its outcome must not depend on the
// buffer size or on the scan (skipping or byte by byte), and its counts must agree with the
// signs of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/check_brackets.h"

namespace {

struct Outcome {
  bool passed;
  std::int64_t found;
  std::size_t open;
  std::int64_t errorLine, errorPosition;
  bool operator==(const Outcome&) const = default;
};

Outcome Run(const qv::CheckBracketsOptions& options, const std::string& input,
            std::size_t bufferSize) {
  qv::BracketChecker checker(options);
  auto source = qv::ReaderOver(input, bufferSize);
  const bool passed = qv::RunCheckBrackets(
      checker, *source, [](const qv::BracketChecker& c, const qv::BracketLine&) {
        if (c.History().size() > qv::BracketChecker::kHistoryLimit) __builtin_trap();
      });
  return {passed, checker.Found(), checker.Open().size(), checker.Error().line,
          checker.Error().position};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  qv::CheckBracketsOptions o;
  o.extraPair = data[0] != data[1];
  o.startSign = static_cast<char>(data[0]);
  o.closeSign = static_cast<char>(data[1]);
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Outcome outcome = Run(o, input, 4096);
  if (!(outcome == Run(o, input, 1))) __builtin_trap();
  // The scan that skips to the next sign finds what the scan of every byte finds.
  qv::CheckBracketsOptions plain = o;
  plain.plainScan = true;
  if (!(outcome == Run(plain, input, 4096))) __builtin_trap();
  // Every sign that passed was an opening or closing sign of the text.
  std::int64_t signs = 0;
  for (const char c : input) {
    signs += c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
    signs += o.extraPair && (c == o.startSign || c == o.closeSign);
  }
  if (outcome.found > signs || static_cast<std::int64_t>(outcome.open) > outcome.found) {
    __builtin_trap();
  }
  if (!outcome.passed && (outcome.errorLine < 1 || outcome.errorPosition < 1)) __builtin_trap();
  return 0;
}
