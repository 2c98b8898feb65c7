/*
 * Checks cutting a byte stream into numbered pieces with RunSplit and joining pieces with
 * RunReunite. Both take one callback that opens a piece by name and one that receives progress;
 * the helpers use these to record bytes and line counts. SplitWith works in memory and is the
 * plain reference for SplitHostFile, which reads a host file and writes its pieces to memory or to
 * host files. Tests on host files make a ScratchDir first and keep it to their end.
 */
#include "code_tools/split_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "test_support.h"

namespace qv {
namespace {

using namespace std::string_literals;

using testing::kBufferSizes;

using Files = std::map<std::string, std::string>;

struct SplitOutcome {
  Files pieces;
  int last = 0;
  std::vector<std::pair<int, std::int64_t>> lines;  // the progress reports
};

// The writers point into run.pieces while further names are added. That works because a std::map
// keeps its elements in place on insertion; a container that moves its strings would leave the
// writers with dangling pointers.
SplitOutcome SplitWith(const SplitOptions& options, const std::string& input, std::size_t size) {
  SplitOutcome run;
  auto source = ReaderOver(input, size);
  run.last = RunSplit(
      options, *source,
      [&](const std::string& name) {
        // This look-up must come before pieces[name], which adds the entry itself and would make
        // each new name look like a second creation.
        EXPECT_EQ(run.pieces.count(name), 0u) << name << " created twice";
        return WriterInto(&run.pieces[name], size);
      },
      [&](int piece, std::int64_t line) { run.lines.emplace_back(piece, line); });
  return run;
}

// Every buffer size must give the same pieces.
SplitOutcome Split(const SplitOptions& options, const std::string& input) {
  // The loop runs this first size again, so two runs with the same settings must agree as well.
  const SplitOutcome first = SplitWith(options, input, kBufferSizes[0]);
  for (const std::size_t size : kBufferSizes) {
    const SplitOutcome run = SplitWith(options, input, size);
    EXPECT_EQ(run.pieces, first.pieces) << "buffer size " << size;
    EXPECT_EQ(run.lines, first.lines) << "buffer size " << size;
    EXPECT_EQ(run.last, first.last) << "buffer size " << size;
  }
  return first;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(PieceName, HasThreeDigits) {
  EXPECT_EQ(PieceName("ASC.", 1), "ASC.001");
  EXPECT_EQ(PieceName("BIN.", 42), "BIN.042");
  EXPECT_EQ(PieceName("BIN.", 999), "BIN.999");
  EXPECT_EQ(PiecePrefix(SplitWay::kLines), "ASC.");
  EXPECT_EQ(PiecePrefix(SplitWay::kBytes), "BIN.");
  EXPECT_EQ(PiecePrefix(SplitWay::kControlCode), "BIN.");
}

TEST(Split, CutsAfterEveryLimitLines) {
  struct Case {
    const char* name;
    std::string input;
    std::int64_t limit;
    Files pieces;
  };
  // Reaching the limit opens a new piece even when no byte follows, hence the empty ASC.003 after
  // four lines by two. In the tail row code 26 stops the copy: c gets CR LF and tail is dropped.
  // The s suffix keeps NUL bytes at which a plain literal would end.
  const Case cases[] = {
      {"2N lines by N: two full pieces and an empty third",
       Lines(4),
       2,
       {{"ASC.001", Lines(2)}, {"ASC.002", "line 3\r\nline 4\r\n"}, {"ASC.003", ""}}},
      {"a last line without end", "a\r\nb\r\nc", 2, {{"ASC.001", "a\r\nb\r\n"}, {"ASC.002", "c"}}},
      {"code 26 ends the piece with CR LF",
       "a\r\nb\r\nc\x1atail\r\n",
       1,
       {{"ASC.001", "a\r\n"}, {"ASC.002", "b\r\n"}, {"ASC.003", "c\r\n"}}},
      {"code 26 right after a line end", "a\r\n\x1a", 5, {{"ASC.001", "a\r\n\r\n"}}},
      {"lines end at LF, so a lone LF counts",
       "a\nb\nc",
       1,
       {{"ASC.001", "a\n"}, {"ASC.002", "b\n"}, {"ASC.003", "c"}}},
      {"an empty source gives one empty piece", "", 3, {{"ASC.001", ""}}},
      {"NUL bytes are copied", "\0\n\0"s, 1, {{"ASC.001", "\0\n"s}, {"ASC.002", "\0"s}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SplitOutcome run = Split({SplitWay::kLines, c.limit}, c.input);
    EXPECT_EQ(run.pieces, c.pieces);
    EXPECT_EQ(run.last, static_cast<int>(c.pieces.size()));
  }
}

TEST(Split, CutsAfterEveryLimitBytes) {
  const std::string input(2500, 'x');
  const SplitOutcome run = Split({SplitWay::kBytes, 1000}, input);
  // The count is asserted first because at() throws on a missing name.
  ASSERT_EQ(run.pieces.size(), 3u);
  EXPECT_EQ(run.pieces.at("BIN.001").size(), 1000u);
  EXPECT_EQ(run.pieces.at("BIN.002").size(), 1000u);
  EXPECT_EQ(run.pieces.at("BIN.003").size(), 500u);
  // Code 26 is an ordinary byte here, and a full last piece is followed by an empty one.
  const SplitOutcome exact = Split({SplitWay::kBytes, 2}, "a\x1a\r\n");
  EXPECT_EQ(exact.pieces, (Files{{"BIN.001", "a\x1a"}, {"BIN.002", "\r\n"}, {"BIN.003", ""}}));
}

TEST(Split, CutsAfterEveryControlCode) {
  // The fields are way, limit and code. The code closes the piece it stands in, so with 13 the LF
  // of each CR LF opens the next piece.
  const SplitOutcome cr = Split({SplitWay::kControlCode, 0, 13}, "a\r\nb\r\nc");
  EXPECT_EQ(cr.pieces, (Files{{"BIN.001", "a\r"}, {"BIN.002", "\nb\r"}, {"BIN.003", "\nc"}}));
  // Code 26 does not end the text here. The second of two in a row makes a piece of its own, and
  // being the last byte it leaves an empty piece behind it.
  const SplitOutcome eof = Split({SplitWay::kControlCode, 0, 26}, "a\x1a\x1a");
  EXPECT_EQ(eof.pieces, (Files{{"BIN.001", "a\x1a"}, {"BIN.002", "\x1a"}, {"BIN.003", ""}}));
  const SplitOutcome none = Split({SplitWay::kControlCode, 0, 12}, "no form feed\r\n");
  EXPECT_EQ(none.pieces, (Files{{"BIN.001", "no form feed\r\n"}}));
}

TEST(Split, Piece999TakesTheRest) {
  // Pieces 1 to 998 take one unit each and 999 takes what is left: 1002 lines leave 4, 1005 bytes
  // leave 7 and 1001 codes leave 3. No empty piece follows, though the rest holds more places to
  // cut.
  const SplitOutcome lines = Split({SplitWay::kLines, 1}, Lines(1002));
  EXPECT_EQ(lines.last, 999);
  EXPECT_EQ(lines.pieces.size(), 999u);
  EXPECT_EQ(lines.pieces.at("ASC.998"), "line 998\r\n");
  EXPECT_EQ(lines.pieces.at("ASC.999"), "line 999\r\nline 1000\r\nline 1001\r\nline 1002\r\n");
  const SplitOutcome bytes = Split({SplitWay::kBytes, 1}, std::string(1005, 'b'));
  EXPECT_EQ(bytes.pieces.at("BIN.999"), std::string(7, 'b'));
  const SplitOutcome code = Split({SplitWay::kControlCode, 0, 'x'}, std::string(1001, 'x'));
  EXPECT_EQ(code.pieces.at("BIN.999"), "xxx");
}

// The line counter is reported after each run of bytes written to a piece.
TEST(Split, CountsTheLinesOfEachPiece) {
  const SplitOutcome run = Split({SplitWay::kLines, 2}, "a\nb\nc\n");
  // The counter starts again at 1 in each piece: two LFs bring piece 1 to 3, one LF brings piece 2
  // to 2. A limit of 4 bytes cuts at the same place, so both ways must report the same.
  const std::vector<std::pair<int, std::int64_t>> expected = {{1, 3}, {2, 2}};
  EXPECT_EQ(run.lines, expected);
  const SplitOutcome bytes = Split({SplitWay::kBytes, 4}, "a\nb\nc\n");
  EXPECT_EQ(bytes.lines, expected);
}

TEST(Split, EscFromTheProgressPassesThrough) {
  Files pieces;
  auto source = ReaderOver(Lines(10), 3);
  EXPECT_THROW(RunSplit(
                   {SplitWay::kLines, 3}, *source,
                   [&](const std::string& name) { return WriterInto(&pieces[name], 3); },
                   [](int piece, std::int64_t) {
                     if (piece == 2) throw EscTrap{};
                   }),
               EscTrap);
}

// Bytes with LFs at random places, for splits by bytes.
std::string RandomBytes(std::size_t length, std::uint32_t seed) {
  std::string bytes(length, '\0');
  for (char& c : bytes) {
    // The unsigned product wraps, so a seed gives the same bytes on each run. The top byte is
    // taken because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245 + 12345;
    const auto r = static_cast<unsigned char>(seed >> 24);
    // Values 0 to 7 become LF and 10 is LF already, so about 9 bytes in 256 are line ends, and
    // codes 0 to 7 do not occur.
    c = r < 8 ? '\n' : static_cast<char>(r);
  }
  return bytes;
}

SplitOutcome SplitHostFile(const SplitOptions& options, bool hostPieces) {
  SplitOutcome run;
  ByteReader source(OpenHostInput("IN.BIN"), 4096);
  // Both callbacks change run without a lock, so RunSplit must call them one at a time even while
  // threads write the pieces.
  run.last = RunSplit(
      options, source,
      [&](const std::string& name) {
        EXPECT_EQ(run.pieces.count(name), 0u) << name << " created twice";
        // Enters the name with empty bytes even when a host file takes the data, so that the loop
        // after the split knows which files to read back.
        run.pieces[name];
        return hostPieces ? std::make_unique<ByteWriter>(OpenHostOutput(name, false), 4096)
                          : WriterInto(&run.pieces[name], 4096);
      },
      [&](int piece, std::int64_t line) { run.lines.emplace_back(piece, line); });
  if (hostPieces) {
    for (auto& [name, bytes] : run.pieces) bytes = testing::ScratchDir::Read(name);
  }
  return run;
}

// A split by bytes of a host file writes its pieces over threads (by the kernel into host
// files, by writes into others): the pieces, the progress and the last number are those of the
// plain split of the same bytes.
TEST(Split, AHostFileSplitByBytesGivesWhatThePlainSplitGives) {
  const testing::ScratchDir dir("qv-split");
  struct Case {
    std::string name;
    std::size_t length;
    std::int64_t limit;
  };
  // The limits are chosen around the edges: 3000 bytes by 1 leave 2002 for piece 999, 3000000 by
  // 1000000 ends with an empty fourth piece, and one byte more puts that byte into it. In the last
  // row 998 pieces of 1000 bytes leave exactly 17 MiB.
  std::vector<Case> cases = {
      {"empty", 0, 10},
      {"two full pieces and an empty one", 2000, 1000},
      {"pieces of one byte, piece 999 takes the rest", 3000, 1},
      {"an exact multiple of a large piece", 3000000, 1000000},
      {"one byte past a multiple", 3000001, 1000000},
      {"pieces longer than a buffer", (5 << 20) + 3, 3000000},
      {"piece 999 takes a rest for the kernel", 998 * 1000 + (17 << 20), 1000},
  };
  std::uint32_t seed = 11;
  for (int i = 0; i < testing::Rounds(6); ++i) {
    seed = seed * 1103515245 + 12345;
    // Lengths stay below 6 MiB and limits lie from 1 to 2500000. The seed starts from a fixed
    // value, so a failing case comes back on the next run.
    const std::size_t length = seed % (6 << 20);
    seed = seed * 1103515245 + 12345;
    cases.push_back({"random " + std::to_string(i), length, 1 + seed % 2500000});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = RandomBytes(c.length, static_cast<std::uint32_t>(c.length));
    testing::ScratchDir::Write("IN.BIN", input);
    const SplitOptions options{SplitWay::kBytes, c.limit};
    const SplitOutcome plain = SplitWith(options, input, 4096);
    for (const bool hostPieces : {false, true}) {
      SCOPED_TRACE(hostPieces ? "host pieces" : "memory pieces");
      const SplitOutcome run = SplitHostFile(options, hostPieces);
      EXPECT_EQ(run.last, plain.last);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary, which
      // EXPECT_EQ would do.
      EXPECT_TRUE(run.pieces == plain.pieces);
      EXPECT_EQ(run.lines, plain.lines);
      if (hostPieces) {
        for (const auto& [name, bytes] : run.pieces) std::filesystem::remove(name);
      }
    }
  }
}

// A stop from the progress while pieces are written on threads passes on, and the pieces
// reported before it are whole.
TEST(Split, EscWhilePiecesAreWrittenOnThreadsPassesThrough) {
  const testing::ScratchDir dir("qv-split");
  const std::string input = RandomBytes(40000, 3);
  testing::ScratchDir::Write("IN.BIN", input);
  ByteReader source(OpenHostInput("IN.BIN"), 4096);
  EXPECT_THROW(RunSplit(
                   {SplitWay::kBytes, 100}, source,
                   [&](const std::string& name) {
                     return std::make_unique<ByteWriter>(OpenHostOutput(name, false), 4096);
                   },
                   [](int piece, std::int64_t) {
                     if (piece == 3) throw EscTrap{};
                   }),
               EscTrap);
  // The stop comes with the report of piece 3, so pieces 1 and 2 must be complete by then. Nothing
  // is asserted about later files, which threads may have begun.
  EXPECT_EQ(testing::ScratchDir::Read("BIN.001"), input.substr(0, 100));
  EXPECT_EQ(testing::ScratchDir::Read("BIN.002"), input.substr(100, 100));
}

// A piece that cannot be created (here the source itself under a piece name) fails after the
// pieces before it are written whole, as in the plain split.
TEST(Split, APieceThatCannotBeCreatedFailsAfterThePiecesBefore) {
  const testing::ScratchDir dir("qv-split");
  const std::string input = RandomBytes(9000, 5);
  testing::ScratchDir::Write("BIN.005", input);
  // The source stays open under the name that the fifth piece needs. 9000 bytes by 1000 reach that
  // name after four pieces, and creating it must fail.
  ByteReader source(OpenHostInput("BIN.005"), 4096);
  std::vector<int> shown;
  try {
    RunSplit(
        {SplitWay::kBytes, 1000}, source,
        [](const std::string& name) {
          return std::make_unique<ByteWriter>(OpenHostOutput(name, false), 4096);
        },
        [&](int piece, std::int64_t) {
          // A piece may be reported more than once; repeats in a row are dropped so that shown
          // holds the order of the pieces.
          if (shown.empty() || shown.back() != piece) shown.push_back(piece);
        });
    ADD_FAILURE() << "the source was written over";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), 55);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4}));
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(testing::ScratchDir::Read(PieceName("BIN.", n)),
              input.substr(static_cast<std::size_t>(n - 1) * 1000, 1000));
  }
  EXPECT_FALSE(testing::ScratchDir::Exists("BIN.006"));
  // The failed creation must not have emptied or changed the source.
  EXPECT_EQ(testing::ScratchDir::Read("BIN.005"), input);
}

