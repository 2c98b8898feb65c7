#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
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
