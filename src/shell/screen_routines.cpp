/*
 * Provides the colours, boxes, tones, prompts and row drawing that the dialogs are built from. The
 * routines share the one screen and the shell state: SetPalette fills the colour numbers, the
 * drawing calls use whatever colour is in force, and several of them leave a changed colour or
 * cursor position behind. Messages go to row 25, which boxes leave free because their bottom edge
 * is held to row 24.
 */
#include "shell/screen_routines.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/text_case.h"

namespace qv {
namespace {

struct PaletteChoice {
  int textFore, textBack, warnFore, warnBack, colorMode;
};

constexpr PaletteChoice kPaletteChoices[] = {
    {7, 0, 0, 7, 0},  {15, 0, 0, 7, 0}, {0, 7, 15, 0, 0},
    {7, 1, 11, 5, 1}, {0, 7, 14, 0, 1}, {14, 0, 0, 7, 1},
};

// The sign of step selects the direction, and step must not be 0. A rising run from 600 by 75
// gives six tones and ends at 975, as 1050 exceeds 1000. The falling run includes 600 and has
// nine. The second value of a tone is its frequency over divisor, 1200 / 5000 = 0.24 for the first
// falling one.
void PlayToneRun(ToneKind kind, int from, int to, int step, double divisor) {
  if (Shell().soundOn != 1) return;
  std::vector<Tone> tones;
  for (int f = from; step > 0 ? f <= to : f >= to; f += step) tones.push_back({f, f / divisor});
  PlayTones(kind, tones);
}

}  // namespace

void SetPalette(int choice) {
  ShellState& s = Shell();
  // The named colours follow the colorMode found on entry. A choice may change colorMode further
  // down, and that reaches cRed and the others at the next call. A choice outside 1 to 6 leaves
  // the text and warning colours and the mode as they are.
  const bool mono = s.colorMode == 0;
  s.cWhite = 7;
  s.cBlack = 0;
  s.cBlue = mono ? 0 : 1;
  s.cGreen = mono ? 0 : 2;
  s.cCyan = mono ? 0 : 3;
  s.cRed = mono ? 7 : 4;
  s.cMagenta = mono ? 7 : 5;
  s.cBrown = mono ? 7 : 6;
  s.cBright = 8;
  s.cBrightWhite = s.cBright + s.cWhite;
  s.cBlink = 16;
  if (choice >= 1 && choice <= 6) {
    const PaletteChoice& p = kPaletteChoices[choice - 1];
    s.textFore = p.textFore;
    s.textBack = p.textBack;
    s.warnFore = p.warnFore;
    s.warnBack = p.warnBack;
    s.colorMode = p.colorMode;
  }
}

BoxSize NormalizeBox(int top, int bottom, int width) {
  if (width > 80) width = 80;
  // Width is made even so that the box can sit evenly around the middle. This comes before the
  // minimum: 1 becomes 0 and then 2, and 7 becomes 6.
  if (width % 2 == 1) width -= 1;
  if (width < 1) width = 2;
  // Swapped before the limits are applied, since those expect top to be the smaller; 30 and 24 end
  // as 23 and 24.
  if (bottom < top) std::swap(top, bottom);
  if (top < 1) top = 1;
  if (bottom < 2) bottom = 2;
  if (top > 23) top = 23;
  if (bottom > 24) bottom = 24;
  return {top, bottom, width};
}

BoxSize DrawCenteredBox(int top, int bottom, int width) {
  const BoxSize box = NormalizeBox(top, bottom, width);
  // Clamped to 40, not 39, so that the narrowest frame takes columns 40 and 41.
  const int left = std::clamp(41 - box.width / 2, 1, 40);
  const int right = std::clamp(box.width / 2 + 40, 41, 80);
  Screen& screen = TheScreen();
  const std::string vertical = "║"_cp;
  const std::string horizontal = "═"_cp;
  for (int row = box.top; row <= box.bottom; ++row) {
    screen.PrintAt(row, left, vertical);
    screen.PrintAt(row, right, vertical);
  }
  for (int col = left; col <= right; ++col) {
    screen.PrintAt(box.top, col, horizontal);
    screen.PrintAt(box.bottom, col, horizontal);
  }
  // Corners come last because the horizontal lines run through them. The cursor is then left at
  // the first place inside the frame.
  screen.PrintAt(box.top, left, "╔"_cp);
  screen.PrintAt(box.top, right, "╗"_cp);
  screen.PrintAt(box.bottom, left, "╚"_cp);
  screen.PrintAt(box.bottom, right, "╝"_cp);
  screen.Locate(box.top + 1, left + 1);
  return box;
}

void WaitKey() {
  // Keys typed ahead are discarded, otherwise one of them would dismiss the message before it was
  // read.
  FlushKeys();
  ReadKey();
}

// The marks "*" and ":" are replaced in the caller's string by their texts and wait for a key,
// after which row 25 is blanked. Other text is shown without waiting and stays there.
void PressAnyKey(std::string& message) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.warnFore, s.warnBack);
  Blanks(25, 1, 80);
  screen.Locate(25, 1);
  bool await = false;
  if (message == "*") {
    message = "PRESS any KEY ";
    await = true;
  } else if (message == ":") {
    HideCursor();
    message = "Process CANCELLED *** Push Key ";
    await = true;
  }
  const std::string shown = message.substr(0, 80);
  // Centres the text: 14 characters start at column 34. The cut to 80 keeps the column at 1 or
  // more.
  screen.PrintAt(25, (82 - static_cast<int>(shown.size())) / 2, shown);
  Color(s.textFore, s.textBack);
  if (await) {
    WaitKey();
    Blanks(25, 1, 80);
  }
}

