#include "platform/terminal_front_end.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/terminal_keys.h"
#include "platform/termination.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
// term.h names capabilities as macros (lines, columns, ...): no such names below.
#include <term.h>

namespace qv {
namespace {

constexpr std::int64_t kFrameNanoseconds = 33'000'000;  // about 30 frames a second
constexpr std::int64_t kPollNanoseconds = 5'000'000;
// As many keys as the keyboard buffer of a PC holds; more typed during work are dropped.
constexpr std::size_t kTypeAheadLimit = 15;
// A blocking read that fails this often in a row means the terminal is gone.
constexpr int kReadFailureLimit = 1000;

// What a signal handler needs to restore the terminal without calling into curses: the modes
// from before the start and the terminal's reset sequences, prepared while starting.
volatile std::sig_atomic_t gTerminalActive = 0;
termios gSavedModes{};
bool gHaveSavedModes = false;
char gResetBytes[512];
std::size_t gResetLength = 0;
// How the terminal draws colours, for the last frame left behind at the end.
ColourSupport gColours = ColourSupport::kNone;

// A string capability of the terminal, or nullptr when it has none.
const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// The cursor-shape sequence (block, underline, or the user's own with 0), where the terminal has
// one.
const char* gCursorShape = nullptr;
bool gShapeChanged = false;

// putp writes through standard output's buffer, not through curses' own.
void SendCursorShape(int shape) {
  putp(tiparm(gCursorShape, shape));
  std::fflush(stdout);
}

// A capability's bytes as they go to the terminal, nothing for a missing one.
std::string WithoutPadding(const char* value) {
  std::string bytes;
  if (value == nullptr) return bytes;
  for (const char* p = value; *p != '\0'; ++p) {
    // Padding such as "$<5>" is for curses' timing, not for the terminal.
    if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>') != nullptr) {
      p = std::strchr(p, '>');
      continue;
    }
    bytes.push_back(*p);
  }
  return bytes;
}

void AppendResetBytes(const char* value) {
  for (const char byte : WithoutPadding(value)) {
    if (gResetLength < sizeof gResetBytes) gResetBytes[gResetLength++] = byte;
  }
}

void PrepareResetSequence() {
  gCursorShape = Capability("Ss");
  gResetLength = 0;
  AppendResetBytes(Capability("sgr0"));
  AppendResetBytes(Capability("cnorm"));
  if (gCursorShape != nullptr) AppendResetBytes(tiparm(gCursorShape, 0));
  AppendResetBytes(Capability("rmkx"));
  AppendResetBytes(Capability("rmcup"));
}

// Async-signal-safe: the saved modes and the prepared bytes only.
void RestoreTerminalModes() {
  if (gTerminalActive != 0) {
    gTerminalActive = 0;
    if (gHaveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
    const ssize_t written = write(STDOUT_FILENO, gResetBytes, gResetLength);
    static_cast<void>(written);
  }
}

void RestoreAfterSignal(int signalNumber) {
  RestoreTerminalModes();
  // The handler was reset to the default action, which follows once this handler returns.
  raise(signalNumber);
}

// The termination signals are the platform's (termination.h); they restore through the hook.
void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RestoreAfterSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    sigaction(signalNumber, &action, nullptr);
  }
  SetTerminalRestore(RestoreTerminalModes);
}

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "quarvelo: %s\n", message.c_str());
  std::exit(2);
}

// Ctrl-C ends the program as the signal from outside does. Where SIGINT was ignored when the
// program started, the key still ends it, with the signal's status.
[[noreturn]] void Interrupt() {
  raise(SIGINT);
  throw ProgramExit{128 + SIGINT};
}

bool IsQuitKey(const Key& key) { return !key.extended && (key.code == 'q' || key.code == 'Q'); }

// Curses needs a UTF-8 character type for the glyphs. An unset locale (plain "C", common in
// containers and over ssh) is taken as UTF-8; a locale the user chose is kept.
void ChooseCharacterLocale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

ColourSupport ChooseColours() {
  const char* noColor = std::getenv("NO_COLOR");
  if ((noColor != nullptr && *noColor != '\0') || !has_colors() || start_color() == ERR) {
    return ColourSupport::kNone;
  }
  if (COLORS >= 16) return ColourSupport::kSixteen;
  if (COLORS >= 8) return ColourSupport::kEight;
  return ColourSupport::kNone;
}

