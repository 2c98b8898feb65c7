// Space-to-TAB compression over any bytes and options: the streaming engine (lines across
// chunks of any size) must equal a literal model working on whole lines read by the text rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/spaces_to_tabs.h"

namespace {

std::string ModelLine(const qv::SpacesToTabsOptions& o, const std::string& line) {
  std::string out;
  std::string tabs;
  std::string run;
  unsigned long column = 0;
  bool active = true;
  bool printable = false;
  for (char c : line) {
    const auto code = static_cast<std::uint8_t>(c);
    if (c == ' ' && active) {
      const unsigned long distance = 8 - column % 8;
      run.push_back(' ');
      if (run.size() == distance) {
        tabs.push_back(o.keepSingleBlanks && run.size() == 1 ? ' ' : '\t');
        column = 0;
        run.clear();
      }
    } else if (c == '\t' && active) {
      column = 0;
      tabs.push_back('\t');
      run.clear();
    } else if (c == ' ' || c == '\t') {
      run.push_back(c);
    } else if (code >= 32 || !o.dropCodes) {
      column += run.size() + 1;
      printable = true;
      if (o.startOnly) active = false;
      out += tabs + run + c;
      tabs.clear();
      run.clear();
    }
  }
  if (!printable && o.blankLinesEmpty) return "";
  if (!o.trimEnd) out += tabs + run;
  return out;
}

}  // namespace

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
  for (std::string line; lines->ReadLine(line);) expected += ModelLine(o, line) + "\r\n";
  if (out != expected) __builtin_trap();
  return 0;
}
