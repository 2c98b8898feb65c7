// The program as a process: options of the front ends, exit status and the screen dump.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means that the command could not be started or did not exit normally.
struct Outcome {
  int status = -1;
  std::string output;
};

Outcome RunCommand(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // The pipe is read to its end before pclose waits. The other way round, a command with more
  // output than the pipe holds would block and never finish.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Runs the program after `prefix` (shell commands ending in "&&", or nothing).
Outcome RunQuarvelo(const std::string& arguments, const std::string& prefix = "") {
  // Error output is joined to standard output because popen captures only the latter, and the
  // tests look for messages in both.
  return RunCommand(prefix + std::string(QV_BINARY) + " " + arguments + " 2>&1");
}

using qv::testing::ScratchDir;

// Runs a shell command in the current directory (a scratch directory of the test).
Outcome RunHere(const std::string& command) { return RunCommand(command + " 2>&1"); }

TEST(CommandLine, HeadlessRunEndsWhenTheKeysAreUsedUp) {
  // The dash sends the dump to standard output, where RunCommand collects it.
  const Outcome outcome = RunQuarvelo("--headless --keys 'x' --dump -");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.output.find(" Choice ( 1 - 9 ) "), std::string::npos);
  // 25 lines of 80 characters.
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 25);
}

// rfind with position 0 can match only at the very start, so the dump must begin with the frame's
// corner and its colour codes.
TEST(CommandLine, ColourDumpCarriesTheCellColours) {
  const Outcome outcome = RunQuarvelo("--headless --keys '<Space>' --dump-colors -");
  EXPECT_EQ(outcome.status, 0);
  // The frame's corner in bright yellow on black, the menu head in bright yellow on red.
  EXPECT_EQ(outcome.output.rfind("\x1b[0;93;40m╔", 0), 0u) << outcome.output.substr(0, 40);
  EXPECT_NE(outcome.output.find("\x1b[0;93;41m        MAIN MENU :"), std::string::npos);
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 25);
}

