// Direct replacement with up to 12 pairs over any bytes: no crash, the same copy whatever the
// buffer sizes and whether long lines are worked on whole or in windows, and a verification that
// refuses every hit leaves each line as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "search_replace/direct_replace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::DirectReplaceOptions o;
  const int pairs = in.Int(1, qv::kMaxSearchPairs);
  for (int i = 0; i < pairs; ++i) {
    qv::SearchPair pair{in.Text(8), in.Text(8)};
    if (pair.search.empty()) pair.search = "a";
    o.pairs.push_back(pair);
  }
  o.everywhere = in.Bool();
  o.start = in.Int(1, 100);
  o.end = in.Int(1, 32000);
  o.stopAfterFirstHit = in.Bool();
  o.caseSensitive = in.Bool();
  const std::size_t piece = static_cast<std::size_t>(in.Int(1, 16));
  const std::string text = in.Rest();
  const std::string whole =
      qv::fuzzing::RunAtTwoSizes(text, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunDirectReplace(o, source, sink, nullptr);
      });
  // Lines longer than a few bytes are worked on in windows: the same copy.
  const std::string windows =
      qv::fuzzing::RunOver(text, 7, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunDirectReplace(o, source, sink, nullptr, piece);
      });
  if (windows != whole) std::abort();
  o.verify = [](const qv::DirectHit&) { return false; };
  const std::string kept =
      qv::fuzzing::RunOver(text, 4096, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunDirectReplace(o, source, sink, nullptr);
      });
  const std::string plain =
      qv::fuzzing::RunOver(text, 4096, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        std::string line;
        while (source.ReadLine(line)) sink.WriteLine(line);
      });
  if (kept != plain) std::abort();
  return 0;
}
