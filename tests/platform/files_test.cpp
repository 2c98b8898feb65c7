/*
 * Checks file access by DOS-style names against a real directory and real devices: how names
 * resolve, which error codes failures carry, how files are copied, extended and reserved, and
 * which files must not be overwritten. The Files fixture gives each test a fresh scratch directory
 * as drive D and the host root as drive C, so a test can name its own files or a device such as
 * /dev/full. Results are read back with standard streams and stat, independently of the code under
 * test. The last test needs no disk and resolves names against a listing made up in memory.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The scratch directory sits in an optional so that SetUp can create it and TearDown can end it
// for each test. The drive table is set after it, because D needs its path.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("qv-files");
    dir_ = scratch_->Path();
    SetDrives({{'C', "/"}, {'D', dir_.string()}});
  }
  void TearDown() override { scratch_.reset(); }
  void Write(const fs::path& name, const std::string& bytes) {
    fs::create_directories(dir_ / name.parent_path());
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are
    // there for the next step.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Gives the code of the RuntimeError the action raises, or 0 when it raises nothing. Other
  // exceptions pass through and fail the test.
  int ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const RuntimeError& error) {
      return error.code();
    }
    return 0;
  }

  std::optional<testing::ScratchDir> scratch_;
  fs::path dir_;
};

TEST_F(Files, NamesResolveWithoutRegardToCaseAndBothSeparators) {
  Write("Sub/In.txt", "data");
  for (const char* name : {"SUB\\IN.TXT", "sub/in.txt", "D:\\SUB\\IN.TXT", "d:sub/IN.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileExists(name));
    std::string line;
    EXPECT_TRUE(OpenInput(name)->ReadLine(line));
    EXPECT_EQ(line, "data");
  }
  // With C mapped to the host root, a host path behind "C:" is a valid name. Just the last two
  // parts differ in case from what is on disk.
  const std::string absolute = "C:" + (dir_ / "SUB" / "IN.TXT").string();
  EXPECT_TRUE(FileExists(absolute));
  // A directory does not count as an existing file.
  EXPECT_FALSE(FileExists("SUB"));
}

// The existing directory is found as "Sub", while the new file has nothing to match and keeps the
// capitals it was asked for.
TEST_F(Files, NewFilesGetTheNameAsTheProgramHoldsIt) {
  Write("Sub/keep", "");
  auto out = OpenOutput("SUB\\OUT.ASC");
  out->WriteLine("x");
  out->Close();
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / "OUT.ASC"));
}

// The codes tell apart a missing file (53), a missing directory on the way (76), a drive that is
// not mapped (68) and a directory opened as a file (75). The table below then checks the
// translation from errno directly.
TEST_F(Files, FailuresCarryTheirErrorCodes) {
  EXPECT_EQ(ErrorOf([] { OpenInput("MISSING.TXT"); }), 53);
  EXPECT_EQ(ErrorOf([] { OpenInput("NODIR\\X.TXT"); }), 76);
  EXPECT_EQ(ErrorOf([] { OpenInput("Q:\\X.TXT"); }), 68);
  EXPECT_EQ(ErrorOf([] { DeleteFile("MISSING.TXT"); }), 53);
  EXPECT_EQ(ErrorOf([] { OpenInput(""); }), 64);
  fs::create_directory(dir_ / "DIR");
  EXPECT_EQ(ErrorOf([] { OpenInput("DIR"); }), 75);
  struct Case {
    int err;
    int code;
  };
  for (const Case c : {Case{ENOENT, 53},
                       {EACCES, 70},
                       {EROFS, 70},
                       {ENOSPC, 61},
                       {EMFILE, 67},
                       {EIO, 57},
                       {ENOTDIR, 76},
                       {ENAMETOOLONG, 64}}) {
    EXPECT_EQ(ErrorCodeFromErrno(c.err), c.code) << c.err;
  }
}

// /dev/full refuses every write with ENOSPC. The text is longer than the 16-byte buffer, and Close
// is inside the action too, so the error counts whether it comes from Write or from the last
// flush.
TEST_F(Files, AWriteToAFullDiskIsDiskFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP();
  EXPECT_EQ(ErrorOf([] {
              auto out = OpenOutput("C:\\dev\\full", 16);
              out->Write("more than sixteen bytes of text");
              out->Close();
            }),
            61);
}

TEST_F(Files, ACopyIsNeverTheOpenSourceWhateverTheSpelling) {
  Write("In.txt", "source");
  // The spelling with ".." goes through this directory, so it has to exist.
  fs::create_directory(dir_ / "sub");
  auto source = OpenInput("IN.TXT");
  for (const char* name : {"in.txt", "IN.TXT", "SUB\\..\\IN.TXT", "D:\\IN.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([name] { OpenOutput(name); }), 55);
  }
  // The source is let go before its bytes are checked. Reading "source" back shows that the
  // refused opens did not truncate the file.
  source.reset();
  std::ifstream in(dir_ / "In.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "source");
  EXPECT_TRUE(SameFile("in.txt", "D:\\IN.TXT"));
  EXPECT_FALSE(SameFile("in.txt", "OTHER.TXT"));
}

// A count that tells blocks apart by their bytes and their length.
std::size_t HashOf(std::string_view block) {
  std::size_t hash = 1469598103934665603u;
  // The cast keeps bytes from 0x80 up from being sign-extended. Multiplying after each byte makes
  // their order count, and unsigned overflow simply wraps.
  for (const char c : block) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash ^ block.size();
}

// The counts CopyRestCounting must give for the rest of input from `from`: its blocks cut at
// multiples of blockSize.
std::vector<std::size_t> ExpectedCounts(const std::string& input, std::size_t from,
                                        std::size_t blockSize) {
  std::vector<std::size_t> counts;
  for (std::size_t at = from; at < input.size();) {
    // Blocks end at multiples of blockSize in the input, not at multiples counted from the start
    // of the rest. From 102 with blocks of 1048576 the first block has 1048474 bytes and the next
    // is full. A start on a boundary gives a full block at once, and a start at the end gives
    // none.
    const std::size_t end = std::min(input.size(), (at / blockSize + 1) * blockSize);
    counts.push_back(HashOf(std::string_view(input).substr(at, end - at)));
    at = end;
  }
  return counts;
}

// How the output is opened. The test gives kAppend and kExtend a file with earlier bytes, which
// must survive, while kReplace starts without one. The random cases cast 0 to 2 to this type, so a
// new value needs a change there.
enum class Output { kReplace, kAppend, kExtend };

// The rest of a host file copied (by the kernel where it can, with the blocks counted beside)
// after what was written: the copy is the rest exactly and the counts are those of its blocks
// in order, however far the source was read and into whatever output; a memory copy of the same
// input gives the same.
TEST_F(Files, TheRestIsCopiedAndCountedWhole) {
  struct Case {
    std::string name;
    std::size_t length;
    std::size_t readFirst;
    Output output;
  };
  // The lengths sit around a window of 16 MiB. A length of 16 MiB + 9 with 10 bytes read first,
  // for example, leaves a rest one byte short of it.
  std::vector<Case> cases = {
      {"short rest", 5000, 100, Output::kReplace},
      {"empty rest", 4096, 4096, Output::kReplace},
      {"long rest, odd start", (20 << 20) + 12345, 102, Output::kReplace},
      {"long rest, read past a boundary", (18 << 20) + 7, (2 << 20) + 5, Output::kReplace},
      {"long rest, start at a boundary", 19 << 20, 2 << 20, Output::kReplace},
      {"rest of exactly one window", 16 << 20, 0, Output::kReplace},
      {"rest one byte over a window", (16 << 20) + 1, 0, Output::kReplace},
      {"rest one byte short of a window", (16 << 20) + 9, 10, Output::kReplace},
      {"appended output (no kernel copy)", (17 << 20) + 3, 77, Output::kAppend},
      {"extended output", (17 << 20) + 3, 77, Output::kExtend},
  };
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
  for (int i = 0; i < 4; ++i) {
    // Lengths stay below 21 MiB, the size of the byte pool further down, and the part read first
    // stays below 3 MiB, so it fits into each input.
    const std::size_t length = (16 << 20) + next() % (5 << 20);
    cases.push_back({"random " + std::to_string(i), length, next() % (3 << 20),
                     static_cast<Output>(next() % 3)});
  }
  std::string bytes(21 << 20, '\0');
  // Takes the top byte, because the low bits of such a generator repeat after short periods.
  for (char& c : bytes) c = static_cast<char>(next() >> 24);
  const std::size_t blockSize = 1 << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = bytes.substr(0, c.length);
    Write("IN.TXT", input);
    const std::string before = c.output == Output::kReplace ? "" : "before";
    if (!before.empty()) Write("OUT.TXT", before);
    std::vector<std::size_t> counts;
    {
      auto source = OpenInput("IN.TXT", 1 << 16);
      auto sink = c.output == Output::kReplace  ? OpenOutput("OUT.TXT", 1 << 16)
                  : c.output == Output::kAppend ? OpenAppend("OUT.TXT", 1 << 16)
                                                : OpenExtend("OUT.TXT", 1 << 16);
      // Reading and writing a first part through the buffers puts both files in mid-stream. The
      // copy must go on from the logical position and must keep bytes the sink may still hold.
      std::string first(c.readFirst, '\0');
      ASSERT_EQ(source->Read(first.data(), first.size()), first.size());
      sink->Write(first);
      CopyRestCounting(*source, *sink, blockSize, HashOf,
                       [&](std::size_t count) { counts.push_back(count); });
      sink->Close();
    }
    EXPECT_TRUE(counts == ExpectedCounts(input, c.readFirst, blockSize));
    std::ifstream in(dir_ / "OUT.TXT", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(out == before + input);
    EXPECT_EQ(fs::file_size(dir_ / "OUT.TXT"), before.size() + input.size());
    // Removed so that the next replace case starts without an output file.
    fs::remove(dir_ / "OUT.TXT");

    std::string copy;
    std::vector<std::size_t> memoryCounts;
    // The same rest through memory with 7-byte buffers. The counts must match those of the file
    // copy, so the block cuts cannot depend on buffer size or kind of source. The skipped part is
    // not written here, so the copy holds the rest alone.
    auto memorySource = ReaderOver(input, 7);
    std::string skipped(c.readFirst, '\0');
    memorySource->Read(skipped.data(), skipped.size());
    auto memorySink = WriterInto(&copy, 7);
    CopyRestCounting(*memorySource, *memorySink, blockSize, HashOf,
                     [&](std::size_t count) { memoryCounts.push_back(count); });
    memorySink->Close();
    EXPECT_TRUE(memoryCounts == counts);
    EXPECT_TRUE(copy == input.substr(c.readFirst));
  }
}

// A stop from the counts ends the copy there: it passes on, what was written is a start of the
// rest, and the space set aside for the rest is given back.
TEST_F(Files, AStopFromTheCountsEndsTheCopy) {
  std::string input((40 << 20) + 5, 'x');
  // Newlines 4099 bytes apart do not line up with the 1 MiB blocks, so a block written at the
  // wrong place would show.
  for (std::size_t i = 0; i < input.size(); i += 4099) input[i] = '\n';
  Write("IN.TXT", input);
  int given = 0;
  {
    auto source = OpenInput("IN.TXT");
    auto sink = OpenOutput("OUT.TXT");
    EXPECT_THROW(CopyRestCounting(*source, *sink, 1 << 20, HashOf,
                                  [&](std::size_t) {
                                    // Stops at the 20th of 41 blocks, so at least 20 MiB must be
                                    // in the output and some of the input must be missing.
                                    if (++given == 20) throw EscTrap{};
                                  }),
                 EscTrap);
  }
  EXPECT_EQ(given, 20);
  std::ifstream in(dir_ / "OUT.TXT", std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(out.size(), std::size_t{20} << 20);
  EXPECT_LT(out.size(), input.size());
  EXPECT_TRUE(out == input.substr(0, out.size()));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "OUT.TXT").c_str(), &st), 0);
  // The file size does not show space reserved past the end, so the allocated blocks are checked,
  // which stat gives in units of 512 bytes. Up to 1 MiB over the length is accepted.
  EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, out.size() + (1 << 20));
}

// Space is reserved ahead of the writes; the closed file holds exactly what was written and
// no more space than its bytes take, whether replaced or extended, stopped early or not.
TEST_F(Files, WrittenFilesHoldTheirBytesAndGiveTheReserveBack) {
  struct Case {
    std::size_t length;
    std::size_t piece;
    bool extend;
  };
  for (const Case c : {Case{0, 1, false}, Case{5, 1, false}, Case{(1 << 20) + 1, 4096, false},
                       Case{(3 << 20) + 7, 1000, true}, Case{(40 << 20) + 3, 1 << 20, false},
                       Case{(20 << 20) + 9, (1 << 20) + 5, true}}) {
    SCOPED_TRACE(c.length);
    // The old bytes must vanish when the file is replaced and stay in front when it is extended.
    // 12345 bytes make the extension start off a disk block boundary.
    const std::string before = c.extend ? std::string(12345, 'o') : std::string("old bytes");
    Write("OUT.TXT", before);
    std::string bytes(c.length, 'w');
    for (std::size_t i = 0; i < bytes.size(); i += 777) bytes[i] = static_cast<char>(i % 251);
    {
      auto sink = c.extend ? OpenExtend("OUT.TXT", 4096) : OpenOutput("OUT.TXT", 4096);
      for (std::size_t at = 0; at < bytes.size(); at += c.piece) {
        // substr cuts the last piece to what is left, so the lengths need not be multiples of the
        // piece.
        sink->Write(std::string_view(bytes).substr(at, c.piece));
      }
      sink->Close();
    }
    std::ifstream in(dir_ / "OUT.TXT", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(out == (c.extend ? before + bytes : bytes));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "OUT.TXT").c_str(), &st), 0);
    // Allows 64 KiB for rounding to file system blocks, far less than a megabyte of reserve left
    // behind.
    EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, out.size() + (64 << 10));
  }
}

// Where the kernel cannot write, the writes that follow report the failure.
TEST_F(Files, TheRestCopiedToAFullDiskReportsIt) {
  // One byte over 17 MiB makes the rest long enough for the large-window copy, and the failure
  // must still surface as 61.
  Write("IN.TXT", std::string((17 << 20) + 1, 'x'));
  EXPECT_EQ(ErrorOf([] {
              auto source = OpenInput("IN.TXT");
              auto out = OpenOutput("C:\\dev\\full", 16);
              CopyRestCounting(
                  *source, *out, 1 << 20, [](std::string_view) { return std::size_t{0}; },
                  [](std::size_t) {});
              out->Close();
            }),
            61);
}

// A name that cannot be opened as a file gives a null pointer here, where OpenInput raises an
// error. The exception is the file whose identity is passed in: opening that one raises 55,
// whatever the case of its name.
TEST_F(Files, AnExistingInputOpensOnceItsNameIsFound) {
  Write("Piece.001", "one");
  Write("Other.txt", "two");
  fs::create_directory(dir_ / "dir");
  const std::optional<FileIdentity> other = IdentityOf("OTHER.TXT");
  ASSERT_TRUE(other.has_value());
  for (const char* name : {"PIECE.001", "piece.001", "D:\\PIECE.001"}) {
    SCOPED_TRACE(name);
    const auto piece = OpenExistingInput(name, other);
    ASSERT_NE(piece, nullptr);
    std::string line;
    EXPECT_TRUE(piece->ReadLine(line));
    EXPECT_EQ(line, "one");
  }
  for (const char* name : {"PIECE.002", "DIR", "Q:\\PIECE.001", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenExistingInput(name, other), nullptr);
  }
  EXPECT_FALSE(IdentityOf("PIECE.002").has_value());
  EXPECT_EQ(ErrorOf([&] { OpenExistingInput("other.txt", other); }), 55);
}

// Only regular files are read: a pipe without writer, a socket or a device (also behind a link)
// is refused at once with the path/file error, never opened for a read that could block.
TEST_F(Files, SourcesThatAreNoRegularFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  // /dev/zero has no end, so reading it as a source would not finish. The link shows that the
  // check looks at the target.
  fs::create_symlink("/dev/zero", dir_ / "ZERO");
  for (const char* name : {"PIPE", "ZERO", "C:\\dev\\null"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([name] { OpenInput(name); }), 75);
  }
}

// Unlike the open-source test above, no reader is held here: ProtectSource alone makes each way of
// writing or deleting the file fail with 55.
TEST_F(Files, TheProtectedSourceIsNeverWrittenNorDeleted) {
  Write("In.txt", "source");
  ProtectSource("IN.TXT");
  for (const char* name : {"in.txt", "D:\\IN.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([name] { OpenOutput(name); }), 55);
    EXPECT_EQ(ErrorOf([name] { DeleteFile(name); }), 55);
    EXPECT_EQ(ErrorOf([name] { WorkFile claim(name); }), 55);
    EXPECT_EQ(ErrorOf([name] { RecordFile records(name, 4); }), 55);
  }
  // This second call lifts the protection. The same claim then succeeds and deletes the file when
  // it ends, although the claim did not create it.
  ProtectSource("");
  EXPECT_EQ(ErrorOf([] { WorkFile claim("in.txt"); }), 0);
  EXPECT_FALSE(fs::exists(dir_ / "In.txt"));
}

// The claim has to be a named object, since a temporary would end, and delete, before the file is
// made. The second half shows that the file also goes when an error unwinds the scope, and that
// the error still arrives.
TEST_F(Files, AWorkFileGoesWhenItsClaimEnds) {
  {
    const WorkFile work("WORK.TMP");
    OpenOutput("WORK.TMP")->Close();
    EXPECT_TRUE(fs::exists(dir_ / "WORK.TMP"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "WORK.TMP"));
  EXPECT_EQ(ErrorOf([] {
              const WorkFile work("WORK.TMP");
              OpenOutput("WORK.TMP")->Close();
              RaiseError(61);
            }),
            61);
  EXPECT_FALSE(fs::exists(dir_ / "WORK.TMP"));
}

TEST_F(Files, RecordFilesHoldFixedLengthRecords) {
  {
    RecordFile records("REC.TMP", 4);
    // Records count from 1 and can be written in any order. Length 4 cuts "abcdef" to "abcd" and
    // fills "x" up with zero bytes.
    records.Write(2, "abcdef");
    records.Write(1, "x");
    EXPECT_EQ(records.Count(), 2u);
    EXPECT_EQ(records.Read(2), "abcd");
    EXPECT_EQ(records.Read(1), std::string("x\0\0\0", 4));
    // Reading past the last record gives zero bytes and does not extend the file, which is still 2
    // * 4 = 8 bytes long afterwards.
    EXPECT_EQ(records.Read(9), std::string(4, '\0'));
  }
  EXPECT_EQ(FileLength("REC.TMP"), 8u);
}

TEST(DosNames, ResolveAgainstAListedTree) {
  // Stands in for the disk. No value means the directory cannot be listed, and names below it are
  // then kept as written, as with "/home/A" and "/mnt/data/F.TXT".
  const DirectoryLister list =
      [](const std::string& dir) -> std::optional<std::vector<std::string>> {
    if (dir == ".") return std::vector<std::string>{"Data", "readme"};
    if (dir == "Data") return std::vector<std::string>{"x.TXT"};
    if (dir == "/") return std::vector<std::string>{"home"};
    return std::nullopt;
  };
  // The lower-case d serves as drive D. "bad" has no path and "1" is no letter, so two entries
  // remain.
  const DriveTable drives = ParseDriveTable("d=/mnt/data;E=/media/usb;bad;1=x");
  EXPECT_EQ(drives.size(), 2u);
  struct Case {
    const char* dos;
    const char* host;
  };
  DriveTable withC = drives;
  withC['C'] = "/";
  for (const Case c : {Case{"DATA\\X.TXT", "Data/x.TXT"},
                       {"data/new.asc", "Data/new.asc"},
                       {"README", "readme"},
                       {"C:\\HOME\\A", "/home/A"},
                       {"D:\\F.TXT", "/mnt/data/F.TXT"},
                       {"\\HOME", "/home"}}) {
    SCOPED_TRACE(c.dos);
    const ResolvedName resolved = ResolveDosName(c.dos, withC, list);
    EXPECT_TRUE(resolved.driveMapped);
    EXPECT_EQ(resolved.hostPath, c.host);
  }
  // An unmapped drive is reported by the flag and raises no error at this level.
  EXPECT_FALSE(ResolveDosName("Z:\\X", withC, list).driveMapped);
}

}  // namespace
}  // namespace qv
