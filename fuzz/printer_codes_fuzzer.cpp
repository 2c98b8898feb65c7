// Printer-code elimination over any bytes and options: the fast copy (vector scan, chunks of
// any size) must equal a literal byte-by-byte model of the rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text_cleanup/printer_codes.h"

namespace {

// The rules one byte at a time, in their order.
std::string Model(const qv::PrinterCodesOptions& o, const std::string& input) {
  std::string out;
  // Both runs count since the last byte of 32 or more. Tabs, form feeds and other codes between
  // line ends don't reset them, so CR LF, tab, CR LF brings each run to 2.
  long cr = 0;
  long lf = 0;
  // A run of 1 ends the current line and a run of 2 adds one empty line. When both options are
  // set, noEmptyLines decides.
  const auto withinLimit = [&](long run) {
    return o.noEmptyLines ? run <= 1 : (o.atMostOneEmptyLine ? run <= 2 : true);
  };
  for (char byte : input) {
    auto b = static_cast<std::uint8_t>(byte);
    // The high bit goes before the byte is classified, so 0x8D is handled as a CR and 0xA0 as a
    // space.
    if (o.wordStar) b &= 127;
    if (b >= 32) {
      cr = lf = 0;
      out.push_back(static_cast<char>(b));
    } else if (b == 9 && o.tab) {
      out.append(static_cast<std::size_t>(o.tabWidth), ' ');
    } else if (b == 26 && (o.eliminateEof || o.eofToCrLf)) {
      if (o.eliminateEof) continue;
      ++cr;
      ++lf;
      // The pair is written or dropped as a whole, and the CR run alone decides. After a lone LF,
      // code 26 still gives CR LF under noEmptyLines, as cr is 1 although lf is 2.
      if (withinLimit(cr)) out += "\r\n";
    } else if (b == 12 && o.eliminateFf) {
    } else if (b == 13) {
      // Counted even if the CR itself is eliminated, because a later code turned into CR LF is
      // measured against this run.
      ++cr;
      if (!o.eliminateCr && withinLimit(cr)) out.push_back('\r');
    } else if (b == 10) {
      ++lf;
      if (!o.eliminateLf && withinLimit(lf)) out.push_back('\n');
    } else if (b != 9 && b != 12 && b != 26 && o.otherCodes && o.replacement != qv::kNoChange) {
      if (o.replacement == 13) {
        ++cr;
        ++lf;
        if (withinLimit(cr)) out += "\r\n";
      } else if (o.replacement != 0) {
        out.push_back(static_cast<char>(o.replacement));
      }
    } else {
      // Tab, form feed and code 26 arrive here when their own options are off. They are copied
      // unchanged and are not subject to the replacement.
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const unsigned flags = data[0] | (data[1] << 8);
  qv::PrinterCodesOptions o;
  o.otherCodes = flags & 1;
  o.tab = flags & 2;
  o.eliminateLf = flags & 4;
  o.eliminateCr = flags & 8;
  o.noEmptyLines = flags & 16;
  o.atMostOneEmptyLine = flags & 32;
  o.eliminateFf = flags & 64;
  o.eliminateEof = flags & 128;
  o.eofToCrLf = flags & 256;
  o.wordStar = flags & 512;
  const int codes[] = {0, 13, qv::kNoChange, data[2]};
  o.replacement = data[2] == 0 ? 0 : codes[(flags >> 10) & 3];
  o.tabWidth = data[2] % 81;
  // One byte sets three sizes with different moduli, so chunk and buffer edges fall at different
  // places: 20 gives chunks of 21, reads of 8 and writes of 10.
  o.chunkSize = 1 + data[3] % 97;
  const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::string out;
  {
    auto source = qv::ReaderOver(input, 1 + data[3] % 13);
    auto copy = qv::WriterInto(&out, 1 + data[3] % 11);
    qv::RunPrinterCodes(o, *source, *copy);
    copy->Close();
  }
  if (out != Model(o, input)) __builtin_trap();
  return 0;
}
