// Flow text over any bytes and options: no crash, and the same copy whatever the buffer sizes
// and whether long lines are worked on whole or in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "search_replace/flow_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::FlowTextOptions o;
  const int paragraphSigns[] = {0, 1, 1000};
  o.paragraphSign = paragraphSigns[in.Int(0, 2)];
  o.allLeadingBlanks = in.Int(0, 1);
  o.leadingBlankLimit = in.Bool() ? 10000 : in.Int(0, 100);
  o.trailingBlanks = in.Int(0, 1);
  o.hyphens = in.Int(0, 1);
  o.addBlank = in.Int(0, 1);
  o.tab = in.Bool() ? 1000 : in.Int(0, 80);
  o.controlCodes = in.Int(0, 1);
  const std::size_t piece = static_cast<std::size_t>(in.Int(1, 16));
  const std::string text = in.Rest();
  const std::string whole =
      qv::fuzzing::RunAtTwoSizes(text, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunFlowText(o, source, sink, nullptr);
      });
  // Lines longer than a few bytes are worked on in pieces: the same copy.
  const std::string pieces =
      qv::fuzzing::RunOver(text, 7, [&](qv::ByteReader& source, qv::ByteWriter& sink) {
        qv::RunFlowText(o, source, sink, nullptr, piece);
      });
  if (pieces != whole) std::abort();
  return 0;
}
