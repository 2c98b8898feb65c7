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

class TmuxSession {
 public:
  // `arguments` go to the program, already quoted for the shell.
  TmuxSession(int width, int height, const std::string& arguments = "") {
    static std::atomic<int> sessions{0};
    socket_ = "qv-term-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    directory_ = fs::path(testing::TempDir()) / socket_;
    fs::create_directories(directory_);
    std::ofstream(directory_ / "run.sh")
        << "ulimit -c 0\n"
           "stty -g > before\n"
           "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' "
        << Quote(QV_BINARY) << " " << arguments << "\necho $? > status\nstty -g > after\necho "
        << kEndMark << "\nexec sleep 60\n";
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
  // A named key of tmux ("Enter", "Escape").
  void Press(const std::string& key) const { Tmux("send-keys " + key); }
  void Resize(int width, int height) const {
    Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  std::string File(const std::string& name) const {
    std::ifstream in(directory_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }
  const fs::path& Directory() const { return directory_; }
  int ProgramId() const { return std::atoi(File("pid").c_str()); }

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

// A job typed in the terminal with --record replays headless from the record to the same copy.
TEST(Terminal, AJobRecordedInTheTerminalReplaysHeadless) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(80, 25, "--record REC.KEYS");
  session.Put("IN.TXT", "a long-\r\nwinded text\r\n\r\nnext\r\n");
  const struct {
    const char* screen;  // what to wait for
    const char* typed;
    bool enter;
  } kSteps[] = {
      {"<QUAR-VELO>", " ", false},
      {" Choice ( 1 - 9 ) ", "3", false},
      {"ACCEPT DEFAULTS of PROCEDURE", "y", false},
      {"CHOOSE the FILE for PROCESSING", "k", false},
      {"Enter: choose", "in.txt", true},
      {"FILE NAME of NEW COPY", "out", true},
      {"CORRECTED FILE NAME", "", true},
      {"Alright to Proceed", "y", false},
      {"COPY <OUT.ASC> created!", "k", false},
      {" Choice ( 1 - 9 ) ", "9", false},
      {"ANY other KEY to QUIT <QUAR-VELO>", "x", false},
  };
  for (const auto& step : kSteps) {
    ASSERT_TRUE(session.WaitForText(step.screen));
    if (*step.typed != '\0') session.Type(step.typed);
    if (step.enter) session.Press("Enter");
  }
  session.ExpectEndedWithRestoredTerminal("0");
  const std::string copy = session.File("OUT.ASC");
  EXPECT_EQ(copy.rfind("a longwinded text ", 0), 0u) << copy;
  fs::remove(session.Directory() / "OUT.ASC");
  const std::string replay = "cd " + Quote(session.Directory().string()) + " && " +
                             Quote(QV_BINARY) + " --headless --keys-file REC.KEYS";
  EXPECT_EQ(std::system(replay.c_str()), 0);
  EXPECT_EQ(session.File("OUT.ASC"), copy);
}

}  // namespace
