// The program as a process: options of the front ends, exit status and the screen dump.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome RunQuarvelo(const std::string& arguments) {
  const std::string command = std::string(QV_BINARY) + " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(CommandLine, HeadlessRunEndsWhenTheKeysAreUsedUp) {
  const Outcome outcome = RunQuarvelo("--headless --keys 'x' --dump -");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.output.find(" Choice ( 1 - 9 ) "), std::string::npos);
  // 25 lines of 80 characters.
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 25);
}

TEST(CommandLine, ScreenLogNamesEveryWaitAndItsTones) {
  const std::string log = ::testing::TempDir() + "/qv-screen-log.txt";
  const Outcome outcome = RunQuarvelo("--headless --keys 'xz' --screen-log " + log);
  EXPECT_EQ(outcome.status, 0);
  FILE* file = std::fopen(log.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::string text(1 << 16, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  EXPECT_EQ(text.rfind("=== wait 1\n", 0), 0u);
  EXPECT_NE(text.find("=== wait 3 tones: falling\n"), std::string::npos);
}

TEST(CommandLine, BadOptionsAndKeyNamesAreRefusedWithStatus2) {
  for (const char* arguments : {"--headless --bogus", "--headless --keys '<Nope>'",
                                "--headless --keys", "--headless --keys-file /nonexistent"}) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = RunQuarvelo(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find("quarvelo: "), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Outcome help = RunQuarvelo("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--headless", "--keys", "--keys-file", "--dump", "--screen-log"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const Outcome version = RunQuarvelo("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.output.find("6.1"), std::string::npos);
}

TEST(CommandLine, HelpSaysHowNamesTextAndKeysWork) {
  const Outcome help = RunQuarvelo("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* point : {"Ctrl-C ends the program", "status 130", "written as OUT.TXT",
                            "'C:\\TMP\\IN.TXT'", "code page 437", "/C=0", "NO_COLOR does"}) {
    EXPECT_NE(help.output.find(point), std::string::npos) << point << "\n" << help.output;
  }
}

}  // namespace
