// File failures through the fault-injecting file layer, one scenario per kind of operation: the
// message the user sees on row 25 and what stays on disk. The source is never changed (checked
// on tear-down).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "test_support.h"

namespace qv::testing {
namespace {

using FileFaults = Scenario;

// Lines enough for several buffers of the copy.
std::string ManyLines() {
  std::string text;
  for (int i = 0; i < 120000; ++i) {
    text += "line " + std::to_string(i) + " of a text that is long enough to fill the buffers\r\n";
  }
  return text;
}

std::string Message(const std::string& text) { return text + "! *** Continue with any KEY!"; }

struct Case {
  const char* name;
  FileFault fault;
  const char* message;
};

// Flow text: a text copy, line by line.
constexpr const char* kFlowText = "x3ykin.txt<CR>out<CR>ay";

TEST_F(FileFaults, ACopyOnAFullDiskKeepsWhatWasWritten) {
  const std::string source = ManyLines();
  Given("In.txt", source);
  Keys(std::string(kFlowText) + "k");
  ASSERT_EQ(Run(), 0);
  const std::string whole = File("OUT.ASC");
  ASSERT_GT(whole.size(), std::size_t{2} << 20);
  {
    const InjectFileFaults faults({{FileOperation::kWrite, 2, ENOSPC}});
    Keys(kFlowText);
    EXPECT_EQ(Run(), 0);
  }
  EXPECT_EQ(Text(25, 5, 37), Message("Disk Full"));
  const std::string partial = File("OUT.ASC");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), whole.size());
  EXPECT_EQ(whole.compare(0, partial.size(), partial), 0) << "the partial copy is a prefix";
}

TEST_F(FileFaults, EachFailureOfACopyHasItsMessage) {
  const std::vector<Case> cases = {
      {"the copy cannot be created",
       {FileOperation::kOpenOutput, 1, EACCES},
       "Permission Denied (Write Protection)"},
      {"too many open files",
       {FileOperation::kOpenInput, 1, EMFILE},
       "<FILES> in CONFIG.SYS too small"},
      {"the source cannot be read", {FileOperation::kRead, 1, EIO}, "DRIVE/DISK not Ready"},
  };
  Given("In.txt", "some text\r\nand more\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const InjectFileFaults faults({c.fault});
      Keys(kFlowText);
      EXPECT_EQ(Run(), 0);
    }
    EXPECT_EQ(Text(25, 5, static_cast<int>(Message(c.message).size())), Message(c.message));
    if (c.fault.operation == FileOperation::kOpenOutput) {
      EXPECT_FALSE(Exists("OUT.ASC"));
    }
  }
}

// A byte copy (the removal of unprintable characters, from the file output) on a full disk.
TEST_F(FileFaults, AByteCopyOnAFullDiskKeepsWhatWasWritten) {
  Given("In.bin", ManyLines());
  {
    const InjectFileFaults faults({{FileOperation::kWrite, 2, ENOSPC}});
    Keys("x43byykin.bin<CR>out<CR><CR>y");
    EXPECT_EQ(Run(), 0);
  }
  EXPECT_EQ(Text(25, 5, 37), Message("Disk Full"));
  EXPECT_TRUE(Exists("OUT.ASC"));
}

// The word list writes its list, sorts it and fills the counting file record by record: a full
// disk there leaves no counting file and no sort tape behind.
TEST_F(FileFaults, AWordListOnAFullDiskLeavesNoWorkFile) {
  Given("In.txt", "the cat and the dog and the bird\r\n");
  {
    const InjectFileFaults faults({{FileOperation::kWrite, 3, ENOSPC}});
    Keys("x2annnnnnn3<CR>nnnnxin.txt<CR>y");
    EXPECT_EQ(Run(), 0);
  }
  EXPECT_EQ(Text(25, 5, 37), Message("Disk Full"));
  EXPECT_FALSE(Exists("QUA-VEL.TMP"));
  for (int k = 1; k <= 8; ++k) EXPECT_FALSE(Exists("WSORT.$" + std::to_string(k)));
}

}  // namespace
}  // namespace qv::testing
