/*
 * Checks the byte count and the code tables against plain loops and literal text. For small inputs
 * CountFile takes the whole path, from a reader through CountByteValues and WriteByteCount into a
 * string, and ExpectedCountFile builds the same text by itself. Large and random inputs compare
 * the ByteCounts directly, both for memory sources, with several thread and piece sizes, and for
 * InOrderInput, which can only be read in sequence. Progress callbacks are checked for their
 * values and for letting an exception out.
 */
#include "code_tools/ascii_code_tools.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

// The null callback means no progress reports. The sink is closed before the text is returned, so
// that nothing it still buffers is left out.
std::string CountFile(const std::string& input, std::size_t bufferSize) {
  auto source = ReaderOver(input, bufferSize);
  const ByteCounts counts = CountByteValues(*source, nullptr);
  std::string out;
  auto sink = WriterInto(&out);
  WriteByteCount(counts, "C:\\DATA\\IN.TXT", *sink);
  sink->Close();
  return out;
}

// The count file as it must be for the given counts (index: byte value).
std::string ExpectedCountFile(const ByteCounts& counts) {
  std::string out = "ASCII CODE COUNT\r\nof FILE >C:\\DATA\\IN.TXT<\r\nCODE *** COUNT\r\n";
  // Values that don't occur get their line too, so the file has 256 of them whatever the input.
  for (int v = 0; v < 256; ++v) {
    out += " " + std::to_string(v) + " \t " + std::to_string(counts[v]) + " \r\n";
  }
  return out;
}

TEST(ByteCount, WritesTheCountFileOfTheBytes) {
  std::string mixed = "AB\r\n\x1a\r\nA";
  // Appended by itself, because a NUL inside the literal would end the string when it is built
  // from a char pointer.
  mixed.push_back('\0');
  mixed += "\xff\xff";
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"empty file: 256 lines of count 0", ""},
      {"one byte 65", "A"},
      {"CR, LF, NUL, 26 and 255 count like any byte", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteCounts expected{};
    // Where char is signed, the byte 255 would be index -1 without the cast.
    for (const char b : c.input) ++expected[static_cast<unsigned char>(b)];
    for (const std::size_t size : kBufferSizes) {
      SCOPED_TRACE(size);
      EXPECT_EQ(CountFile(c.input, size), ExpectedCountFile(expected));
    }
  }
}

TEST(ByteCount, LineOfOneByte65) {
  const std::string out = CountFile("A", 7);
  EXPECT_NE(out.find("\r\n 65 \t 1 \r\n 66 \t 0 \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n 0 \t 0 \r\n"), std::string::npos);
  // The last line is 11 bytes long: a space, three digits, space, tab, space, one digit, space, CR
  // and LF.
  EXPECT_EQ(out.substr(out.size() - 11), " 255 \t 0 \r\n");
}

TEST(ByteCount, CountsRandomBytesOfEveryValue) {
  std::minstd_rand random(18);
  std::string input((17 << 20) + 5, '\0');  // more than two counting blocks
  for (char& b : input) b = static_cast<char>(random() % 7 == 0 ? 'x' : random() >> 8);
  ByteCounts expected{};
  for (const char b : input) ++expected[static_cast<unsigned char>(b)];
  auto source = ReaderOver(input, 4096);
  EXPECT_EQ(CountByteValues(*source, nullptr), expected);
}

// A memory source that reads only in order, as a source without offset reads does.
class InOrderInput : public InputChannel {
 public:
  explicit InOrderInput(std::string data) : memory_(std::move(data)) {}
  std::size_t Read(char* buffer, std::size_t n) override { return memory_.Read(buffer, n); }
  std::uint64_t Length() const override { return memory_.Length(); }
  void Seek(std::uint64_t offset) override { memory_.Seek(offset); }

 private:
  // A member and not a base class, so that the channel passes on these three calls and nothing
  // else MemoryInput can do.
  MemoryInput memory_;
};

