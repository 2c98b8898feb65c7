#include "code_tools/ascii_code_tools.h"

#include <memory>

namespace qv {
namespace {

std::string ListForm(std::uint64_t value) { return " " + std::to_string(value) + " "; }

constexpr std::size_t kCountBlock = 1 << 20;
constexpr int kPrinterEntriesPerLine = 8;

// Four tables side by side, so that runs of one byte value do not wait on the same counter.
void CountBlock(const unsigned char* bytes, std::size_t n, std::array<ByteCounts, 4>& tables) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++tables[0][bytes[i]];
    ++tables[1][bytes[i + 1]];
    ++tables[2][bytes[i + 2]];
    ++tables[3][bytes[i + 3]];
  }
  for (; i < n; ++i) ++tables[0][bytes[i]];
}

}  // namespace

ByteCounts CountByteValues(ByteReader& source, const ByteProgress& progress) {
  std::array<ByteCounts, 4> tables{};
  const auto block = std::make_unique<char[]>(kCountBlock);
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = source.Read(block.get(), kCountBlock);
    if (got == 0) break;
    CountBlock(reinterpret_cast<const unsigned char*>(block.get()), got, tables);
    total += got;
    if (progress) progress(total);
  }
  ByteCounts counts{};
  for (int v = 0; v < 256; ++v) {
    counts[v] = tables[0][v] + tables[1][v] + tables[2][v] + tables[3][v];
  }
  return counts;
}

void WriteByteCount(const ByteCounts& counts, std::string_view sourceName, ByteWriter& sink) {
  sink.WriteLine("ASCII CODE COUNT");
  sink.WriteLine("of FILE >" + std::string(sourceName) + "<");
  sink.WriteLine("CODE *** COUNT");
  for (int v = 0; v < 256; ++v) {
    sink.WriteLine(ListForm(static_cast<std::uint64_t>(v)) + "\t" + ListForm(counts[v]));
  }
}

std::string ScreenTableEntry(int code) {
  const std::string gap = code < 100 ? "  " : " ";
  return ListForm(static_cast<std::uint64_t>(code)) + gap + static_cast<char>(code) + " ";
}

std::string PrinterTable() {
  std::string table;
  for (int code = kFirstTableCode; code < 256; ++code) {
    const std::string equals = code < 100 ? " = " : "= ";
    table += ListForm(static_cast<std::uint64_t>(code)) + equals + static_cast<char>(code) + "  ";
    if ((code - kFirstTableCode + 1) % kPrinterEntriesPerLine == 0) table += "\r\n";
  }
  return table;
}

}  // namespace qv
