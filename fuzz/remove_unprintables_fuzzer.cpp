// The removal of unprintable characters in both modes over any bytes: no crash, and the same
// copy from the vector and the plain code (the vector code at large and small chunks) and, in
// word mode, from the run-wise and the byte-at-a-time code, whatever the chunk and buffer sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "line_tools/remove_unprintables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::RemoveUnprintablesOptions o;
  o.listingMode = in.Bool();
  o.allowSpecial = in.Bool();
  o.allowSigns = in.Bool();
  o.minWordLength = in.Int(1, 9);
  o.oneSpaceOnly = in.Bool();
  o.retainCrLf = in.Bool();
  o.removeEof = in.Bool();
  o.eofToCrLf = in.Bool();
  o.wordStarConversion = in.Bool();
  const std::string text = in.Rest();
  auto run = [&](qv::ByteReader& s, qv::ByteWriter& w) { qv::RunRemoveUnprintables(o, s, w); };
  o.chunkSize = 1 << 16;
  const std::string wide = qv::fuzzing::RunOver(text, 4096, run);
  o.chunkSize = 7;  // blocks that wait for the next chunk at every read
  const std::string wideSmall = qv::fuzzing::RunOver(text, 7, run);
  o.chunkSize = 1 << 16;
  o.wideVectors = false;
  const std::string plain = qv::fuzzing::RunOver(text, 4096, run);
  o.chunkSize = 1;
  const std::string tiny = qv::fuzzing::RunOver(text, 1, run);
  o.chunkSize = 1 << 16;
  o.plainWords = true;
  const std::string bytewise = qv::fuzzing::RunOver(text, 4096, run);
  if (wide != wideSmall || wide != plain || plain != tiny || tiny != bytewise) std::abort();
  return 0;
}