TEST(ByteCount, CountsInPiecesOnThreadsLikeOneByOne) {
  std::minstd_rand random(2612);
  // Gives 0 to n - 1, so n must not be 0; sizes that must be at least 1 add it themselves.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::Rounds(200); ++round) {
    std::string input(pick(round % 10 == 0 ? 20000 : 700), '\0');
    // About a third of the bytes are CR, LF or 26, which must count like the others even where
    // they fall on the edge of a piece.
    for (char& b : input) b = static_cast<char>(pick(3) == 0 ? "\r\n\x1a"[pick(3)] : pick(256));
    ByteCounts expected{};
    for (const char b : input) ++expected[static_cast<unsigned char>(b)];
    const unsigned threads = 1 + static_cast<unsigned>(pick(4));
    // Even rounds use pieces of 1 to 9 bytes, so that a short input already splits into many; odd
    // rounds go up to 3000, often more than the whole input.
    const std::size_t piece = 1 + pick(round % 2 == 0 ? 9 : 3000);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(input.size()) +
                 " bytes, threads " + std::to_string(threads) + ", piece " + std::to_string(piece));
    auto source = ReaderOver(input, 1 + pick(4096));
    EXPECT_EQ(CountByteValues(*source, nullptr, threads, piece), expected);
    ByteReader inOrder(std::make_unique<InOrderInput>(input), 1 + pick(4096));
    EXPECT_EQ(CountByteValues(inOrder, nullptr), expected);
  }
}

TEST(ByteCount, ProgressComesEvery8MiBInPiecesAndInBlocks) {
  const std::string input((20 << 20) + 5, 'a');
  // The reports are running totals and not block sizes: 8388608, 16777216 and at the end 20971525,
  // the full length. With three threads they must still come in this order.
  const std::vector<std::int64_t> expected = {8 << 20, 16 << 20, (20 << 20) + 5};
  std::vector<std::int64_t> inPieces;
  auto source = ReaderOver(input, 4096);
  CountByteValues(
      *source, [&](std::int64_t done) { inPieces.push_back(done); }, 3);
  EXPECT_EQ(inPieces, expected);
  std::vector<std::int64_t> inBlocks;
  ByteReader inOrder(std::make_unique<InOrderInput>(input), 4096);
  CountByteValues(inOrder, [&](std::int64_t done) { inBlocks.push_back(done); });
  EXPECT_EQ(inBlocks, expected);
}

TEST(ByteCount, CountsPast32Bits) {
  ByteCounts counts{};
  // Above 4294967295; a count cut to 32 bits would print 705032704.
  counts[0] = 5'000'000'000ULL;
  std::string out;
  auto sink = WriterInto(&out);
  WriteByteCount(counts, "BIG.BIN", *sink);
  sink->Close();
  EXPECT_NE(out.find("\r\n 0 \t 5000000000 \r\n 1 \t 0 \r\n"), std::string::npos);
}

TEST(ByteCount, ProgressSeesTheBytesAndLetsEscThrough) {
  const std::string input(3 << 20, 'a');
  auto source = ReaderOver(input, 4096);
  std::int64_t last = 0;
  CountByteValues(*source, [&last](std::int64_t done) { last = done; });
  // 3 MiB is less than one step of 8 MiB, yet the final report with the whole length must come.
  EXPECT_EQ(last, static_cast<std::int64_t>(input.size()));
  auto again = ReaderOver(input, 4096);
  // Needs a new reader, since the first one has been read to its end.
  EXPECT_THROW(CountByteValues(*again, [](std::int64_t) { throw EscTrap{}; }), EscTrap);
}

// The code starts in the second column and the character stands in the seventh, whether the code
// has two digits or three. Code 32 looks empty because its character is the space.
TEST(CodeTable, ScreenEntriesTakeEightColumns) {
  EXPECT_EQ(ScreenTableEntry(32), " 32     ");
  EXPECT_EQ(ScreenTableEntry(65), " 65   A ");
  EXPECT_EQ(ScreenTableEntry(99), " 99   c ");
  EXPECT_EQ(ScreenTableEntry(100), " 100  d ");
  EXPECT_EQ(ScreenTableEntry(255), " 255  \xff ");
  for (int code = kFirstTableCode; code < 256; ++code) {
    EXPECT_EQ(ScreenTableEntry(code).size(), 8u) << code;
  }
}

TEST(CodeTable, PrinterTableHas28LinesOfEightEntries) {
  const std::string table = PrinterTable();
  ASSERT_EQ(table.size(), 28u * (80 + 2));
  EXPECT_EQ(
      table.substr(0, 82),
      " 32  =     33  = !   34  = \"   35  = #   36  = $   37  = %   38  = &   39  = '  \r\n");
  EXPECT_EQ(table.substr(8 * 82, 82),
            " 96  = `   97  = a   98  = b   99  = c   100 = d   101 = e   102 = f   103 = g  \r\n");
  std::string last;
  for (int code = 248; code < 256; ++code) {
    last += " " + std::to_string(code) + " = " + static_cast<char>(code) + "  ";
  }
  EXPECT_EQ(table.substr(27 * 82), last + "\r\n");
  for (std::size_t line = 0; line < 28; ++line) {
    EXPECT_EQ(table.substr(line * 82 + 80, 2), "\r\n") << line;
  }
}

}  // namespace
}  // namespace qv
