// Work files never touch the source: each work-file name as the source of each operation that
// uses work files, the source's SHA-256 before and after, whether the run succeeds or fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "line_tools/file_output.h"
#include "scenarios/scenario.h"
#include "test_support.h"
#include "word_lists/word_list.h"

namespace qv::testing {
namespace {

const std::vector<std::string> kWorkFileNames = {"TEMPFILE.~A~", "TEMPLIST.~A~", "TEMPLIST.~AT",
                                                 "QUA-VEL.TMP",  "WSORT.$1",     "WSORT.$5",
                                                 "WSORT.$8"};

struct Operation {
  const char* label;
  void (*procedure)();
  // The keys up to the file dialog, and those after the source's name.
  std::string before;
  std::string after;
  std::vector<std::string> workFiles;
};

const Operation kOperations[] = {
    {"listing on screen", FileOutput, "1ak", "nnnnynykk", {"TEMPFILE.~A~"}},
    {"print-out", FileOutput, "2ak", "nnnnynykn", {"TEMPFILE.~A~"}},
    {"binary listing on screen", FileOutput, "1bk", "", {"TEMPLIST.~A~", "TEMPLIST.~AT"}},
    {"binary print-out", FileOutput, "2bk", "y", {"TEMPLIST.~A~"}},
    {"word list",
     CreateWordList,
     "annnnnnn3<CR>nnnnx",
     "ynnn",
     {"QUA-VEL.TMP", "WSORT.$1", "WSORT.$2", "WSORT.$3", "WSORT.$4", "WSORT.$5", "WSORT.$6",
      "WSORT.$7", "WSORT.$8"}},
};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& each : names) {
    if (each == name) return true;
  }
  return false;
}

// One scratch directory for each operation and name.
class WorkFileAsSource : public Scenario,
                         public ::testing::WithParamInterface<std::tuple<int, std::string>> {};

TEST_P(WorkFileAsSource, IsNeverWrittenNorDeleted) {
  const Operation& operation = kOperations[std::get<0>(GetParam())];
  const std::string& name = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(operation.label) + " of " + name);
  Given(name, "The cat sat on the mat.\r\nA second line of words.\r\n");
  const std::string before = Sha256(File(name));
  Keys(operation.before + name + "<CR>" + operation.after);
  const std::string ending = RunProcedure(operation.procedure);
  ASSERT_TRUE(Exists(name));
  EXPECT_EQ(Sha256(File(name)), before);
  if (Contains(operation.workFiles, name)) {
    // Refused before the run starts, with the file error.
    EXPECT_EQ(ending, "error 55");
  } else {
    EXPECT_NE(ending, "error 55");
  }
  for (const std::string& other : operation.workFiles) {
    if (other != name) {
      EXPECT_FALSE(Exists(other)) << other;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachOperationAndName, WorkFileAsSource,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kOperations))),
                       ::testing::ValuesIn(kWorkFileNames)));

class WorkFiles : public Scenario {};

TEST_F(WorkFiles, TheWordListOfASourceThatTakesEveryWordListNameGoesElsewhere) {
  const std::string text = "one two three\r\n";
  for (const char* name :
       {"WORDLIST.ASC", "WORDLIST.AS1", "WORDLIST.AS2", "WORDLIST.AS3", "WORDLIST.AS4"}) {
    Given(name, text);
  }
  const std::string before = Sha256(File("WORDLIST.ASC"));
  Keys("annnnnnn3<CR>nnnnxWORDLIST.ASC<CR>nn");
  EXPECT_EQ(RunProcedure(CreateWordList), "return");
  EXPECT_EQ(Sha256(File("WORDLIST.ASC")), before);
  EXPECT_TRUE(Exists("WORDLIST.AS~"));
  EXPECT_FALSE(Exists("QUA-VEL.TMP"));
}

}  // namespace
}  // namespace qv::testing