struct ReuniteOutcome {
  std::string target;
  int last = 0;
  std::vector<std::pair<int, std::int64_t>> lines;
};

// The target parameter is what the output holds beforehand. It is copied afresh for each buffer
// size, since the writer appends to it and a second run would otherwise follow the first.
ReuniteOutcome Reunite(const Files& files, std::string_view prefix, std::string target = "") {
  ReuniteOutcome first;
  for (const std::size_t size : kBufferSizes) {
    ReuniteOutcome run;
    run.target = target;
    auto sink = WriterInto(&run.target, size);
    run.last = RunReunite(
        prefix,
        [&](const std::string& name) -> std::unique_ptr<ByteReader> {
          const auto it = files.find(name);
          // A null reader says that the number is missing and ends the reunion; an empty piece
          // still gets a reader.
          return it == files.end() ? nullptr : ReaderOver(it->second, size);
        },
        *sink, [&](int piece, std::int64_t line) { run.lines.emplace_back(piece, line); });
    sink->Close();
    if (size == kBufferSizes[0]) first = run;
    EXPECT_EQ(run.target, first.target) << "buffer size " << size;
    EXPECT_EQ(run.lines, first.lines) << "buffer size " << size;
  }
  return first;
}

TEST(Reunite, AppendsThePiecesUpToTheFirstMissingNumber) {
  const Files files = {{"ASC.001", "a\r\n"},
                       {"ASC.002", "b\x1a\0"s},
                       {"ASC.003", "c\nd\n"},
                       {"ASC.005", "not read"},
                       {"BIN.001", "binary"}};
  const ReuniteOutcome run = Reunite(files, "ASC.", "old ");
  EXPECT_EQ(run.target, "old a\r\nb\x1a\0c\nd\n"s);
  EXPECT_EQ(run.last, 3);
  // Number 4 is missing, so ASC.005 is not reached. Piece 1 has one LF and counts to 2, piece 3
  // has two and counts to 3; piece 2 has no LF and is expected to give no report.
  const std::vector<std::pair<int, std::int64_t>> lines = {{1, 2}, {3, 3}};
  EXPECT_EQ(run.lines, lines);
  EXPECT_EQ(Reunite(files, "BIN.").target, "binary");
  const ReuniteOutcome none = Reunite({{"ASC.002", "x"}}, "ASC.");
  EXPECT_EQ(none.last, 0);
  EXPECT_EQ(none.target, "");
}

