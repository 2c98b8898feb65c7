#include "code_tools/ascii_code_tools.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/list_form.h"
#include "platform/piece_scan.h"
#include "platform/processors.h"

namespace qv {
namespace {

constexpr std::size_t kCountBlock = 8 << 20;
constexpr std::uint64_t kRoundBytes = 8 * std::uint64_t{kCountBlock};
// Sources from this length are counted on threads.
constexpr std::uint64_t kPiecesFrom = 1 << 20;
constexpr std::size_t kSliceBytes = 1 << 16;
constexpr unsigned kMaxCounters = 8;
constexpr int kPrinterEntriesPerLine = 8;

// Four tables side by side, so that runs of one byte value do not wait on the same counter.
using CountTables = std::array<ByteCounts, 4>;

void CountSlice(const unsigned char* bytes, std::size_t n, CountTables& tables) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++tables[0][bytes[i]];
    ++tables[1][bytes[i + 1]];
    ++tables[2][bytes[i + 2]];
    ++tables[3][bytes[i + 3]];
  }
  for (; i < n; ++i) ++tables[0][bytes[i]];
}

// Starts counting one block in threads, each its own slice into its own tables. The threads
// join when the vector is cleared or destroyed, also when the reader or the progress callback
// throws meanwhile.
void StartCount(const char* block, std::size_t n, std::vector<CountTables>& tables,
                std::vector<std::jthread>& workers) {
  const std::size_t slice = (n + tables.size() - 1) / tables.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(block);
  for (std::size_t t = 0, from = 0; t < tables.size() && from < n; ++t, from += slice) {
    const std::size_t length = std::min(slice, n - from);
    workers.emplace_back(
        [bytes, from, length, &table = tables[t]] { CountSlice(bytes + from, length, table); });
  }
}

ByteCounts Sum(const std::vector<CountTables>& tables) {
  ByteCounts counts{};
  for (const CountTables& own : tables) {
    for (const ByteCounts& table : own) {
      for (int v = 0; v < 256; ++v) counts[v] += table[v];
    }
  }
  return counts;
}

// The next block is read while the threads count the one before.
ByteCounts CountInBlocks(ByteReader& source, const LineProgress& progress) {
  std::vector<CountTables> tables(std::clamp(UsableProcessors(), 1u, kMaxCounters));
  std::array<std::unique_ptr<char[]>, 2> blocks = {std::make_unique<char[]>(kCountBlock),
                                                   std::make_unique<char[]>(kCountBlock)};
  std::uint64_t total = 0;
  std::vector<std::jthread> counting;
  for (int next = 0;; next ^= 1) {
    const std::size_t got = source.Read(blocks[next].get(), kCountBlock);
    counting.clear();
    if (got == 0) break;
    StartCount(blocks[next].get(), got, tables, counting);
    total += got;
    if (progress) progress(static_cast<std::int64_t>(total));
  }
  return Sum(tables);
}

// Rounds of kBlocksPerRound blocks, each counted in pieces on threads that read their own small
// slices, so that no block is held in memory; progress is then reported for each block of the
// round, as the reading in blocks reports it.
ByteCounts CountInPieces(ByteReader& source, const LineProgress& progress, unsigned threads,
                         std::size_t pieceSize) {
  const std::uint64_t length = source.Length();
  if (threads == 0) threads = PieceThreads(length, kPiecesFrom);
  ByteCounts counts{};
  for (std::uint64_t round = 0; round < length; round += kRoundBytes) {
    const std::uint64_t end = std::min(length, round + kRoundBytes);
    std::vector<CountTables> tables(
        static_cast<std::size_t>((end - round + pieceSize - 1) / pieceSize));
    ScanPieces(source, round, end, pieceSize, std::min(pieceSize, kSliceBytes), 0, threads,
               [&](std::size_t piece, const PieceSlice& slice) {
                 CountSlice(reinterpret_cast<const unsigned char*>(slice.bytes), slice.length,
                            tables[piece]);
                 return true;
               });
    const ByteCounts roundCounts = Sum(tables);
    for (int v = 0; v < 256; ++v) counts[v] += roundCounts[v];
    for (std::uint64_t block = round; block < end && progress; block += kCountBlock) {
      progress(static_cast<std::int64_t>(std::min(end, block + kCountBlock)));
    }
  }
  return counts;
}

}  // namespace

ByteCounts CountByteValues(ByteReader& source, const LineProgress& progress, unsigned threads,
                           std::size_t pieceSize) {
  if (source.ReadsAtOffsets()) return CountInPieces(source, progress, threads, pieceSize);
  return CountInBlocks(source, progress);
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
