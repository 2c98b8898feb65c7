#include "line_tools/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t kSlack = 256;  // beyond the bytes scanned, as the callers provide

bool IsBreak(char c) { return std::string_view(").,-:;_ }").find(c) != std::string_view::npos; }

std::size_t LastBreakByBytes(const char* text, std::size_t from, std::size_t to) {
  for (std::size_t i = to; i > from; --i) {
    if (IsBreak(text[i - 1])) return i;
  }
  return 0;
}

// Buffers of bytes drawn from an alphabet, so that controls and break characters come at every
// density, with garbage beyond the end that the scans must not take for data.
struct Buffer {
  std::string name;
  std::string bytes;
};

std::vector<Buffer> Buffers() {
  std::mt19937 random(99);
  auto draw = [&](std::size_t n, const std::string& alphabet) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(alphabet[random() % alphabet.size()]);
    return out;
  };
  std::string every;
  for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
  const std::string letters = "abcdefghijklmnopqrstuvwxyz\x80\xff";
  std::string lines;
  while (lines.size() < 600) lines += draw(random() % 200, letters + " ") + "\r\n";
  return {
      {"text lines", lines},
      {"letters only", draw(600, letters)},
      {"a control now and then", draw(600, letters + std::string(1, '\0') + "\r")},
      {"words and break characters", draw(600, letters + ").,-:;_ }")},
      {"every code", draw(600, every)},
  };
}

TEST(ByteScan, VectorScansFindWhatByteByByteScansFind) {
  for (const Buffer& buffer : Buffers()) {
    const std::string& b = buffer.bytes;
    // Starts at every offset within a vector, spread over the whole buffer.
    for (std::size_t at = 0; at + kSlack <= b.size(); at += 11) {
      for (std::size_t n = 0; n <= 200 && at + n + kSlack <= b.size(); ++n) {
        SCOPED_TRACE(buffer.name + " at " + std::to_string(at) + ", " + std::to_string(n));
        const char* p = b.data() + at;
        ASSERT_EQ(FindControl(p, n), FindControlPlain(p, n));
        ASSERT_EQ(FindControl(p, n, false), FindControlPlain(p, n));
        std::string out(n + kSlack, '#');
        const std::size_t copied = CopyPrintable(p, n, out.data());
        ASSERT_EQ(copied, FindControlPlain(p, n));
        ASSERT_EQ(out.substr(0, copied), b.substr(at, copied));
        std::string whole(n + kSlack, '#');
        CopyWhole(whole.data(), p, n);
        ASSERT_EQ(whole.substr(0, n), b.substr(at, n));
        for (std::size_t from = 0; from <= n; from += 1 + from / 2) {
          ASSERT_EQ(FindLastBreak(p, from, n), LastBreakByBytes(p, from, n)) << "from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