TerminalKeyCodes CursesKeyCodes() {
  TerminalKeyCodes codes;
  codes.f0 = KEY_F0;
  codes.up = KEY_UP;
  codes.down = KEY_DOWN;
  codes.left = KEY_LEFT;
  codes.right = KEY_RIGHT;
  codes.home = KEY_HOME;
  codes.end = KEY_END;
  codes.pageUp = KEY_PPAGE;
  codes.pageDown = KEY_NPAGE;
  codes.insert = KEY_IC;
  codes.del = KEY_DC;
  codes.backspace = KEY_BACKSPACE;
  codes.enter = KEY_ENTER;
  codes.resize = KEY_RESIZE;
  codes.a1 = KEY_A1;
  codes.a3 = KEY_A3;
  codes.c1 = KEY_C1;
  codes.c3 = KEY_C3;
  return codes;
}

bool TerminalLargeEnough() { return COLS >= Screen::kCols && LINES >= Screen::kRows; }

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(std::vector<Key> replay, ColourSupport colours)
      : replay_(replay.begin(), replay.end()), colours_(colours), codes_(CursesKeyCodes()) {}
  ~TerminalFrontEnd() override { RestoreTerminal(); }

  Key WaitForKey(const Screen& screen) override;
  void DiscardTypeAhead() override { typeAhead_.clear(); }
  bool EscPending(const Screen& screen) override;
  void PlayTones(ToneKind kind, const std::vector<Tone>& tones) override;

 private:
  bool ReadInput(bool wait, TerminalInput* input);
  std::optional<Key> NextTypedKey();
  bool PollForEsc();
  void Show(const Screen& screen);
  void DrawCells(const Screen& screen);
  void DrawCell(int row, int col, const Cell& cell);
  void PlaceCursor(const Screen& screen);
  short PairFor(const TerminalStyle& style);
  void ShowEnlargeMessage();
  void ForgetShownScreen();

  std::deque<Key> replay_;
  std::deque<Key> typeAhead_;
  ColourSupport colours_;
  TerminalKeyCodes codes_;
  std::array<Cell, Screen::kRows * Screen::kCols> shown_{};
  bool shownValid_ = false;
  std::uint64_t shownVersion_ = 0;
  bool messageShown_ = false;
  int cursorMode_ = -1;
  std::array<short, kTerminalColourCombinations + 1> pairs_{};
  int nextPair_ = 1;
  std::int64_t nextFrame_ = 0;
  std::int64_t nextPoll_ = 0;
};

Key TerminalFrontEnd::WaitForKey(const Screen& screen) {
  for (;;) {
    Show(screen);
    if (TerminalLargeEnough()) {
      if (!replay_.empty()) {
        const Key key = replay_.front();
        replay_.pop_front();
        return key;
      }
      if (!typeAhead_.empty()) {
        const Key key = typeAhead_.front();
        typeAhead_.pop_front();
        return key;
      }
    }
    // Keys typed while the screen cannot be seen are dropped, but for the one that quits.
    const std::optional<Key> key = NextTypedKey();
    if (!key) continue;
    if (TerminalLargeEnough()) return *key;
    if (IsQuitKey(*key)) Interrupt();
  }
}

// Blocks for one input, which may be a resize or no key.
std::optional<Key> TerminalFrontEnd::NextTypedKey() {
  TerminalInput input;
  for (int failures = 0; !ReadInput(true, &input);) {
    // The program cannot go on without its keyboard; unwinding restores what can be restored.
    if (++failures >= kReadFailureLimit) throw ProgramExit{1};
  }
  if (input.kind != TerminalInputKind::kKey) return std::nullopt;
  return input.key;
}

bool TerminalFrontEnd::EscPending(const Screen& screen) {
  if (!replay_.empty() && replay_.front().IsEsc()) {
    replay_.pop_front();
    return true;
  }
  const std::int64_t now = CoarseNanoseconds();
  if (now >= nextFrame_ && screen.Version() != shownVersion_) {
    nextFrame_ = now + kFrameNanoseconds;
    Show(screen);
  }
  if (now < nextPoll_) return false;
  nextPoll_ = now + kPollNanoseconds;
  return PollForEsc();
}

// Reads what was typed without waiting; Esc ends the reading, other keys are kept.
bool TerminalFrontEnd::PollForEsc() {
  TerminalInput input;
  while (ReadInput(false, &input)) {
    if (input.kind != TerminalInputKind::kKey) continue;
    if (!TerminalLargeEnough() && IsQuitKey(input.key)) Interrupt();
    if (input.key.IsEsc()) return true;
    if (typeAhead_.size() < kTypeAheadLimit) typeAhead_.push_back(input.key);
  }
  return false;
}

