#include "line_tools/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t kSlack = 256;  // beyond the bytes scanned, as the callers provide

bool IsBreak(char c) { return std::string_view(").,-:;_ }").find(c) != std::string_view::npos; }

std::size_t ControlByBytes(const char* bytes, std::size_t n) {
  std::size_t i = 0;
  while (i < n && static_cast<unsigned char>(bytes[i]) >= 32) ++i;
  return i;
}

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
    SCOPED_TRACE(buffer.name);
    const std::string& b = buffer.bytes;
    std::string out(b.size() + kSlack, '#');
    // Starts at every offset within a vector, spread over the whole buffer.
    for (std::size_t at = 0; at + kSlack <= b.size(); at += 13) {
      for (std::size_t n = 0; n <= 160 && at + n + kSlack <= b.size(); ++n) {
        const char* p = b.data() + at;
        const std::size_t control = ControlByBytes(p, n);
        ASSERT_EQ(CopyPrintable(p, n, out.data()), control) << "at " << at << ", " << n;
        ASSERT_EQ(out.compare(0, control, b, at, control), 0) << "at " << at << ", " << n;
        for (const char c : {'a', '\r', ',', ' '}) {
          const std::size_t first = std::min(n, std::string_view(p, n).find(c));
          ASSERT_EQ(FindByte(p, n, n + kSlack, c), first) << "at " << at << ", " << n << " " << c;
          ASSERT_EQ(FindByte(p, n, n, c), first) << "at " << at << ", " << n << " " << c;
        }
        CopyWhole(out.data(), p, n);
        ASSERT_EQ(out.compare(0, n, b, at, n), 0) << "at " << at << ", " << n;
        for (std::size_t from = 0; from <= n; from += 1 + from / 2) {
          ASSERT_EQ(FindLastBreak(p, from, n), LastBreakByBytes(p, from, n))
              << "at " << at << ", " << n << " from " << from;
        }
      }
    }
  }
}

// Every position of chunks of every length, with vectors of both widths: the next mark is the
// next code below 32, or the chunk's end.
TEST(ByteScan, MarksLeadToTheNextControlCode) {
  for (const Buffer& buffer : Buffers()) {
    SCOPED_TRACE(buffer.name);
    const std::string& b = buffer.bytes;
    for (const bool wide : {true, false}) {
      for (std::size_t n = 0; n + kSlack <= b.size(); n += 1 + n / 3) {
        std::vector<std::uint64_t> bits(n / 64 + 2, ~0ull);
        MarkControls(b.data(), n, bits.data(), wide);
        for (std::size_t pos = 0; pos <= n; ++pos) {
          ASSERT_EQ(NextControl(bits.data(), pos), pos + ControlByBytes(b.data() + pos, n - pos))
              << (wide ? "wide" : "narrow") << ", " << n << " at " << pos;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
