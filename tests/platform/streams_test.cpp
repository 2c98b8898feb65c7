/*
 * Drives the buffered byte reader and writer over in-memory strings and compares what comes out
 * with the bytes put in. Most tests repeat with tiny buffers, so that line ends and pieces fall
 * across buffer borders. Others cover the choice of buffer size, an output channel that fails on a
 * chosen write, and the closing of all open readers and writers at once.
 */
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const std::string& bytes, std::size_t bufferSize) {
  auto reader = ReaderOver(bytes, bufferSize);
  std::vector<std::string> lines;
  // One string serves all calls, so ReadLine must replace its content, not append to it.
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(ByteReader, ReadsTextLinesByTheLineRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF lines", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone ends a line", "ab\rcd", {"ab", "cd"}},
      {"a lone LF stays in the line", "a\nb\r\nc", {"a\nb", "c"}},
      {"LF CR: the LF is text", "a\n\rb", {"a\n", "b"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"last line without end", "x\r\ny", {"x", "y"}},
      {"code 26 ends the text", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"code 26 right after a line end", "a\r\n\x1A", {"a"}},
      {"empty file", "", {}},
      {"only code 26", "\x1A", {}},
      {"CR LF at the end gives no empty line", "a\r\n", {"a"}},
      {"CR CR", "\r\r", {"", ""}},
  };
  for (const Case& c : cases) {
    // A buffer of 1 splits every CR LF pair over two fills, so the reader must remember the CR to
    // avoid an extra empty line.
    for (const std::size_t size : {1, 2, 7, 4096}) {
      SCOPED_TRACE(std::string(c.name) + " buffer " + std::to_string(size));
      EXPECT_EQ(Lines(c.bytes, size), c.lines);
    }
  }
}

TEST(ByteReader, ByteAccessSeesEveryByteAndSeeks) {
  for (const std::size_t size : {1, 3, 4096}) {
    auto reader = ReaderOver(std::string("a\x1A\r\nz", 5), size);
    std::string seen;
    // Unlike ReadLine, Get passes code 26 through as data and reports the end with a negative
    // value.
    for (int c = reader->Get(); c >= 0; c = reader->Get()) seen.push_back(static_cast<char>(c));
    EXPECT_EQ(seen, std::string("a\x1A\r\nz", 5));
    EXPECT_EQ(reader->Position(), 5u);
    // Seeking back must also undo the end reached by the loop; offset 3 is the LF after the CR at
    // 2.
    reader->Seek(3);
    EXPECT_EQ(reader->Get(), '\n');
    char block[8];
    reader->Seek(0);
    EXPECT_EQ(reader->Read(block, 8), 5u);
  }
}

// A buffer no longer than the rest of the source, but never tiny for one that tells 0 bytes.
TEST(BufferFor, TakesNoMoreThanTheRestOfTheSource) {
  struct Case {
    std::size_t length;
    std::size_t read;  // bytes read before
    std::size_t wanted;
    std::size_t expected;
  };
  // The expected size is the unread rest plus 1, raised to at least 64 KiB, then capped by the
  // wanted size, and never below 1: 100000 - 30000 + 1 = 70001, while a wanted 0 gives 1.
  const std::vector<Case> cases = {
      {0, 0, 1 << 20, 64 << 10},           {1, 0, 1 << 20, 64 << 10},
      {100000, 0, 1 << 20, 100001},        {100000, 30000, 1 << 20, 70001},
      {5 << 20, 0, 1 << 20, 1 << 20},      {100000, 0, 7, 7},
      {100000, 100000, 1 << 20, 64 << 10}, {10, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, " + std::to_string(c.read) + " read");
    auto source = ReaderOver(std::string(c.length, 'x'));
    std::string skipped(c.read, '\0');
    ASSERT_EQ(source->Read(skipped.data(), c.read), c.read);
    EXPECT_EQ(BufferFor(*source, c.wanted), c.expected);
  }
}

TEST(ByteWriter, BuffersAndWritesLinesWithCrLf) {
  for (const std::size_t size : {1, 2, 7, 4096}) {
    std::string out;
    auto writer = WriterInto(&out, size);
    writer->WriteLine("abc");
    writer->Put('x');
    writer->Write("0123456789");
    writer->Close();
    EXPECT_EQ(out, "abc\r\nx0123456789");
  }
}

class FailingOutput : public OutputChannel {
 public:
  explicit FailingOutput(int failAt) : failAt_(failAt) {}
  void Write(const char*, std::size_t) override {
    if (++writes_ == failAt_) RaiseError(ErrorCodeFromErrno(ENOSPC));
  }

 private:
  int failAt_;
  int writes_ = 0;
};

TEST(ByteWriter, AFailingWriteRaisesItsErrorOnce) {
  auto writer = std::make_unique<ByteWriter>(std::make_unique<FailingOutput>(2), 4);
  writer->Write("1234");
  try {
    writer->Write("5678");
    // This byte forces a second channel write even if the writer flushes a full buffer only when
    // more arrives.
    writer->Write("9");
    FAIL() << "no error raised";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), 61);
  }
  // Destroying the writer must not raise again: an exception leaving a destructor would end the
  // program.
  EXPECT_NO_THROW(writer.reset());
}

TEST(CloseAllFiles, FlushesWritersAndClosesReaders) {
  std::string out;
  auto writer = WriterInto(&out, 100);
  auto reader = ReaderOver("abc", 100);
  // Seven bytes fit the buffer of 100, so they reach out only through the closing.
  writer->Write("pending");
  CloseAllFiles();
  EXPECT_EQ(out, "pending");
  EXPECT_THROW(reader->Get(), RuntimeError);
}

}  // namespace
}  // namespace qv
