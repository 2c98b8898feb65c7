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

// Makes one shell word of any text: a single quote inside closes the quoting, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns what the command writes to standard output. Error text and exit status are dropped, so a
// failing command shows up as empty or missing text in the caller's check.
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
  // The steady clock keeps the limit at five seconds even if the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Blanks and line ends as single blanks, so a message wrapped over lines reads as one.
std::string Collapsed(const std::string& text) {
  // Reading by words also drops blanks at both ends, so a sought text that begins or ends with a
  // blank needs another word on that side of the screen.
  std::istringstream words(text);
  std::string collapsed;
  for (std::string word; words >> word;) collapsed += (collapsed.empty() ? "" : " ") + word;
  return collapsed;
}

// The script prints this after it has written the files status and after, so once it is on the
// screen both can be read.
constexpr const char* kEndMark = "PROGRAM-ENDED";

// What a session starts with: the program's arguments, variables set for it (such as
// "TERM=dumb"), and files in its directory.
struct Launch {
  // Goes into the script unquoted, so the shell splits it into words and it must bring its own
  // quotes where needed.
  std::string arguments;
  std::string environment;
  // Pairs of name and content, written in binary before the program starts, so line ends stay as
  // given.
  std::vector<std::pair<std::string, std::string>> files;
};

// One program run in a tmux server of its own, with a directory that serves as working directory
// and holds the script's records. Construction starts the program without waiting for it, so a
// test must wait for a text or file before it relies on the program's state.
class TmuxSession {
 public:
  TmuxSession(int width, int height, const Launch& launch = {}) {
    // The process id keeps the names of test processes running at the same time apart, the counter
    // those of sessions within one process.
    static std::atomic<int> sessions{0};
    socket_ = "qv-term-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    directory_ = fs::path(testing::TempDir()) / socket_;
    fs::create_directories(directory_);
    for (const auto& [name, bytes] : launch.files) {
      std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    // The inner shell writes its own process id and then becomes the program through exec, so the
    // file pid names the program itself and signals reach it directly. The core limit of 0 keeps
    // the crash test from leaving a dump, and the final sleep keeps the pane open so that its
    // screen can still be read. The temporary stream closes at the end of the statement, before
    // tmux starts the script.
    std::ofstream(directory_ / "run.sh")
        << "ulimit -c 0\n"
           "stty -g > before\n"
        << launch.environment << " sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " << Quote(QV_BINARY)
        << " " << launch.arguments << "\necho $? > status\nstty -g > after\necho " << kEndMark
        << "\nexec sleep 60\n";
    // With /dev/null as configuration the user's tmux settings have no influence. The directory
    // given with -c lets the script and the program use plain file names.
    Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
         std::to_string(height) + " -c " + Quote(directory_.string()) + " 'sh run.sh'");
  }
  ~TmuxSession() {
    // The server goes first, so that the session is ended before its directory is removed. The
    // error code overload keeps a failed removal from throwing out of the destructor.
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::string Screen() const { return Tmux("capture-pane -p"); }
  // The screen with the lines scrolled above it.
  std::string History() const { return Tmux("capture-pane -p -S -"); }
  // Asks tmux to fill in a format such as #{cursor_flag}; the answer ends with a line end, which
  // expected values must include.
  std::string Format(const std::string& format) const {
    return Tmux("display-message -p " + Quote(format));
  }
  // With -l the keys are typed as they stand, so the word Enter would arrive as five letters;
  // named keys need Press.
  void Type(const std::string& keys) const { Tmux("send-keys -l " + Quote(keys)); }
  // A key by its tmux name, such as "C-c".
  void Press(const std::string& key) const { Tmux("send-keys " + key); }
  void Resize(int width, int height) const {
    Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  // A missing file reads as empty text, so waiting code can poll a file before it exists.
  std::string File(const std::string& name) const {
    std::ifstream in(directory_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const fs::path& Directory() const { return directory_; }
  // Gives 0 while the pid file is missing or empty, and kill() with 0 signals the test's own
  // process group, so WaitForProgramId must have succeeded before.
  int ProgramId() const { return std::atoi(File("pid").c_str()); }
  bool Exists(const std::string& name) const { return fs::exists(directory_ / name); }

  bool WaitForText(const std::string& text) const {
    const bool found =
        WaitUntil([&] { return Collapsed(Screen()).find(text) != std::string::npos; });
    if (!found) ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << Screen();
    return found;
  }
  bool WaitForProgramId() const {
    // The shell creates the file before it writes the number, so the line end, not the file's
    // existence, shows that the number is complete.
    return WaitUntil([&] { return File("pid").find('\n') != std::string::npos; });
  }

  // After the program ended: its status, and whether it left the terminal as it found it.
  void ExpectEndedWithRestoredTerminal(const std::string& status) const {
    // A failed ASSERT here leaves only this method; the calling test goes on.
    ASSERT_TRUE(WaitForText(kEndMark));
    EXPECT_EQ(File("status"), status + "\n");
    EXPECT_EQ(File("after"), File("before")) << "terminal modes differ after the program";
    EXPECT_EQ(Format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"),
              "0 1 0 0\n")
        << "alternate screen, cursor visibility, keypad modes";
  }

 private:
  std::string Tmux(const std::string& arguments) const {
    // The socket name in every command keeps the tests away from a tmux server the user may be
    // running.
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
  // Here the alternate screen is on, which gives the later check that it is off its meaning.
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
    // The shell reports a death by signal as 128 plus its number, so SIGTERM, 15, gives 143.
    session.ExpectEndedWithRestoredTerminal(std::to_string(128 + c.signalNumber));
  }
}

// The lines of the screen that hold text, without the blanks around them.
std::vector<std::string> TextLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(' ');
    // Only blanks are trimmed, and a line of nothing but blanks is left out, so the result does
    // not depend on the vertical position.
    if (first != std::string::npos)
      lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
  return lines;
}

TEST(Terminal, ATooSmallTerminalNamesTheKeysThatQuitAndTheyDo) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    int width;
    int height;
    const char* key;
    std::vector<std::string> message;
  } kCases[] = {
      {60,
       20,
       "q",
       {"Please enlarge the terminal to at least 80 x 25 (now", "60 x 20).", "q or Ctrl-C quits."}},
      {80,
       24,
       "C-c",
       {"Please enlarge the terminal to at least 80 x 25 (now 80 x 24).", "q or Ctrl-C quits."}},
      {30,
       8,
       "Q",
       {"Please enlarge the terminal to", "at least 80 x 25 (now 30 x 8).", "q or Ctrl-C quits."}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.key);
    TmuxSession session(c.width, c.height);
    ASSERT_TRUE(session.WaitForText("q or Ctrl-C quits."));
    EXPECT_EQ(TextLines(session.Screen()), c.message);
    std::istringstream rows(session.Screen());
    for (std::string row; std::getline(rows, row);) {
      const auto first = row.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      // Blank columns to the right of the text. For the 18 characters of the last message line in
      // 60 columns, first is 21 and the last character is at 38, so right is 60 - 1 - 38 = 21. An
      // odd remainder cannot be split evenly, hence the allowed difference of 1.
      const auto right = c.width - 1 - static_cast<int>(row.find_last_not_of(' '));
      EXPECT_LE(std::abs(static_cast<int>(first) - right), 1) << "not centred: " << row;
    }
    session.Press(c.key);
    // 130 is 128 plus 2, the number of SIGINT; q and Q must end with the same status as Ctrl-C.
    session.ExpectEndedWithRestoredTerminal("130");
  }
}

TEST(Terminal, GoesOnWhereItWasWhenTheTerminalGrowsAgain) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(80, 25);
  ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
  session.Type(" ");
  ASSERT_TRUE(session.WaitForText(" Choice ( 1 - 9 ) "));
  session.Resize(80, 24);
  ASSERT_TRUE(session.WaitForText("(now 80 x 24). q or Ctrl-C quits."));
  // Typed while the request to enlarge is shown, this 9 must not count as a choice: the menu has
  // to be there again after the growth, and a second 9 leaves it.
  session.Type("9");
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForText(" Choice ( 1 - 9 ) "));
  session.Type("9");
  ASSERT_TRUE(session.WaitForText("ANY other KEY to QUIT <QUAR-VELO>"));
}

