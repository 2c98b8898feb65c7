// Runs the real program in tmux on a server socket of its own, types keys and reads the screen
// back. A small wrapper script records the terminal modes before and after the program, its exit
// status and its process id.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Polls until done() holds; false after a few seconds.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Blanks and line ends as single blanks, so a message wrapped over lines reads as one.
std::string Collapsed(const std::string& text) {
  std::istringstream words(text);
  std::string collapsed;
  for (std::string word; words >> word;) collapsed += (collapsed.empty() ? "" : " ") + word;
  return collapsed;
}

constexpr const char* kEndMark = "PROGRAM-ENDED";

// What a session starts with: files in its directory, environment settings for the program
// (NAME=value ...) and its arguments.
struct SessionSetup {
  std::vector<std::pair<std::string, std::string>> files;
  std::string environment;
  std::string arguments;
};

class TmuxSession {
 public:
  TmuxSession(int width, int height, const SessionSetup& setup = {}) {
    static std::atomic<int> sessions{0};
    socket_ = "qv-term-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    directory_ = fs::path(testing::TempDir()) / socket_;
    fs::create_directories(directory_);
    for (const auto& [name, bytes] : setup.files) {
      std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    std::ofstream(directory_ / "run.sh")
        << "ulimit -c 0\n"
           "stty -g > before\n"
        << setup.environment << " sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " << Quote(QV_BINARY)
        << " " << setup.arguments << "\necho $? > status\nstty -g > after\necho " << kEndMark
        << "\nexec sleep 60\n";
    Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
         std::to_string(height) + " -c " + Quote(directory_.string()) + " 'sh run.sh'");
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string Screen() const { return Tmux("capture-pane -p"); }
  std::string Format(const std::string& format) const {
    return Tmux("display-message -p " + Quote(format));
  }
  void Type(const std::string& keys) const { Tmux("send-keys -l " + Quote(keys)); }
  void Resize(int width, int height) const {
    Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  std::string File(const std::string& name) const {
    std::ifstream in(directory_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int ProgramId() const { return std::atoi(File("pid").c_str()); }
  bool Exists(const std::string& name) const { return fs::exists(directory_ / name); }

  bool WaitForText(const std::string& text) const {
    const bool found =
        WaitUntil([&] { return Collapsed(Screen()).find(text) != std::string::npos; });
    if (!found) ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << Screen();
    return found;
  }
  bool WaitForProgramId() const {
    return WaitUntil([&] { return File("pid").find('\n') != std::string::npos; });
  }

  // After the program ended: its status, and whether it left the terminal as it found it.
  void ExpectEndedWithRestoredTerminal(const std::string& status) const {
    ASSERT_TRUE(WaitForText(kEndMark));
    EXPECT_EQ(File("status"), status + "\n");
    EXPECT_EQ(File("after"), File("before")) << "terminal modes differ after the program";
    EXPECT_EQ(Format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"),
              "0 1 0 0\n")
        << "alternate screen, cursor visibility, keypad modes";
  }

 private:
  std::string Tmux(const std::string& arguments) const {
    return Output("tmux -L " + socket_ + " " + arguments);
  }

  std::string socket_;
  fs::path directory_;
};

TEST(Terminal, ShowsBannerAndMenuAndQuitsRestoringTheTerminal) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(80, 25);
  ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
  session.Type(" ");
  ASSERT_TRUE(session.WaitForText(" Choice ( 1 - 9 ) "));
  EXPECT_EQ(session.Format("#{alternate_on} #{cursor_flag}"), "1 1\n");
  session.Type("9");
  ASSERT_TRUE(session.WaitForText("ANY other KEY to QUIT <QUAR-VELO>"));
  session.Type("x");
  session.ExpectEndedWithRestoredTerminal("0");
}

TEST(Terminal, AsksForALargerWindowUntilItIsLargeEnough) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(60, 20);
  ASSERT_TRUE(session.WaitForText("Please enlarge the terminal to at least 80 x 25 (now 60 x 20)"));
  EXPECT_EQ(session.Screen().find("<QUAR-VELO>"), std::string::npos);
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
  EXPECT_EQ(session.Screen().find("Please enlarge"), std::string::npos);
}

TEST(Terminal, RestoresTheTerminalWhenKilledOrCrashing) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* name;
    int signalNumber;
  } kCases[] = {{"SIGTERM", SIGTERM}, {"SIGSEGV", SIGSEGV}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TmuxSession session(80, 25);
    ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
    ASSERT_TRUE(session.WaitForProgramId());
    ASSERT_EQ(kill(session.ProgramId(), c.signalNumber), 0);
    session.ExpectEndedWithRestoredTerminal(std::to_string(128 + c.signalNumber));
  }
}

// A text of many lines of words, large enough that the sort on a small memory budget takes a
// while.
const std::string& LongText() {
  static const std::string text = [] {
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"};
    std::string t;
    unsigned state = 1;
    for (int line = 0; line < 200000; ++line) {
      for (int w = 0; w < 8; ++w) {
        state = state * 1103515245 + 12345;
        t += std::string(words[(state >> 16) % 7]) + std::to_string((state >> 8) % 1000) + " ";
      }
      t += "\r\n";
    }
    return t;
  }();
  return text;
}

const std::vector<std::string> kWorkFiles = {
    "TEMPFILE.~A~", "TEMPLIST.~A~", "TEMPLIST.~AT", "QUA-VEL.TMP", "WORDLIST.ASC",
    "WSORT.$1",     "WSORT.$2",     "WSORT.$3",     "WSORT.$4",    "WSORT.$5",
    "WSORT.$6",     "WSORT.$7",     "WSORT.$8"};

struct LongJob {
  const char* name;
  std::string keys;
  // The work file whose presence shows the job under way.
  const char* underWay;
};

// Each signal in the middle of a long job: no work file is left and the terminal is restored.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a session; SIGUSR1 and SIGALRM end it too by default.
TEST(Terminal, ASignalInTheMiddleOfAJobLeavesNoWorkFile) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const LongJob jobs[] = {
      {"sort", "' 2annnnnnn3<CR>nnnnxBIG.TXT<CR>y'", "WSORT.$1"},
      {"word-list output", "' 2annnnnnn3<CR>nnnnxBIG.TXT<CR>y'", "QUA-VEL.TMP"},
      {"listing", "' 41akBIG.TXT<CR>nnnnynykk'", "TEMPFILE.~A~"},
  };
  const struct {
    const char* name;
    int signalNumber;
  } kSignals[] = {{"SIGINT", SIGINT},   {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},
                  {"SIGQUIT", SIGQUIT}, {"SIGUSR1", SIGUSR1}, {"SIGALRM", SIGALRM}};
  for (const LongJob& job : jobs) {
    for (const auto& c : kSignals) {
      SCOPED_TRACE(std::string(job.name) + ", " + c.name);
      TmuxSession session(
          80, 25,
          {{{"BIG.TXT", LongText()}},
           std::string("QUARVELO_SORT_MEMORY=") + (std::string(job.name) == "sort" ? "64K" : "1G"),
           "--keys " + job.keys});
      ASSERT_TRUE(session.WaitForProgramId());
      ASSERT_TRUE(WaitUntil([&] { return session.Exists(job.underWay); })) << session.Screen();
      ASSERT_EQ(kill(session.ProgramId(), c.signalNumber), 0);
      session.ExpectEndedWithRestoredTerminal(std::to_string(128 + c.signalNumber));
      for (const std::string& name : kWorkFiles) EXPECT_FALSE(session.Exists(name)) << name;
      EXPECT_TRUE(session.Exists("BIG.TXT"));
    }
  }
}

}  // namespace
