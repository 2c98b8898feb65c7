// Space-to-TAB compression over any bytes and options: the streaming engine (lines across
// chunks of any size) must equal a literal model working on whole lines read by the text rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/spaces_to_tabs.h"
#include "text_cleanup/spaces_to_tabs_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  qv::SpacesToTabsOptions o;
  o.startOnly = data[0] & 1;
  o.keepSingleBlanks = data[0] & 2;
  o.dropCodes = data[0] & 4;
  o.trimEnd = data[0] & 8;
  o.blankLinesEmpty = data[0] & 16;
  o.chunkSize = 1 + data[1] % 97;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string out;
  {
    auto source = qv::ReaderOver(input, 1 + data[1] % 13);
    auto copy = qv::WriterInto(&out, 1 + data[1] % 11);
    qv::RunSpacesToTabs(o, *source, *copy);
    copy->Close();
  }
  std::string expected;
  auto lines = qv::ReaderOver(input);
  for (std::string line; lines->ReadLine(line);)
    expected += qv::SpacesToTabsModelLine(o, line) + "\r\n";
  if (out != expected) __builtin_trap();
  return 0;
}
