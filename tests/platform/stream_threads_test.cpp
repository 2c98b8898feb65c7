#include "platform/stream_threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::FailsAfter;
using testing::FullAfter;

std::string Numbered(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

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

// Blocks filled on one thread come out in order on the other, many more of them than the ring
// holds, and the ring uses the same few blocks over and over.
TEST(BlockRing, HandsBlocksOverInOrderAndReusesThem) {
  for (const std::size_t count : {1, 2, 3, 4}) {
    SCOPED_TRACE("blocks " + std::to_string(count));
    BlockRing ring(count);
    constexpr int kBlocks = 2000;
    std::thread giver([&] {
      for (int i = 0; i < kBlocks; ++i) {
        std::string* block = ring.Fill();
        ASSERT_NE(block, nullptr);
        *block = std::to_string(i);
        ring.Filled();
      }
      ring.Close();
    });
    std::set<const std::string*> seen;
    int next = 0;
    while (const std::string* block = ring.Take()) {
      EXPECT_EQ(*block, std::to_string(next));
      seen.insert(block);
      ++next;
      ring.Taken();
    }
    giver.join();
    EXPECT_EQ(next, kBlocks);
    EXPECT_EQ(seen.size(), std::max<std::size_t>(count, 2));
  }
}

// A closed ring still hands over what was filled before; a stopped one ends a giver waiting for
// room and a taker waiting for a block.
TEST(BlockRing, CloseKeepsWhatWasFilledAndStopEndsTheWaiting) {
  BlockRing closed(3);
  for (const char* text : {"a", "b"}) {
    *closed.Fill() = text;
    closed.Filled();
  }
  closed.Close();
  std::string got;
  while (const std::string* block = closed.Take()) {
    got += *block;
    closed.Taken();
  }
  EXPECT_EQ(got, "ab");

  BlockRing full(2);
  for (int i = 0; i < 2; ++i) {
    full.Fill();
    full.Filled();
  }
  std::string* waited = &got;
  std::thread giver([&] { waited = full.Fill(); });
  full.Stop();
  giver.join();
  EXPECT_EQ(waited, nullptr);

  BlockRing empty(2);
  const std::string* taken = &got;
  std::thread taker([&] { taken = empty.Take(); });
  empty.Stop();
  taker.join();
  EXPECT_EQ(taken, nullptr);
}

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

// Sources of no byte, one byte, and many more blocks than the ring holds, through rings of
// every size.
TEST(ReadAhead, HandsOverShortAndLongSourcesWhole) {
  for (const std::size_t length : {0, 1, 2, 100, 5000}) {
    for (const std::size_t blocks : {1, 2, 4}) {
      for (const std::size_t block : {1, 7, 1 << 20}) {
        SCOPED_TRACE("length " + std::to_string(length) + ", blocks " + std::to_string(blocks) +
                     ", block " + std::to_string(block));
        const std::string input = Numbered(length);
        auto source = ReaderOver(input, 3);
        ReadAhead ahead(*source, block, blocks);
        std::string all;
        char got[13];
        while (const std::size_t n = ahead.Read(got, sizeof got)) all.append(got, n);
        EXPECT_EQ(all, input);
        EXPECT_EQ(ahead.Read(got, sizeof got), 0u);
      }
    }
  }
}

// A read failure comes after every byte read before it, in order.
TEST(ReadAhead, HandsOverTheBytesBeforeAReadFailure) {
  for (const std::size_t limit : {0, 1, 50, 333}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const std::string input = Numbered(1000);
    ByteReader source(std::make_unique<FailsAfter>(input, limit), 1);
    ReadAhead ahead(source, 16, 3);
    std::string all;
    char got[5];
    try {
      while (const std::size_t n = ahead.Read(got, sizeof got)) all.append(got, n);
      FAIL() << "no failure";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), kErrDeviceIo);
    }
    // Only the block being read when the failure came is missing.
    EXPECT_EQ(all, input.substr(0, all.size()));
    EXPECT_GE(all.size() + 16, limit);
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

// Random mixes of every kind of call, pieces shorter and longer than a block, through rings of
// every size: the copy is the pieces in order.
TEST(WriteBehind, WritesRandomMixesInOrder) {
  std::mt19937 random(19);
  const std::string text = Numbered(300000) + std::string(64, '!');
  for (const std::size_t blocks : {1, 2, 3, 4}) {
    for (const std::size_t block : {1, 2, 7, 4096, 1 << 20}) {
      SCOPED_TRACE("blocks " + std::to_string(blocks) + ", block " + std::to_string(block));
      std::string out;
      auto sink = WriterInto(&out, 5);
      WriteBehind behind(*sink, block, blocks);
      std::string expected;
      std::string passed;
      for (int call = 0; call < (block < 16 ? 100 : 300); ++call) {
        // A thread is woken for every block: tiny blocks get short pieces.
        const std::size_t longest = block < 16 ? 2000 : 100000;
        const std::size_t n = random() % 3 == 0 ? random() % longest : random() % 300;
        const std::size_t at = random() % (text.size() - 64 - n);
        const std::string_view piece = std::string_view(text).substr(at, n);
        switch (random() % 5) {
          case 0:
            behind.Append(piece);
            expected += piece;
            break;
          case 1:
            behind.Put(piece.empty() ? '#' : piece[0]);
            expected += piece.empty() ? '#' : piece[0];
            break;
          case 2: {
            char* room = behind.Reserve(n);
            if (n > 0) std::memcpy(room, piece.data(), n);
            behind.Commit(room + n);
            expected += piece;
            break;
          }
          case 3:
            passed.assign(piece);
            behind.Pass(passed);
            expected += piece;
            break;
          default:
            behind.AppendSlackLine(piece);
            expected += std::string(piece) + "\r\n";
        }
      }
      behind.Finish();
      EXPECT_EQ(out, expected);
    }
  }
}

// No byte, one byte, and a copy of many more blocks than the ring holds.
TEST(WriteBehind, WritesShortAndLongCopiesWhole) {
  for (const std::size_t length : {0, 1, 2, 70000, 300000}) {
    for (const std::size_t blocks : {2, 4}) {
      SCOPED_TRACE("length " + std::to_string(length) + ", blocks " + std::to_string(blocks));
      const std::string text = Numbered(length);
      std::string out;
      auto sink = WriterInto(&out, 3);
      WriteBehind behind(*sink, 4096, blocks);
      for (std::size_t i = 0; i < text.size(); i += 1000) {
        behind.Append(std::string_view(text).substr(i, 1000));
      }
      behind.Finish();
      EXPECT_EQ(out, text);
    }
  }
}

// An Esc that ends the writing after the ring went round several times leaves everything
// written before it in the copy.
TEST(WriteBehind, WritesEveryBlockBeforeAnEscAfterManyBlocks) {
  std::string out;
  auto sink = WriterInto(&out, 3);
  const std::string text = Numbered(kRingBlocks * kBlockSize * 2 + 12345);
  EXPECT_THROW(WriteBehindWith(*sink,
                               [&](WriteBehind& behind) {
                                 for (std::size_t i = 0; i < text.size(); i += 999) {
                                   behind.Append(std::string_view(text).substr(i, 999));
                                 }
                                 throw EscTrap{};
                               }),
               EscTrap);
  sink->Close();
  EXPECT_EQ(out, text);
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
