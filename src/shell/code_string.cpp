/*
 * Asks at the screen for a string of byte values, typed as a count and then one number per byte.
 * The count and each number are read by ReadNumberAt and shown again in cleaned form. An entry
 * then ends in one of three ways: an empty string returns at once, a code out of range starts over
 * after a key press, and other strings are shown for a yes or no.
 */
#include "shell/code_string.h"

#include <optional>
#include <string>

#include "platform/console.h"
#include "shell/screen_routines.h"
#include "shell/shell_state.h"

namespace qv {
namespace {

constexpr int kMostCodes = 99;
constexpr int kHighestCode = 255;
constexpr int kLastCol = 80;

// The value read at col, shown there in place of all that was typed.
void ShowValueAt(int row, int col, const std::string& shown) {
  // Clears through column 80, so no typed digits stay behind a shorter value: from column 71 that
  // is 10 columns.
  Blanks(row, col, kLastCol - col + 1);
  PrintAt(row, col, shown);
}

// The codes of one entry; nothing after an input error.
std::optional<std::string> ReadCodes() {
  Screen& screen = TheScreen();
  screen.NewLine();
  PrintAt(screen.Row(), 6, "How many consecutive ASCII CODE Signs");
  PrintAt(screen.Row(), 62, "(0-99) :");
  const TypedNumber count = ReadNumberAt(71);
  // Zero or a negative count skips the loop below and gives an empty string.
  const int n = count.value > kMostCodes ? kMostCodes : count.value;
  ShowValueAt(count.row, 71, ">" + ListForm(n) + "<");
  screen.NewLine();
  std::string codes;
  for (int k = 1; k <= n; ++k) {
    screen.NewLine();
    const int row = screen.Row() - 1;
    PrintAt(row, 20, ListForm(k) + ". CODE (0-255) :");
    PrintAt(row, 50, ">");
    const TypedNumber code = ReadNumberAt(51);
    ShowValueAt(code.row, 50, ">" + std::to_string(code.value) + "<");
    screen.NewLine();
    // Checked before the cast, since 256 would otherwise be stored as 0. One bad code drops the
    // whole entry.
    if (code.value < 0 || code.value > kHighestCode) return std::nullopt;
    codes.push_back(static_cast<char>(code.value));
  }
  return codes;
}

std::string Printable(const std::string& codes) {
  std::string shown = codes;
  for (char& c : shown) {
    // Without the unsigned cast, codes from 128 up would be negative where char is signed and turn
    // into dots.
    if (static_cast<unsigned char>(c) < 32) c = '.';
  }
  return shown;
}

}  // namespace

std::string AskCodeStringUnder(int band, std::string_view prompt) {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.cBrightWhite, band);
  Blanks(1, 1, 80);
  PrintAt(1, 10, prompt);
  Color(s.textFore, s.textBack);
  return AskCodeString();
}

TypedNumber ReadNumberAt(int col) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  const int value = ReadNumber("");
  return {value, screen.Row() - 1};
}

std::string AskCodeString() {
  Screen& screen = TheScreen();
  for (;;) {
    const std::optional<std::string> codes = ReadCodes();
    if (codes && codes->empty()) return {};
    screen.NewLine();
    if (!codes) {
      PrintAt(screen.Row(), 6, "REPEAT because of INPUT ERROR!");
      WaitKey();
      screen.Clear();
      continue;
    }
    PrintAt(screen.Row(), 6, "Printable CODE STRING >" + Printable(*codes) + "<");
    screen.NewLine();
    PrintAt(screen.Row(), 39, "INPUT alright");
    if (AskYesNo(1) == 1) return *codes;
    screen.Clear();
  }
}

}  // namespace qv
