// The word scan over any bytes and options: no crash, the same word list whatever the buffer
// sizes, and counters that add up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "word_lists/word_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  // The options are drawn in a fixed order and the text is what remains, so adding or moving a
  // draw changes what an existing corpus input means.
  qv::WordListOptions o;
  o.binary = in.Bool();
  o.removeHyphens = in.Bool();
  o.ignoreEndOfFile = in.Bool();
  o.keepCase = in.Bool();
  o.upperCaseOnly = in.Bool();
  o.allowSpecial = in.Bool();
  o.allowDigits = in.Bool();
  o.additionalChar = in.Bool() ? 0 : in.Int(1, 255);
  o.wordStar = in.Bool();
  o.minLength = in.Int(1, 12);
  // The lower bound is the minimum just drawn, so minLength must be set first; a minimum of 12
  // gives a maximum of 12 to 40, or 9999.
  o.maxLength = in.Bool() ? 9999 : in.Int(o.minLength, 40);
  o.selection = in.Bool() ? in.Text(3) : "";
  o.selectWithin = in.Bool();
  o.addNumbers = in.Bool();
  o.countEmptyLines = in.Bool();
  o.addPages = in.Bool();
  o.equalLinesPerPage = in.Bool();
  o.linesPerPage = in.Int(1, 20);
  o.endOfPageSign = in.Bool() ? 0 : in.Int(1, 255);
  o.exclusionMark = in.Bool() ? 0 : in.Int(1, 255);
  qv::WordListCounters counters;
  qv::fuzzing::RunAtTwoSizes(in.Rest(), [&](qv::ByteReader& source, qv::ByteWriter& sink) {
    // Each run overwrites the counters, so the checks below see those of the last run only.
    counters = qv::RunWordList(o, source, sink, nullptr, nullptr);
  });
  std::int64_t byLength = 0;
  for (const std::int64_t n : counters.byLength) byLength += n;
  // The lengths may add up to less than the words found, but not to more.
  if (counters.wordsFound < 0 || byLength > counters.wordsFound) std::abort();
  return 0;
}
