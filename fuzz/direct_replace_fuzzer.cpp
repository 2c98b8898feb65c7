// Direct replacement with up to 12 pairs over any bytes: no crash, the same copy whatever the
// buffer sizes, whether long lines are worked on whole or in windows and whether blocks of the
// text are worked on by worker threads, and a verification that refuses every hit leaves each
// line as it was.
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
  const unsigned threads = static_cast<unsigned>(in.Int(2, 4));
  const std::size_t blockBytes = static_cast<std::size_t>(in.Int(1, 64));
  const std::string text = in.Rest();
  o.threads = 1;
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
  // Blocks of whole lines on worker threads, a line longer than a block in pieces: the same copy.
  qv::DirectReplaceOptions split = o;
  split.threads = threads;
  split.blockBytes = blockBytes;
  split.shown = [](const qv::DirectHit&) {};
  const std::string blocks =
      qv::fuzzing::RunOver(text, 5, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunDirectReplace(split, source, sink, nullptr);
      });
  if (blocks != whole) std::abort();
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