void PressAnyKey(std::string_view message) {
  // Serves literals and views, which cannot bind to the reference version. The named copy selects
  // that version, and its replaced text is dropped.
  std::string copy(message);
  PressAnyKey(copy);
}

int AskYesNo(int mode) {
  Screen& screen = TheScreen();
  screen.PrintAt(screen.Row(), 65, "(Yes/No) ? ");
  const Key key = ReadKey();
  const char c = key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
  int answer = 0;
  char taken = 'N';
  if (mode == 2 && c == 'Q') {
    answer = 2;
    taken = 'Q';
  } else if (mode == 2 || mode == 1) {
    answer = c == 'N' ? 0 : 1;
    taken = c == 'N' ? 'N' : 'Y';
  } else {
    answer = c == 'Y' ? 1 : 0;
    taken = c == 'Y' ? 'Y' : 'N';
  }
  screen.PrintLine(std::string(1, taken));
  return answer;
}

int AskAt(int col, std::string_view question, int mode) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.Print(question);
  return AskYesNo(mode);
}

std::string ReadDigits(std::string_view prompt) {
  Screen& screen = TheScreen();
  screen.Print(prompt);
  const std::string typed = ReadEditedLine(false);
  // Cuts at the first point or comma and then keeps the digits: 12.7 gives 12, 1a2 gives 12 and -5
  // gives 5. With nothing left, a 0 is both returned and shown.
  const std::string_view head = std::string_view(typed).substr(0, typed.find_first_of(".,"));
  std::string digits;
  for (const char c : head) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.empty()) {
    digits = "0";
    screen.Print("0");
  }
  screen.NewLine();
  return digits;
}

int ReadNumber(std::string_view prompt) { return ToInt16(ReadDigits(prompt)); }

void RisingTone() { PlayToneRun(ToneKind::kRising, 600, 1000, 75, 7000.0); }
void FallingTone() { PlayToneRun(ToneKind::kFalling, 1200, 600, -75, 5000.0); }

void ToggleSound() {
  ShellState& s = Shell();
  if (s.colorMode == 0) {
    Color(s.cBlack, s.cWhite);
  } else {
    Color(s.cBright + s.cCyan, s.cRed);
  }
  auto padded = [](std::string text) {
    // Padding to 68 covers what an earlier, longer message left on the row.
    text.resize(68, ' ');
    return text;
  };
  Screen& screen = TheScreen();
  if (s.soundOn == 1) {
    screen.Locate(15, 5);
    screen.PrintLine(padded("TON wurde ausgeschaltet !"));
    s.soundOn = 0;
  } else {
    screen.Locate(15, 5);
    screen.PrintLine(padded("TON wurde wieder eingeschaltet !"));
    // Switched on before the tones, which stay silent while soundOn is not 1.
    s.soundOn = 1;
    RisingTone();
    RisingTone();
    FallingTone();
  }
  HideCursor();
  Blanks(22, 5, 68);
  PressAnyKey("*");
}

void Color(int fore, int back) { TheScreen().SetColor(fore, back); }

void PrintAt(int row, int col, std::string_view bytes) { TheScreen().PrintAt(row, col, bytes); }

void Blanks(int row, int col, int count) {
  // A negative count is taken as 0; converted directly to a size it would become enormous.
  TheScreen().PrintAt(row, col, std::string(static_cast<std::size_t>(std::max(count, 0)), ' '));
}

int CenteredColumn(std::size_t length, int atLeast) {
  // Text of 40 bytes starts at column 20. Text of 100 would give -10, and atLeast takes over.
  return std::max(atLeast, 40 - static_cast<int>(length) / 2);
}

void PrintCentered(int row, std::string_view text) {
  PrintAt(row, CenteredColumn(text.size()), text);
}

void PrintLineAt(int col, std::string_view text) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.PrintLine(text);
}

void FillRows(int first, int last, char byte, int col, int count) {
  // Unlike in Blanks, count is not limited here and must be 0 or more.
  const std::string fill(static_cast<std::size_t>(count), byte);
  for (int row = first; row <= last; ++row) TheScreen().PrintAt(row, col, fill);
}

void DrawFrameDivider(int row) {
  PrintAt(row, 1, std::string(80, Glyph("═")));
  // The joints overwrite both ends of the line, so they have to follow it.
  PrintAt(row, 1, "╠"_cp);
  PrintAt(row, 80, "╣"_cp);
}

void DrawControlHead(int titleCol, std::string_view title) {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.cBright + s.cCyan, s.cBlack);
  FillRows(1, 5, Glyph("░"));
  Color(s.cBright + s.cRed, s.cBlack);
  DrawCenteredBox(1, 5, 80);
  Color(s.cBright + s.cBrown, s.cBlack);
  PrintAt(3, titleCol, title);
  // Leaves the text colours in force for the lines the caller prints below the head.
  Color(s.textFore, s.textBack);
  TheScreen().ShowCursor(true);
}

void HideCursor() { TheScreen().ShowCursor(false); }

void BlockCursor() {
  Screen& screen = TheScreen();
  screen.SetCursorShape(0, 7);
  screen.ShowCursor(true);
}

}  // namespace qv
