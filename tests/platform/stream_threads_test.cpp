#include "platform/stream_threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/errors.h"

namespace qv {
namespace {

std::string Numbered(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

// Fails with a full disk once limit bytes have been written.
class FullAfter : public OutputChannel {
 public:
  FullAfter(std::string* target, std::size_t limit) : target_(target), limit_(limit) {}
  void Write(const char* data, std::size_t n) override {
    if (target_->size() + n > limit_) RaiseError(kErrDiskFull);
    target_->append(data, n);
  }

 private:
  std::string* target_;
  std::size_t limit_;
};

class FailingInput : public InputChannel {
 public:
  std::size_t Read(char* buffer, std::size_t n) override {
    if (reads_++ > 2) RaiseError(kErrDeviceIo);
    std::fill(buffer, buffer + n, 'x');
    return n;
  }
  std::uint64_t Length() const override { return 1 << 30; }
  void Seek(std::uint64_t) override {}

 private:
  int reads_ = 0;
};

TEST(ReadAhead, HandsOverEveryByteInOrder) {
  for (const std::size_t block : {1, 3, 4096, 1 << 20}) {
    // A thread is woken for every block: tiny blocks get a short input.
    const std::string input = Numbered(block < 16 ? 3000 : 100000);
    for (const std::size_t request : {1, 7, 65536}) {
      SCOPED_TRACE("block " + std::to_string(block) + ", request " + std::to_string(request));
      auto source = ReaderOver(input, 5);
      ReadAhead ahead(*source, block, 2);
      std::string got(request, '\0');
      std::string all;
      while (const std::size_t n = ahead.Read(got.data(), request)) all.append(got, 0, n);
      EXPECT_EQ(all, input);
      EXPECT_EQ(ahead.Read(got.data(), request), 0u);
    }
  }
}

TEST(ReadAhead, RaisesAReadFailureInTheReader) {
  ByteReader source(std::make_unique<FailingInput>(), 16);
  ReadAhead ahead(source, 16, 2);
  std::string got(1000, '\0');
  try {
    while (ahead.Read(got.data(), got.size()) > 0) {
    }
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kErrDeviceIo);
  }
}

TEST(ReadAhead, StopsWhenLeftEarly) {
  ByteReader source(std::make_unique<FailingInput>(), 16);
  // The thread waits with a full queue; the destructor must end it.
  ReadAhead ahead(source, 8, 1);
  char byte = 0;
  EXPECT_EQ(ahead.Read(&byte, 1), 1u);
}

TEST(WriteBehind, WritesEveryPieceInOrder) {
  for (const std::size_t block : {1, 5, 4096, 1 << 20}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string text = Numbered(block < 16 ? 3000 : 50000);
    std::string out;
    auto sink = WriterInto(&out, 3);
    WriteBehind behind(*sink, block, 2);
    std::string expected;
    for (std::size_t i = 0; i < text.size(); i += 37) {
      behind.AppendLine(std::string_view(text).substr(i, 37));
      behind.Put('*');
      expected += text.substr(i, 37) + "\r\n*";
    }
    behind.Append(text);
    expected += text;
    behind.Finish();
    EXPECT_EQ(out, expected);
  }
}

// Pieces written into reserved room, shorter and longer than a block, mixed with the others.
TEST(WriteBehind, WritesReservedRoomInOrder) {
  for (const std::size_t block : {1, 5, 4096}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string text = Numbered(20000);
    std::string out;
    auto sink = WriterInto(&out, 3);
    WriteBehind behind(*sink, block, 2);
    std::string expected;
    for (std::size_t i = 0, n = 1; i < text.size(); i += n, n = n * 3 % 9001 + 1) {
      const std::string_view piece = std::string_view(text).substr(i, n);
      char* room = behind.Reserve(2 * n);
      std::memcpy(room, piece.data(), piece.size());
      room[piece.size()] = '#';
      behind.Commit(room + piece.size() + 1);
      behind.Put('*');
      expected += std::string(piece) + "#*";
    }
    behind.Finish();
    EXPECT_EQ(out, expected);
  }
}

// Lines of every length around the 64-byte copies, with readable bytes after each that must
// not reach the copy.
TEST(WriteBehind, WritesSlackLinesWithoutTheirSlack) {
  for (const std::size_t block : {1, 5, 4096}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string text = Numbered(30000) + std::string(64, '!');
    std::string out;
    auto sink = WriterInto(&out, 3);
    WriteBehind behind(*sink, block, 2);
    std::string expected;
    for (std::size_t i = 0, n = 0; i + n + 64 <= text.size(); i += n, n = (n + 1) % 200) {
      behind.AppendSlackLine(std::string_view(text).substr(i, n));
      behind.Put('*');
      expected += text.substr(i, n) + "\r\n*";
    }
    behind.Finish();
    EXPECT_EQ(out, expected);
  }
}

// Whole blocks passed over without a copy come out in order with the appended pieces, and the
// block passed comes back as one to fill again.
TEST(WriteBehind, WritesPassedBlocksInOrder) {
  for (const std::size_t block : {1, 5, 4096}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::string text = Numbered(20000);
    std::string out;
    auto sink = WriterInto(&out, 3);
    WriteBehind behind(*sink, block, 2);
    std::string expected;
    std::string passed;
    for (std::size_t i = 0, n = 1; i < text.size(); i += n, n = n * 5 % 3001 + 1) {
      passed.assign(text, i, n);
      behind.Pass(passed);
      behind.Put('*');
      expected += text.substr(i, n) + "*";
    }
    behind.Finish();
    EXPECT_EQ(out, expected);
  }
}

// What was appended before an Esc ends the writing early still reaches the sink, in order.
TEST(WriteBehind, WritesEverythingBeforeAnEsc) {
  std::string out;
  auto sink = WriterInto(&out, 3);
  EXPECT_THROW(WriteBehindWith(*sink,
                               [](WriteBehind& behind) {
                                 for (int i = 0; i < 100000; ++i) behind.Append("abcd");
                                 throw EscTrap{};
                               }),
               EscTrap);
  sink->Close();
  EXPECT_EQ(out.size(), 400000u);
  EXPECT_EQ(out.substr(0, 8), "abcdabcd");
}

TEST(WriteBehind, RaisesAWriteFailureInTheWriter) {
  std::string out;
  ByteWriter sink(std::make_unique<FullAfter>(&out, 1000), 10);
  WriteBehind behind(sink, 100, 2);
  try {
    for (int i = 0; i < 1000; ++i) behind.Append("0123456789");
    behind.Finish();
    FAIL() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kErrDiskFull);
  }
  // What was written before the disk was full is all there, in order.
  ASSERT_LE(out.size(), 1000u);
  std::string expected;
  while (expected.size() < out.size()) expected += "0123456789";
  EXPECT_EQ(out, expected.substr(0, out.size()));
}

TEST(WriteBehind, StopsWhenLeftEarly) {
  std::string out;
  auto sink = WriterInto(&out, 3);
  {
    WriteBehind behind(*sink, 4, 1);
    for (int i = 0; i < 100; ++i) behind.Append("abcd");
  }
  EXPECT_LE(out.size(), 400u);
}

}  // namespace
}  // namespace qv
