// Menus as tables: a key, the operation it calls (nullptr: the operation has not landed, or the
// menu handles the key itself) and the row and text of its line on the menu screen.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "shell/screen_routines.h"

namespace qv {

using Operation = void (*)();

struct MenuEntry {
  char key;
  Operation action;
  int row;
  std::string_view label;  // UTF-8; empty: the menu prints this line itself
};

// The action for key in a table, or nullptr.
template <typename Table>
Operation ActionFor(const Table& table, char key) {
  for (const MenuEntry& entry : table) {
    if (entry.key == key) return entry.action;
  }
  return nullptr;
}

// Prints the labels of the entries with keys from first to last at column col, in the current
// colours.
template <typename Table>
void PrintLabels(const Table& table, char first, char last, int col) {
  for (const MenuEntry& entry : table) {
    if (entry.key >= first && entry.key <= last && !entry.label.empty()) {
      PrintAt(entry.row, col, Cp(entry.label));
    }
  }
}

// Prints every entry's key at column col of its row, in the current colours.
template <typename Table>
void PrintKeys(const Table& table, int col) {
  for (const MenuEntry& entry : table) PrintAt(entry.row, col, std::string_view(&entry.key, 1));
}

// Draws a menu's title at row 3 from column 11 in fore on back, framed from column 10 by bars of
// width half blocks at rows 2 and 4 and a full block at each end.
void DrawMenuTitle(int width, std::string_view title, int fore, int back);

// Ends a menu screen: every entry's key at column col of its row, the block cursor at row 22 of
// that column.
template <typename Table>
void FinishMenuScreen(const Table& table, int col) {
  PrintKeys(table, col);
  PrintAt(22, col, " ");
  TheScreen().Locate(22, col);
  BlockCursor();
}

// Waits for a key from "1" to "9" without echo; every other key plays FallingTone `tones` times.
char ReadMenuChoice(int tones);

}  // namespace qv
