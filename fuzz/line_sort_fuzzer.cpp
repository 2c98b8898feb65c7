// The line sort's cleaned copy over any bytes: the same lines at every buffer and read size,
// none empty, none ending in a blank, none starting at or below 32 with the removal, as many
// lines read as the text rules give.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "word_lists/line_sort.h"

namespace {

std::string Clean(bool removeLeading, const std::string& input, std::size_t size,
                  std::int64_t& lines) {
  std::string out;
  auto source = qv::ReaderOver(input, size);
  auto copy = qv::WriterInto(&out, size);
  lines = qv::RunCleanedCopy({.removeLeading = removeLeading}, *source, *copy, {}, size);
  copy->Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool removeLeading = data[0] & 1;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::int64_t lines = 0;
  const std::string out = Clean(removeLeading, input, 1 + data[0] % 7, lines);
  std::int64_t again = 0;
  if (Clean(removeLeading, input, 4096, again) != out || again != lines) __builtin_trap();
  std::int64_t read = 0;
  std::string expected;
  auto reader = qv::ReaderOver(input);
  for (std::string line; reader->ReadLine(line); ++read) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::size_t start = 0;
    while (removeLeading && start < line.size() && static_cast<std::uint8_t>(line[start]) <= 32) {
      ++start;
    }
    if (start < line.size()) expected += line.substr(start) + "\r\n";
  }
  if (read != lines || out != expected) __builtin_trap();
  return 0;
}
