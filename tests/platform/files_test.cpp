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

#include "platform/dos_names.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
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
  const std::string absolute = "C:" + (dir_ / "SUB" / "IN.TXT").string();
  EXPECT_TRUE(FileExists(absolute));
  EXPECT_FALSE(FileExists("SUB"));
}

TEST_F(Files, NewFilesGetTheNameAsTheProgramHoldsIt) {
  Write("Sub/keep", "");
  auto out = OpenOutput("SUB\\OUT.ASC");
  out->WriteLine("x");
  out->Close();
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / "OUT.ASC"));
}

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
  fs::create_directory(dir_ / "sub");
  auto source = OpenInput("IN.TXT");
  for (const char* name : {"in.txt", "IN.TXT", "SUB\\..\\IN.TXT", "D:\\IN.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([name] { OpenOutput(name); }), 55);
  }
  source.reset();
  std::ifstream in(dir_ / "In.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "source");
  EXPECT_TRUE(SameFile("in.txt", "D:\\IN.TXT"));
  EXPECT_FALSE(SameFile("in.txt", "OTHER.TXT"));
}

// The rest of a host file copied (by the kernel where it can) after what was written: the copy
// and the visited blocks are the rest exactly, however far the source was read and into
// whatever output.
TEST_F(Files, TheRestIsCopiedAndVisitedWhole) {
  struct Case {
    std::string name;
    std::size_t length;
    std::size_t readFirst;
    bool append;
  };
  const std::vector<Case> cases = {
      {"short rest", 5000, 100, false},
      {"long rest, odd start", (20 << 20) + 12345, 102, false},
      {"long rest, read past a boundary", (18 << 20) + 7, (2 << 20) + 5, false},
      {"long rest, start at a boundary", 19 << 20, 2 << 20, false},
      {"appended output", (17 << 20) + 3, 77, true},
  };
  std::string bytes(21 << 20, '\0');
  std::uint32_t seed = 7;
  for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = bytes.substr(0, c.length);
    Write("IN.TXT", input);
    if (c.append) Write("OUT.TXT", "before");
    std::string visited;
    std::size_t largest = 0;
    {
      auto source = OpenInput("IN.TXT", 1 << 16);
      auto sink = c.append ? OpenAppend("OUT.TXT", 1 << 16) : OpenOutput("OUT.TXT", 1 << 16);
      std::string first(c.readFirst, '\0');
      ASSERT_EQ(source->Read(first.data(), first.size()), first.size());
      sink->Write(first);
      CopyRest(*source, *sink, 1 << 20, [&](std::string_view block) {
        visited += block;
        largest = std::max(largest, block.size());
      });
      sink->Close();
    }
    EXPECT_TRUE(visited == input.substr(c.readFirst));
    EXPECT_LE(largest, std::size_t{1} << 20);
    std::ifstream in(dir_ / "OUT.TXT", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(out == (c.append ? "before" : "") + input);
    fs::remove(dir_ / "OUT.TXT");
  }
}

// Where the kernel cannot write, the writes that follow report the failure.
TEST_F(Files, TheRestCopiedToAFullDiskReportsIt) {
  Write("IN.TXT", std::string((17 << 20) + 1, 'x'));
  EXPECT_EQ(ErrorOf([] {
              auto source = OpenInput("IN.TXT");
              auto out = OpenOutput("C:\\dev\\full", 16);
              CopyRest(*source, *out, 1 << 20, [](std::string_view) {});
              out->Close();
            }),
            61);
}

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
  fs::create_symlink("/dev/zero", dir_ / "ZERO");
  for (const char* name : {"PIPE", "ZERO", "C:\\dev\\null"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([name] { OpenInput(name); }), 75);
  }
}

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
  ProtectSource("");
  EXPECT_EQ(ErrorOf([] { WorkFile claim("in.txt"); }), 0);
  EXPECT_FALSE(fs::exists(dir_ / "In.txt"));
}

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
    records.Write(2, "abcdef");
    records.Write(1, "x");
    EXPECT_EQ(records.Count(), 2u);
    EXPECT_EQ(records.Read(2), "abcd");
    EXPECT_EQ(records.Read(1), std::string("x\0\0\0", 4));
    EXPECT_EQ(records.Read(9), std::string(4, '\0'));
  }
  EXPECT_EQ(FileLength("REC.TMP"), 8u);
}

TEST(DosNames, ResolveAgainstAListedTree) {
  const DirectoryLister list =
      [](const std::string& dir) -> std::optional<std::vector<std::string>> {
    if (dir == ".") return std::vector<std::string>{"Data", "readme"};
    if (dir == "Data") return std::vector<std::string>{"x.TXT"};
    if (dir == "/") return std::vector<std::string>{"home"};
    return std::nullopt;
  };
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
  EXPECT_FALSE(ResolveDosName("Z:\\X", withC, list).driveMapped);
}

}  // namespace
}  // namespace qv
