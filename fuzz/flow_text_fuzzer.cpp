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
  const qv::ParagraphSign signs[] = {qv::ParagraphSign::kRemoved, qv::ParagraphSign::kKept,
                                     qv::ParagraphSign::kLineEnd};
  o.paragraphSign = signs[in.Int(0, 2)];
  o.leadingBlanksFirst = in.Bool();
  o.allLeadingBlanks = in.Bool();
  o.leadingBlankLimit = in.Int(0, 100);
  o.trailingBlanks = in.Bool();
  o.hyphens = in.Bool();
  o.addBlank = in.Bool();
  o.keepTabs = in.Bool();
  o.tabBlanks = in.Int(0, 80);
  o.controlCodes = in.Bool();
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
