#include "code_tools/choose_palette.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/text_case.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kPalettes = 6;

// The palette and colour state as it was on entry: the samples set every palette in turn, and
// leaving with Esc must not keep the last sample's.
struct PaletteState {
  ShellState saved = Shell();
  void Restore() const {
    ShellState& s = Shell();
    s.textFore = saved.textFore;
    s.textBack = saved.textBack;
    s.warnFore = saved.warnFore;
    s.warnBack = saved.warnBack;
    s.colorMode = saved.colorMode;
    SetPalette(0);
  }
};

void DrawSamples() {
  ShellState& s = Shell();
  Color(15, 0);
  TheScreen().Clear();
  PrintAt(3, 29, "CHOICE of COLOUR PALETTE ");
  DrawCenteredBox(2, 4, 30);
  PrintAt(7, 20, "SAMPLES");
  PrintAt(7, 55, "CHOICE");
  for (int k = 1; k <= kPalettes; ++k) {
    const int row = 7 + 2 * k;
    SetPalette(k);
    Color(s.textFore, s.textBack);
    PrintAt(row, 10, " Normal Text ");
    Color(s.warnFore, s.warnBack);
    PrintAt(row, 25, " WARNINGS ");
    Color(15, 0);
    PrintAt(row, 55, ListForm(k));
  }
}

// The palette number of one key: anything outside "1" to "6" counts as "1", which is echoed.
int ReadPaletteKey() {
  PrintAt(21, 35, "Choice");
  TheScreen().Locate(21, 46);
  const Key key = ReadKey();
  const char c = key.extended || key.code < '1' || key.code > '0' + kPalettes
                     ? '1'
                     : static_cast<char>(key.code);
  TheScreen().Print(std::string(1, c));
  return c - '0';
}

// "CHOICE O.K." in the new palette; false for N.
bool ConfirmChoice() {
  const ShellState& s = Shell();
  Color(s.warnFore, s.warnBack);
  PrintAt(23, 43, " (Yes/No) ? ");
  Color(s.textFore, s.textBack);
  PrintAt(23, 30, "CHOICE O.K.");
  TheScreen().Locate(23, 56);
  const Key key = ReadKey();
  const char answer = key.extended ? 'Y' : UpperChar(static_cast<char>(key.code));
  if (!key.extended) TheScreen().Print(std::string(1, answer));
  return answer != 'N';
}

int ChooseNumber() {
  for (;;) {
    DrawSamples();
    const int choice = ReadPaletteKey();
    SetPalette(choice);
    if (ConfirmChoice()) return choice;
  }
}

void ShowOutputMode(int choice) {
  ShellState& s = Shell();
  HideCursor();
  Blanks(23, 6, 70);
  Color(s.warnFore, s.warnBack);
  // The colour table follows colorMode only from this call on.
  SetPalette(choice);
  if (s.colorMode == 1) {
    PrintAt(23, 29, " SCREEN output in COLOUR ");
  } else {
    PrintAt(23, 26, " MONOCHROME BLACK/WHITE only ");
  }
}

}  // namespace

void ChoosePalette() {
  const PaletteState entry;
  int choice = 0;
  try {
    choice = ChooseNumber();
  } catch (const EscTrap&) {
    entry.Restore();
    throw;
  }
  ShowOutputMode(choice);
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  RisingTone();
  PressAnyKey("*");
  TheScreen().Clear();
}

}  // namespace qv