// The log must start with the first wait, and the heading of the third must name the falling tone.
TEST(CommandLine, ScreenLogNamesEveryWaitAndItsTones) {
  const std::string log = ::testing::TempDir() + "/qv-screen-log.txt";
  const Outcome outcome = RunQuarvelo("--headless --keys 'xz' --screen-log " + log);
  EXPECT_EQ(outcome.status, 0);
  FILE* file = std::fopen(log.c_str(), "r");
  ASSERT_NE(file, nullptr);
  // The buffer takes up to 64 KiB of the log and is then cut to the bytes really read.
  std::string text(1 << 16, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  EXPECT_EQ(text.rfind("=== wait 1\n", 0), 0u);
  EXPECT_NE(text.find("=== wait 3 tones: falling\n"), std::string::npos);
}

// Covers an unknown option, an unknown key name, an option without its value and a key file that
// does not exist. The single quotes around <Nope> keep the shell from taking its brackets as
// redirections.
TEST(CommandLine, BadOptionsAndKeyNamesAreRefusedWithStatus2) {
  for (const char* arguments : {"--headless --bogus", "--headless --keys '<Nope>'",
                                "--headless --keys", "--headless --keys-file /nonexistent"}) {
    // Names the failing arguments in the report, as the checks are the same for each case.
    SCOPED_TRACE(arguments);
    const Outcome outcome = RunQuarvelo(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find("quarvelo: "), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Outcome help = RunQuarvelo("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--headless", "--keys", "--keys-file", "--dump", "--screen-log", "--record"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const Outcome version = RunQuarvelo("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.output.find("6.1"), std::string::npos);
}

// Each phrase is searched as it stands, so rewrapping the help text in the middle of one fails the
// test.
TEST(CommandLine, HelpSaysHowNamesTextAndKeysWork) {
  const Outcome help = RunQuarvelo("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* point : {"Ctrl-C ends the program", "status 130", "written as OUT.TXT",
                            "'C:\\TMP\\IN.TXT'", "code page 437", "/C=0", "NO_COLOR does"}) {
    EXPECT_NE(help.output.find(point), std::string::npos) << point << "\n" << help.output;
  }
}

// A job that cannot make its copy ends with 1, unlike the 2 for bad options.
TEST(CommandLine, BatchJobExitStatusTellsWhetherTheCopyWasMade) {
  const struct {
    const char* words;
    int status;
    bool copied;
  } kCases[] = {
      {"LIST.TXT IN.TXT OUT.TXT 35 N N", 0, true},    {"NONE.TXT IN.TXT OUT.TXT 35 N N", 1, false},
      {"LIST.TXT NONE.TXT OUT.TXT 35 N N", 1, false}, {"LIST.TXT IN.TXT", 1, false},
      {"LIST.TXT IN.TXT IN.TXT 35 N N", 1, false},  // the copy would be its own source
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.words);
    // A new directory for each case keeps the OUT.TXT of the first from being found by the later
    // ones.
    ScratchDir dir;
    ScratchDir::Write("IN.TXT", "hello world\r\n");
    // The replacement starts after 40 characters: the 5 of the word and 35 blanks.
    ScratchDir::Write("LIST.TXT", std::string("hello") + std::string(35, ' ') + "HI\r\n");
    const Outcome outcome = RunHere(std::string(QV_BINARY) + " --headless " + c.words);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    // Cases without a copy expect an empty text here.
    EXPECT_EQ(ScratchDir::Read("OUT.TXT"), c.copied ? "HI world\r\n" : "");
    // The source must be unchanged in each case, above all where it is also named as the copy.
    EXPECT_EQ(ScratchDir::Read("IN.TXT"), "hello world\r\n");
  }
}

// Compares two runs: one records its keys while it makes a copy, the other gets only the recorded
// file and must make the same copy.
TEST(CommandLine, RecordedKeysReplayAsAScript) {
  ScratchDir dir;
  ScratchDir::Write("IN.TXT", "a long-\r\nwinded text\r\n");
  const std::string keys = "<Space>3ykin.txt<CR>out<CR><CR>yk9x";
  const Outcome first =
      RunHere(std::string(QV_BINARY) + " --headless --record REC.KEYS --keys '" + keys + "'");
  EXPECT_EQ(first.status, 0) << first.output;
  // One line per answer: a menu key, a typed name with its Enter, a yes.
  EXPECT_EQ(ScratchDir::Read("REC.KEYS"),
            "<Space>\n3\ny\nk\nin.txt<CR>\nout<CR>\n<CR>\ny\nk\n9\nx\n");
  const std::string copy = ScratchDir::Read("OUT.ASC");
  // The hyphen at the line end is gone and the word joined; the copy closes with code 26, the
  // end-of-text mark.
  EXPECT_EQ(copy, "a longwinded text \r\n\x1a");
  // Without this, the last check could pass on the copy of the first run.
  fs::remove(dir.Path() / "OUT.ASC");
  const Outcome replay = RunHere(std::string(QV_BINARY) + " --headless --keys-file REC.KEYS");
  EXPECT_EQ(replay.status, 0) << replay.output;
  EXPECT_EQ(ScratchDir::Read("OUT.ASC"), copy);
}

// The prefix is installed, then moved: the program finds its help beside itself.
TEST(CommandLine, AMovedInstallationListsItsHelp) {
  ScratchDir dir;
  // The directory of the program is passed to cmake as the build tree, so the binary has to lie at
  // its top level.
  const fs::path build = fs::path(QV_BINARY).parent_path();
  const Outcome install =
      RunHere("cmake --install '" + build.string() + "' --prefix first >/dev/null");
  ASSERT_EQ(install.status, 0) << install.output;
  for (const char* file :
       {"first/bin/quarvelo", "first/share/quarvelo/HELP.TXT", "first/share/quarvelo/QUARVELO.DOC",
        "first/share/man/man1/quarvelo.1"}) {
    EXPECT_TRUE(fs::exists(dir.Path() / file)) << file;
  }
  // After the rename, a path fixed at installation leads nowhere.
  fs::rename(dir.Path() / "first", dir.Path() / "moved");
  // Starting from an unrelated directory shows that the help is not found through the current one.
  fs::create_directories(dir.Path() / "work");
  const Outcome listing =
      RunHere("cd work && ../moved/bin/quarvelo --headless --keys '<Space>44' --dump -");
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.output.find("HELP for the MENUS and TOOLS"), std::string::npos)
      << listing.output;
  EXPECT_EQ(listing.output.find("FILE NOT FOUND"), std::string::npos);
}

TEST(CommandLine, ManualPageRendersWithoutWarnings) {
  // A missing groff skips the test instead of failing it.
  if (RunCommand("command -v groff >/dev/null").status != 0) GTEST_SKIP() << "no groff";
  // groff turns on all its warnings with -ww and drops the formatted page with -z, so whatever is
  // left in the output is a complaint.
  const Outcome lint =
      RunCommand("groff -ww -z -man '" + std::string(QV_SOURCE_DIR) + "/doc/quarvelo.1' 2>&1");
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.output, "");
}

}  // namespace

