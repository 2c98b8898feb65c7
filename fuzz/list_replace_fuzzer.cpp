// Search-list replacement over any list and source: no crash, and the same copy from the indexed
// list (one thread or several) and from the streamed list, whatever the buffer sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "search_replace/list_replace.h"

namespace {

std::string Run(const qv::ListReplaceOptions& o, const std::string& list, const std::string& source,
                std::size_t size) {
  std::string out;
  auto listReader = qv::ReaderOver(list, size);
  auto sourceReader = qv::ReaderOver(source, size);
  auto sink = qv::WriterInto(&out, size);
  qv::RunListReplace(o, *listReader, *sourceReader, *sink, nullptr);
  sink->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::ListReplaceOptions o;
  o.marker = in.Bool() ? 0 : in.Int(1, 255);
  o.caseSensitive = in.Bool();
  o.simulate = in.Bool();
  o.condition = in.Bool() ? in.Text(4) : "";
  o.conditionCaseSensitive = in.Bool();
  o.vectorFilter = in.Bool();
  o.batchBytes = static_cast<std::size_t>(in.Int(1, 64));
  const std::string list = in.Text(250);
  const std::string source = in.Rest();
  o.threads = 1;
  const std::string indexed = Run(o, list, source, 4096);
  o.threads = 3;
  if (Run(o, list, source, 7) != indexed) std::abort();
  o.threads = 2;
  o.batchBytes = 1;
  if (Run(o, list, source, 1) != indexed) std::abort();
  o.threads = 1;
  o.indexBudget = 1;
  o.streamBlockBytes = 16;
  if (Run(o, list, source, 1) != indexed) std::abort();
  return 0;
}