void TerminalFrontEnd::PlayTones(ToneKind kind, const std::vector<Tone>& tones) {
  if (kind != ToneKind::kBeep && tones.empty()) return;
  beep();
}

bool TerminalFrontEnd::ReadInput(bool wait, TerminalInput* input) {
  wtimeout(stdscr, wait ? -1 : 0);
  wint_t value = 0;
  const int result = wget_wch(stdscr, &value);
  if (result == ERR) return false;
  *input = DecodeTerminalKey(result == KEY_CODE_YES, static_cast<std::uint32_t>(value), codes_);
  if (input->kind == TerminalInputKind::kInterrupt) Interrupt();
  if (input->kind == TerminalInputKind::kResize) ForgetShownScreen();
  return true;
}

// After a resize the terminal's contents are unknown: everything is drawn again.
void TerminalFrontEnd::ForgetShownScreen() {
  shownValid_ = false;
  messageShown_ = false;
  clearok(curscr, TRUE);
}

void TerminalFrontEnd::Show(const Screen& screen) {
  if (!TerminalLargeEnough()) {
    ShowEnlargeMessage();
    return;
  }
  if (messageShown_) {
    messageShown_ = false;
    werase(stdscr);
    shownValid_ = false;
  }
  if (!shownValid_ || screen.Version() != shownVersion_) DrawCells(screen);
  PlaceCursor(screen);
  wrefresh(stdscr);
}

void TerminalFrontEnd::DrawCells(const Screen& screen) {
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int col = 0; col < Screen::kCols; ++col) {
      const Cell& cell = screen.At(row + 1, col + 1);
      Cell& shown = shown_[row * Screen::kCols + col];
      if (shownValid_ && shown == cell) continue;
      shown = cell;
      DrawCell(row, col, cell);
    }
  }
  shownValid_ = true;
  shownVersion_ = screen.Version();
}

void TerminalFrontEnd::DrawCell(int row, int col, const Cell& cell) {
  const TerminalStyle style = MapTextModeColour(cell.fore, cell.back, colours_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  // Every byte, control codes included, is drawn as its glyph, never sent as it is.
  const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t drawn{};
  setcchar(&drawn, glyph, attributes, PairFor(style), nullptr);
  mvwadd_wch(stdscr, row, col, &drawn);
}

// Pairs are made as combinations first appear. A terminal with fewer pairs than the screen shows
// combinations draws the rest in its default colours.
short TerminalFrontEnd::PairFor(const TerminalStyle& style) {
  if (style.combination == 0) return 0;
  short& pair = pairs_[style.combination];
  if (pair == 0 && nextPair_ < COLOR_PAIRS && nextPair_ <= kTerminalColourCombinations &&
      init_pair(static_cast<short>(nextPair_), static_cast<short>(style.fore),
                static_cast<short>(style.back)) != ERR) {
    pair = static_cast<short>(nextPair_++);
  }
  return pair;
}

// Shape: a cursor starting in the upper half of the cell is a block, else an underline.
void TerminalFrontEnd::PlaceCursor(const Screen& screen) {
  int mode = 0;
  if (screen.CursorVisible()) {
    mode = screen.CursorStart() < 4 ? 2 : 1;
    wmove(stdscr, std::clamp(screen.Row(), 1, Screen::kRows) - 1,
          std::clamp(screen.Col(), 1, Screen::kCols) - 1);
  }
  if (mode == cursorMode_) return;
  cursorMode_ = mode;
  // Some terminals (tmux, screen) show a hidden cursor only through the normal visibility.
  curs_set(mode == 0 ? 0 : 1);
  if (mode == 0) return;
  constexpr int kSteadyBlock = 2;
  constexpr int kSteadyUnderline = 4;
  if (gCursorShape != nullptr) {
    SendCursorShape(mode == 2 ? kSteadyBlock : kSteadyUnderline);
    gShapeChanged = true;
  } else if (mode == 2) {
    curs_set(2);
  }
}

void TerminalFrontEnd::ShowEnlargeMessage() {
  if (messageShown_) return;
  messageShown_ = true;
  shownValid_ = false;
  werase(stdscr);
  const std::vector<std::string> message = EnlargeMessageLines(COLS, LINES);
  const int top = std::max(0, (LINES - static_cast<int>(message.size())) / 2);
  for (std::size_t i = 0; i < message.size(); ++i) {
    const int length = static_cast<int>(message[i].size());
    const int left = std::max(0, (COLS - length) / 2);
    mvwaddnstr(stdscr, top + static_cast<int>(i), left, message[i].c_str(), COLS - left);
  }
  cursorMode_ = 0;
  curs_set(0);
  wrefresh(stdscr);
}

// A terminal that cannot place the cursor would show a blank screen; it is refused before
// anything is sent to it.
void RefuseTerminalWithoutCursorAddressing() {
  const char* term = std::getenv("TERM");
  const std::string name = std::string("TERM=") + (term != nullptr ? term : "");
  constexpr const char* kWayOut = "; use another terminal or --headless";
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) Die(name + " is unknown" + kWayOut);
  const bool addressable = Capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) Die(name + " cannot place the cursor" + kWayOut);
}