TEST(Terminal, CtrlCEndsTheProgramAtAMenuAndInAnOperation) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* name;
    const char* keys;
    const char* shown;
  } kCases[] = {
      {"main menu", " ", " Choice ( 1 - 9 ) "},
      {"file dialog of the flow text", " 3yx", " OPEN FILE "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TmuxSession session(80, 25);
    ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
    for (const char key : std::string(c.keys)) {
      session.Type(std::string(1, key));
      // The pause gives the program time to take each key, but it proves nothing; the wait for the
      // shown text below does.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(session.WaitForText(c.shown));
    session.Press("C-c");
    session.ExpectEndedWithRestoredTerminal("130");
  }
}

TEST(Terminal, TheLastScreenStaysReadableAfterTheEnd) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const Launch batch{"LIST.TXT IN.TXT OUT.TXT 35 N Y",
                     "",
                     {{"LIST.TXT", "foo                                     bar\r\n"},
                      {"IN.TXT", "a foo line\r\n"}}};
  const struct {
    const char* name;
    Launch launch;
    const char* keys;
    const char* shown;
  } kCases[] = {
      {"closing screen", {}, " 9x", "Thank you for using <QUAR-VELO>"},
      {"batch job", batch, "", "FILE <OUT.TXT> CREATED!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TmuxSession session(80, 25, c.launch);
    // The batch job has no keys and runs to its end by itself, so there is no banner to wait for.
    if (*c.keys != '\0') {
      ASSERT_TRUE(session.WaitForText("<QUAR-VELO>"));
      for (const char key : std::string(c.keys)) {
        session.Type(std::string(1, key));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    session.ExpectEndedWithRestoredTerminal("0");
    // The text may have scrolled off the visible screen by now, so the whole history is searched,
    // and the text must stand before the end mark.
    const std::string history = session.History();
    const auto shown = history.find(c.shown);
    EXPECT_NE(shown, std::string::npos) << history;
    EXPECT_LT(shown, history.find(kEndMark)) << history;
  }
}

TEST(Terminal, ATerminalThatCannotPlaceTheCursorIsRefused) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"TERM=dumb", "TERM=no-such-terminal"}) {
    SCOPED_TRACE(term);
    TmuxSession session(80, 25, {"", term, {}});
    // The variable is set for the program alone, so the script's own stty calls and the end mark
    // work as usual.
    session.ExpectEndedWithRestoredTerminal("2");
    const std::vector<std::string> lines = TextLines(session.Screen());
    // The message must fit on one line and nothing else may be printed besides the end mark.
    // ASSERT, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 2u) << session.Screen();
    EXPECT_EQ(lines[0].rfind("quarvelo: ", 0), 0u);
    EXPECT_NE(Collapsed(lines[0]).find("--headless"), std::string::npos);
    EXPECT_EQ(lines[1], kEndMark);
  }
}