TEST(Reunite, JoinsWhatASplitCut) {
  std::string input;
  // 7919 is odd, so 256 values of i in a row give each byte value once, and both cutting codes, 10
  // and 255, occur. Where char is signed, 255 is stored as a negative char, so the split must
  // compare byte values.
  for (int i = 0; i < 3000; ++i) input += static_cast<char>((i * 7919) % 256);
  for (const SplitOptions& o : {SplitOptions{SplitWay::kBytes, 10},
                                {SplitWay::kControlCode, 0, 10},
                                {SplitWay::kControlCode, 0, 255}}) {
    const SplitOutcome split = Split(o, input);
    EXPECT_EQ(Reunite(split.pieces, "BIN.").target, input);
  }
}

// Host pieces joined into a host target that already holds bytes: by the kernel where a piece
// is long, with the progress of the plain reunion of the same pieces in memory.
TEST(Reunite, HostPiecesJoinAsInMemory) {
  const testing::ScratchDir dir("qv-reunite");
  // The empty BIN.002 must not end the reunion; the missing BIN.005 does, so the last number is 4.
  // BIN.NEW shares the prefix but has no piece number, so the target is not taken for a piece.
  const Files files = {{"BIN.001", RandomBytes((17 << 20) + 5, 1)},
                       {"BIN.002", ""},
                       {"BIN.003", RandomBytes(3, 2)},
                       {"BIN.004", RandomBytes((16 << 20) + (1 << 20), 3)}};
  for (const auto& [name, bytes] : files) testing::ScratchDir::Write(name, bytes);
  testing::ScratchDir::Write("BIN.NEW", "old");
  std::vector<std::pair<int, std::int64_t>> lines;
  {
    const auto target = OpenExtend("BIN.NEW");
    const int last = RunReunite(
        "BIN.", [](const std::string& name) { return OpenExistingInput(name, std::nullopt, 4096); },
        *target, [&](int piece, std::int64_t line) { lines.emplace_back(piece, line); });
    // Closed before BIN.NEW is read back, so that bytes still buffered are in the file.
    target->Close();
    EXPECT_EQ(last, 4);
  }
  const ReuniteOutcome plain = Reunite(files, "BIN.", "old");
  EXPECT_TRUE(testing::ScratchDir::Read("BIN.NEW") == plain.target);
  EXPECT_EQ(lines, plain.lines);
}

}  // namespace
}  // namespace qv