// Sequences that common terminals send for the editing and function keys whatever their TERM
// says; a terminal run under another terminal's name (tmux as xterm, say) sends some of them.
// Only sequences the terminal description leaves free are added.
void AddCommonKeySequences() {
  static constexpr struct {
    const char* sequence;
    int code;
  } kSequences[] = {
      {"\033[1~", KEY_HOME},   {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
      {"\033[F", KEY_END},     {"\033OF", KEY_END},    {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
      {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},   {"\033OP", KEY_F(1)},
      {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
      {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
      {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)},
  };
  for (const auto& key : kSequences) {
    if (key_defined(key.sequence) == 0) define_key(key.sequence, key.code);
  }
}

void StartCurses() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    Die("standard input and output must be a terminal (or use --headless)");
  }
  ChooseCharacterLocale();
  gHaveSavedModes = tcgetattr(STDIN_FILENO, &gSavedModes) == 0;
  RefuseTerminalWithoutCursorAddressing();
  if (newterm(nullptr, stdout, stdin) == nullptr) Die("cannot use this terminal (see TERM)");
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  AddCommonKeySequences();
  set_escdelay(25);
}

}  // namespace

std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::vector<Key> replay) {
  StartCurses();
  const ColourSupport colours = ChooseColours();
  gColours = colours;
  PrepareResetSequence();
  gTerminalActive = 1;
  InstallSignalHandlers();
  static const bool restoreAtExit = std::atexit(RestoreTerminal) == 0;
  static_cast<void>(restoreAtExit);
  return std::make_unique<TerminalFrontEnd>(std::move(replay), colours);
}

namespace {

// The terminal's sequence that switches to a cell style, from plain.
std::string StyleSequence(const TerminalStyle& style) {
  std::string bytes = WithoutPadding(Capability("sgr0"));
  if (style.bold) bytes += WithoutPadding(Capability("bold"));
  if (style.reverse) bytes += WithoutPadding(Capability("rev"));
  if (style.combination != 0) {
    const char* fore = Capability("setaf");
    const char* back = Capability("setab");
    if (fore != nullptr) bytes += WithoutPadding(tiparm(fore, style.fore));
    if (back != nullptr) bytes += WithoutPadding(tiparm(back, style.back));
  }
  return bytes;
}

// Blanks on black show nothing; they are left out at the ends of rows and of the frame.
bool IsEmptyCell(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && (cell.back & 7) == 0;
}

int UsedColumns(const Screen& screen, int row) {
  int used = Screen::kCols;
  while (used > 0 && IsEmptyCell(screen.At(row, used))) --used;
  return used;
}

// The screen as lines for the terminal's normal screen, in its colours; blinking is left out,
// as it would go on in the shell's history.
std::string FrameText(const Screen& screen) {
  int rows = Screen::kRows;
  while (rows > 0 && UsedColumns(screen, rows) == 0) --rows;
  const std::string plain = WithoutPadding(Capability("sgr0"));
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::optional<TerminalStyle> current;
    for (int col = 1, used = UsedColumns(screen, row); col <= used; ++col) {
      const Cell& cell = screen.At(row, col);
      const TerminalStyle style = MapTextModeColour(cell.fore & 15, cell.back, gColours);
      if (current != style) text += StyleSequence(style);
      current = style;
      AppendUtf8(text, Cp437ToUnicode(cell.ch));
    }
    text += plain;
    text.push_back('\n');
  }
  return text;
}

}  // namespace

void LeaveTerminal(const Screen& lastFrame) {
  if (gTerminalActive == 0) return;
  // A frame wider than the terminal would wrap into a jumble.
  const bool fits = TerminalLargeEnough();
  const std::string text = fits ? FrameText(lastFrame) : std::string();
  RestoreTerminal();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void RestoreTerminal() {
  if (gTerminalActive == 0) return;
  gTerminalActive = 0;
  if (gShapeChanged) SendCursorShape(0);
  endwin();
}

}  // namespace qv