// A job typed in the terminal with --record replays headless from the record to the same copy.
TEST(Terminal, AJobRecordedInTheTerminalReplaysHeadless) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(
      80, 25, {"--record REC.KEYS", "", {{"IN.TXT", "a long-\r\nwinded text\r\n\r\nnext\r\n"}}});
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
  // Each step waits for its screen before typing, so no key is sent ahead. An empty text with
  // Enter accepts the name the program offers.
  for (const auto& step : kSteps) {
    ASSERT_TRUE(session.WaitForText(step.screen));
    if (*step.typed != '\0') session.Type(step.typed);
    if (step.enter) session.Press("Enter");
  }
  session.ExpectEndedWithRestoredTerminal("0");
  const std::string copy = session.File("OUT.ASC");
  // The hyphen at the line end is gone and the word joined, and the next line end has become a
  // blank.
  EXPECT_EQ(copy.rfind("a longwinded text ", 0), 0u) << copy;
  // Without this the comparison below could pass on the first copy even if the replay wrote
  // nothing.
  fs::remove(session.Directory() / "OUT.ASC");
  const std::string replay = "cd " + Quote(session.Directory().string()) + " && " +
                             Quote(QV_BINARY) + " --headless --keys-file REC.KEYS";
  EXPECT_EQ(std::system(replay.c_str()), 0);
  EXPECT_EQ(session.File("OUT.ASC"), copy);
}

// A text of many lines of words, large enough that the sort on a small memory budget takes a
// while.
const std::string& LongText() {
  // Built on the first call and then shared by all sessions that need it.
  static const std::string text = [] {
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"};
    std::string t;
    unsigned state = 1;
    for (int line = 0; line < 200000; ++line) {
      for (int w = 0; w < 8; ++w) {
        // A fixed start value gives the same text on every run, and unsigned overflow simply
        // wraps. The first state is 1103527590: shifted by 16 it is 16838, which modulo 7 picks
        // delta, and shifted by 8 it is 4310654, which gives 654, so the text begins with
        // delta654.
        state = state * 1103515245 + 12345;
        t += std::string(words[(state >> 16) % 7]) + std::to_string((state >> 8) % 1000) + " ";
      }
      t += "\r\n";
    }
    return t;
  }();
  return text;
}

// The check after each signal looks for these names only, so a new work file must be added here to
// be covered.
const std::vector<std::string> kWorkFiles = {
    "TEMPFILE.~A~", "TEMPLIST.~A~", "TEMPLIST.~AT", "QUA-VEL.TMP", "WORDLIST.ASC",
    "WSORT.$1",     "WSORT.$2",     "WSORT.$3",     "WSORT.$4",    "WSORT.$5",
    "WSORT.$6",     "WSORT.$7",     "WSORT.$8"};

struct LongJob {
  const char* name;
  // Holds its own single quotes, since the shell would otherwise take the < and > of <CR> as
  // redirections.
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
      // The first two jobs type the same keys and differ in the sort's memory: 64K for the one
      // that waits for WSORT.$1, 1G for the one that waits for QUA-VEL.TMP.
      TmuxSession session(
          80, 25,
          {"--keys " + job.keys,
           std::string("QUARVELO_SORT_MEMORY=") + (std::string(job.name) == "sort" ? "64K" : "1G"),
           {{"BIG.TXT", LongText()}}});
      ASSERT_TRUE(session.WaitForProgramId());
      // Once the work file exists the job is under way, so the signal arrives while there is
      // something to clean up. The text must be long enough for the job to be still running then.
      ASSERT_TRUE(WaitUntil([&] { return session.Exists(job.underWay); })) << session.Screen();
      ASSERT_EQ(kill(session.ProgramId(), c.signalNumber), 0);
      session.ExpectEndedWithRestoredTerminal(std::to_string(128 + c.signalNumber));
      for (const std::string& name : kWorkFiles) EXPECT_FALSE(session.Exists(name)) << name;
      // Cleaning up must not take the user's input file along.
      EXPECT_TRUE(session.Exists("BIG.TXT"));
    }
  }
}

}  // namespace
