// The hex dump's page layout for any bytes: no crash, one cell for every place of the page, each
// cell's pair the byte's hexadecimal digits, and every page of the file readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "line_tools/hex_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string page = bytes.substr(0, qv::kHexPageBytes);
  const auto cells = qv::LayoutHexPage(page);
  if (cells.size() != static_cast<std::size_t>(qv::kHexPageBytes)) std::abort();
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(page[i]);
    const std::string pair{kHex[byte >> 4], kHex[byte & 15]};
    if (cells[i].pair != pair || cells[i].kind != qv::ClassifyHexByte(byte)) std::abort();
    if (cells[i].row < 1 || cells[i].row > qv::kHexRows) std::abort();
  }
  auto source = qv::ReaderOver(bytes, 7);
  const std::int64_t last = qv::LastHexPage(bytes.size());
  for (std::int64_t p = 0; p <= last && p < 8; ++p) {
    if (qv::ReadHexPage(*source, p) != bytes.substr(p * qv::kHexPageBytes, qv::kHexPageBytes)) {
      std::abort();
    }
  }
  return 0;
}