// What the command line cannot do is refused with one line and status 2, never run half-way.
TEST(CommandLine, DumpAndKeyFilesThatCannotBeUsedAreRefused) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    std::string arguments;
    std::string message;
  };
  // /dev/full can be opened but refuses each write, which tests a failure after opening. /dev/zero
  // never ends, so the reader has to stop at its size limit instead of waiting for the end of the
  // file.
  const std::vector<Case> cases = {
      {"--headless --keys x --dump /dev/full", "cannot write dump file /dev/full"},
      {"--headless --keys x --dump " + dir, "is a directory"},
      {"--headless --keys x --dump /nonexistent/d", "cannot write dump file /nonexistent/d"},
      {"--headless --keys-file " + dir, "is a directory"},
      {"--headless --keys-file /dev/zero", "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunQuarvelo(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    // Allows for at most two line ends, so a refusal cannot bring a screen dump or a long usage
    // text with it.
    EXPECT_LE(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 2);
  }
}

TEST(CommandLine, AnUnknownKeyNameIsShownShortAndWithoutControlCodes) {
  const std::string script = ::testing::TempDir() + "/qv-many-lt.keys";
  FILE* file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // 8 characters and 1,048,560 brackets make 1,048,568 bytes, 8 below 1 MiB. The file thus passes
  // the size limit and is refused for its key name.
  const std::string text = "ab<\x1b[31m" + std::string(1 << 20, '<').substr(16);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  const Outcome outcome = RunQuarvelo("--headless --keys-file " + script);
  EXPECT_EQ(outcome.status, 2);
  // The name runs on for about a million characters, so this holds only if the message cuts it.
  EXPECT_LT(outcome.output.size(), 200u);
  // Bytes are counted from 1: the bracket after "ab" is byte 3. The escape character is shown as a
  // question mark.
  EXPECT_NE(outcome.output.find("at byte 3: <?[31m<<<<"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos);
}

// The same limit is put to the test with /dev/zero above.
TEST(CommandLine, HelpStatesTheKeyScriptLimit) {
  EXPECT_NE(RunQuarvelo("--help").output.find("up to 1 MiB"), std::string::npos);
}

// A copy that passes the file-size limit of the process fails as a full disk does, instead of
// the signal ending the program; the partial copy stays.
TEST(CommandLine, AFileSizeLimitIsADiskFull) {
  const qv::testing::ScratchDir scratch("qv-size-limit");
  std::string source;
  // The 2000 lines come to 48,890 bytes. Shells count the limit of 4 in blocks of 512 or 1024
  // bytes, so the copy passes it under either.
  for (int i = 0; i < 2000; ++i) source += "line " + std::to_string(i) + " of the source\r\n";
  qv::testing::ScratchDir::Write("IN.TXT", source);
  const Outcome outcome =
      RunQuarvelo("--headless --keys ' 3ykIN.TXT<CR>OUT<CR>ay' --dump -", "ulimit -f 4 && ");
  // The error is reported on the screen and answered with a key, so the program still ends
  // normally.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.output.find("Disk Full! *** Continue with any KEY!"), std::string::npos)
      << outcome.output;
  EXPECT_TRUE(qv::testing::ScratchDir::Exists("OUT.ASC"));
}

// A signal in the middle of a copy removes the partial copy: the job did not end, and a copy
// that looks whole but is not would mislead. The source (4 GiB of a sparse file) stays.
TEST(CommandLine, ASignalRemovesThePartialCopy) {
  const qv::testing::ScratchDir scratch("qv-signal-copy");
  {
    FILE* file = std::fopen("BIG.TXT", "w");
    ASSERT_NE(file, nullptr);
    // Lengthening the empty file gives it its size without filling the disk. The shift is done in
    // off_t because 4 GiB does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(::fileno(file), off_t{4} << 30), 0);
    std::fclose(file);
  }
  // Started directly and not through RunCommand: the signal needs the program's own process id,
  // and waitpid its own status, with no shell in between.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The last line is reached only if execl fails. _exit then ends the child at once, so it does
  // not go on running the tests as a second process.
  if (child == 0) {
    ::execl(QV_BINARY, QV_BINARY, "--headless", "--keys", " 3ykBIG.TXT<CR>OUT<CR>ay",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool started = false;
  // Waits up to 500 times 10 ms, about 5 seconds, for the copy to appear.
  for (int i = 0; i < 500 && !started; ++i) {
    started = qv::testing::ScratchDir::Exists("OUT.ASC");
    if (!started) ::usleep(10000);
  }
  // The copy is claimed for removal just after it is created; the job itself lasts seconds.
  ::usleep(200000);
  ::kill(child, SIGTERM);
  int status = 0;
  // The child is collected before started is checked, so a failed start leaves no process behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(started) << "the copy never started";
  // The program must die of the signal itself, not exit with a status of its own, so that its
  // caller can tell.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(qv::testing::ScratchDir::Exists("OUT.ASC"));
  EXPECT_TRUE(qv::testing::ScratchDir::Exists("BIG.TXT"));
}
