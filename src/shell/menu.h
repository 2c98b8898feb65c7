// Menus as tables: a key and the operation it calls (nullptr: the operation has not landed and
// the key only redraws the menu).
#pragma once

namespace qv {

using Operation = void (*)();

struct MenuEntry {
  char key;
  Operation action;
};

// The action for key in a table, or nullptr.
template <typename Table>
Operation ActionFor(const Table& table, char key) {
  for (const MenuEntry& entry : table) {
    if (entry.key == key) return entry.action;
  }
  return nullptr;
}

// Waits for a key from "1" to "9" without echo; every other key plays FallingTone `tones` times.
char ReadMenuChoice(int tones);

}  // namespace qv
