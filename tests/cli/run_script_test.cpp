// The ./run script with the build tool and the program replaced by small scripts: where the
// program starts, what reaches standard output and standard error, and what is built.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using qv::testing::ScratchDir;

// ScratchDir::Write sets no execute bit here, so it is added afterwards; with perm_options::add
// the bits already set stay.
void WriteScript(const fs::path& path, const std::string& text) {
  ScratchDir::Write(path, "#!/bin/sh\n" + text);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

struct Outcome {
  // Stays -1 when the pipe can't be opened or the script dies of a signal, so that no check for 0
  // passes by accident.
  int status = -1;
  std::string out;
  std::string err;
};

// A copy of the script in a repository of its own whose cmake and build/quarvelo only say what
// they were asked; the build's output is chosen by FAKE_BUILD (nothing, work, fail).
class RunScript : public ::testing::Test {
 protected:
  // The directory repo has to exist before copy_file, which creates none. The caller's directory
  // work lies beside it, so that the pwd of the fake program tells the two apart.
  void SetUp() override {
    root_ = scratch_.Path();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "repo");
    fs::copy_file(fs::path(QV_SOURCE_DIR) / "run", root_ / "repo" / "run",
                  fs::copy_options::overwrite_existing);
    WriteScript(root_ / "repo" / "tools" / "setup", "exit 0\n");
    WriteScript(root_ / "repo" / "build" / "quarvelo", "pwd\nprintf '<%s>\\n' \"$@\"\n");
    // Each call adds its directory and arguments to cmake.log. A call that doesn't begin with
    // --build counts as configuring and ends with 0 before FAKE_BUILD is looked at.
    WriteScript(root_ / "bin" / "cmake",
                "echo \"$PWD: $*\" >> " + (root_ / "cmake.log").string() +
                    "\n"
                    "case \"$*\" in --build*) ;; *) echo '-- Configuring done'; exit 0;; esac\n"
                    "echo '[0/2] Re-checking globbed directories...'\n"
                    "case \"$FAKE_BUILD\" in\n"
                    "  work) echo '[1/2] Building CXX object main.cpp.o';;\n"
                    "  fail) echo 'main.cpp:1: error: boom'; exit 1;;\n"
                    "  *) echo 'ninja: no work to do.';;\n"
                    "esac\n");
  }
  // The arguments go to the shell as they are, so the caller quotes them. The fake cmake is found
  // first because bin leads the PATH. The pipe carries standard output only; standard error goes
  // to a file that is read after the script has ended.
  Outcome Run(const std::string& build, const std::string& arguments) const {
    const std::string command = "cd " + (root_ / "work").string() + " && FAKE_BUILD=" + build +
                                " PATH=" + (root_ / "bin").string() + ":$PATH ../repo/run " +
                                arguments + " 2>" + (root_ / "err").string();
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      outcome.out.append(buffer, n);
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = ScratchDir::Read(root_ / "err");
    return outcome;
  }

  std::string CmakeLog() const { return ScratchDir::Read(root_ / "cmake.log"); }
  const fs::path& Root() const { return root_; }

 private:
  ScratchDir scratch_{"qv-run"};
  fs::path root_;
};

TEST_F(RunScript, StartsTheProgramWhereItWasCalledWithOnlyItsOutput) {
  const struct {
    const char* build;
    const char* stderrShows;
  } kCases[] = {{"nothing", ""}, {"work", "[1/2] Building CXX object main.cpp.o\n"}};
  // In both cases the configuring line, the re-checking line and ninja's "no work to do" must be
  // held back; only a real build step may show on standard error.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.build);
    const Outcome outcome = Run(c.build, "LIST.TXT 'two words'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, (Root() / "work").string() + "\n<LIST.TXT>\n<two words>\n");
    EXPECT_EQ(outcome.err, c.stderrShows);
  }
}

TEST_F(RunScript, BuildsOnlyTheProgramInTheRepository) {
  Run("nothing", "");
  const std::string repo = (Root() / "repo").string();
  // The newline ends the logged call, so a further argument or a second target would make the
  // search fail.
  EXPECT_NE(CmakeLog().find(repo + ": --preset dev\n"), std::string::npos) << CmakeLog();
  EXPECT_NE(CmakeLog().find(repo + ": --build --preset dev --target quarvelo\n"), std::string::npos)
      << CmakeLog();
}

TEST_F(RunScript, AFailedBuildIsShownAndNothingStarts) {
  const Outcome outcome = Run("fail", "");
  EXPECT_NE(outcome.status, 0);
  // The fake program prints its directory whenever it runs, so empty output proves that it was not
  // started.
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("main.cpp:1: error: boom"), std::string::npos) << outcome.err;
}

}  // namespace
