// Code replacement over any bytes: the table mode must delete exactly the bytes mapped to 0, and
// the sequence mode must give what a byte-by-byte window gives, at any buffer size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "code_tools/code_search_replace.h"
#include "fuzz_input.h"

namespace {

// Returns the copy and hands the hit count back through hits. The writer works with a buffer of
// size bytes, so it is closed before out is returned; otherwise the last bytes could be missing.
std::string Run(const qv::CodeSearchReplaceOptions& o, const std::string& input, std::size_t size,
                std::int64_t& hits) {
  std::string out;
  auto source = qv::ReaderOver(input, size);
  auto copy = qv::WriterInto(&out, size);
  hits = qv::RunCodeSearchReplace(o, *source, *copy, [](std::int64_t) {}).hits;
  copy->Close();
  return out;
}

// The window never holds more than o.search.size() bytes. A hit empties it, so hits cannot
// overlap: searching "aa" in "aaa" replaces once and leaves one "a". A miss gives up only its
// first byte, so a match may still start at the next one.
std::string Window(const qv::CodeSearchReplaceOptions& o, const std::string& input) {
  std::string out, window;
  std::int64_t number = o.nextNumber;
  for (const char b : input) {
    window += b;
    if (window.size() < o.search.size()) continue;
    if (window == o.search) {
      out += o.replacement;
      if (o.numbering) out += std::to_string(number++) + o.after;
      window.clear();
    } else {
      out += window[0];
      window.erase(0, 1);
    }
  }
  // Bytes still in the window are too few to match and belong to the copy unchanged.
  return out + window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::CodeSearchReplaceOptions o;
  const int mode = in.Byte() % 3;
  const std::size_t bufferSize = in.BufferSize();
  o.table = mode == 0;
  if (o.table) {
    const std::string pairs = in.Text(2 * 40);
    // An odd last byte has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      o.pairs.push_back(
          {static_cast<unsigned char>(pairs[i]), static_cast<unsigned char>(pairs[i + 1])});
    }
  } else {
    o.search = in.Text(99);
    o.replacement = in.Text(99);
    o.numbering = mode == 2;
    o.after = in.Text(20);
    o.nextNumber = in.Byte() * 1000003LL;
  }
  const std::string input = in.Rest();
  std::int64_t hits = 0, bigHits = 0;
  const std::string out = Run(o, input, bufferSize, hits);
  if (Run(o, input, 1 << 16, bigHits) != out || bigHits != hits) __builtin_trap();
  if (o.table) {
    int to[256];
    for (int b = 0; b < 256; ++b) to[b] = -1;
    // Filling from the back lets the first pair for a byte win: with 65 to 66 before 65 to 0, byte
    // 65 becomes 66. Unmapped bytes stay at -1, because 0 means delete.
    for (auto it = o.pairs.rbegin(); it != o.pairs.rend(); ++it) to[it->search] = it->replacement;
    std::string expected;
    for (const char c : input) {
      const int t = to[static_cast<unsigned char>(c)];
      if (t != 0) expected += t < 0 ? c : static_cast<char>(t);
    }
    if (out != expected) __builtin_trap();
  } else if (!o.search.empty() && out != Window(o, input)) {
    __builtin_trap();
  }
  return 0;
}
