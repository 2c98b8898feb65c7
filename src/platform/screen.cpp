/*
 * Keeps a text screen in memory as a grid of coloured cells, with a cursor, current colours and a
 * range of rows that scrolls. Printing fills cells at the cursor and wraps through NewLine, which
 * scrolls when the cursor is on the range's last row. Rows and columns count from 1 while the cell
 * array counts from 0. Cursor moves and printing raise version_; setting a colour does not, as it
 * changes no cell.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace qv {

Screen::Screen() = default;

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  wrapPending_ = false;
  ++version_;
}

void Screen::SetColor(int fore, int back) {
  SetFore(fore);
  SetBack(back);
}

// The foreground keeps five bits, of which DumpAnsi shows 16 as blinking; the background keeps
// three.
void Screen::SetFore(int fore) { fore_ = fore & 31; }
void Screen::SetBack(int back) { back_ = back & 7; }

// Rows outside the viewport stay as they are, and the freed row takes the current colours.
void Screen::ScrollUp() {
  for (int r = viewTop_; r < viewBottom_; ++r) cells_[r - 1] = cells_[r];
  for (auto& cell : cells_[viewBottom_ - 1])
    cell = Cell{' ', static_cast<std::uint8_t>(fore_), static_cast<std::uint8_t>(back_)};
}

void Screen::NewLine() {
  wrapPending_ = false;
  col_ = 1;
  // Only the viewport's last row scrolls; below the viewport the cursor moves down and then stays
  // on the screen's last row.
  if (row_ == viewBottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
  ++version_;
}

void Screen::Put(std::uint8_t ch) {
  if (wrapPending_) NewLine();
  cells_[row_ - 1][col_ - 1] =
      Cell{ch, static_cast<std::uint8_t>(fore_), static_cast<std::uint8_t>(back_)};
  // The wrap waits for the next byte, so filling the bottom row to its end does not scroll it
  // away.
  if (col_ == kCols) {
    wrapPending_ = true;
  } else {
    ++col_;
  }
}

void Screen::Print(std::string_view bytes) {
  // Text that fits the rest of the row needs no wrap test per byte.
  if (!wrapPending_ && !bytes.empty() &&
      bytes.size() <= static_cast<std::size_t>(kCols - col_ + 1)) {
    Cell* cell = &cells_[row_ - 1][col_ - 1];
    const Cell blank{' ', static_cast<std::uint8_t>(fore_), static_cast<std::uint8_t>(back_)};
    for (const char c : bytes) {
      *cell = blank;
      (cell++)->ch = static_cast<std::uint8_t>(c);
    }
    col_ += static_cast<int>(bytes.size());
    // Text that ends exactly at the row's end must leave the same state as Put: cursor on the last
    // column, wrap pending.
    if (col_ > kCols) {
      col_ = kCols;
      wrapPending_ = true;
    }
    ++version_;
    return;
  }
  for (const char c : bytes) Put(static_cast<std::uint8_t>(c));
  ++version_;
}

void Screen::Clear() {
  for (int r = viewTop_; r <= viewBottom_; ++r) {
    for (auto& cell : cells_[r - 1]) {
      cell = Cell{' ', static_cast<std::uint8_t>(fore_), static_cast<std::uint8_t>(back_)};
    }
  }
  Locate(viewTop_, 1);
}

void Screen::SetViewport(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (bottom < top) std::swap(top, bottom);
  viewTop_ = top;
  viewBottom_ = bottom;
  Locate(top, 1);
}

void Screen::Restore(const Screen& saved) {
  const std::uint64_t version = version_;
  *this = saved;
  // The version ends above both: 7 here and 3 in the saved screen give 8, so restoring never
  // brings back an earlier number.
  version_ = std::max(version, saved.version_) + 1;
}

std::string Screen::RowBytes(int row) const {
  std::string out;
  out.reserve(kCols);
  for (const Cell& cell : cells_[row - 1]) out.push_back(static_cast<char>(cell.ch));
  return out;
}

std::string Screen::DumpUtf8() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    out += Cp437ToUtf8(RowBytes(r));
    out.push_back('\n');
  }
  return out;
}

std::string Screen::DumpAnsi() const {
  // Text-mode colour numbers run blue, green, cyan, red; ANSI's run red, green, yellow, blue.
  constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    // No cell has colour -1, so each row starts with a colour code, needed because the row before
    // ended with a reset.
    int lastFore = -1;
    int lastBack = -1;
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = At(r, c);
      if (cell.fore != lastFore || cell.back != lastBack) {
        const int fore = cell.fore & 15;
        // Foreground 12 on background 1 gives 90 + 1 and 40 + 4, so "0;91;44m"; the leading 0 ends
        // any blinking set earlier.
        out += "\x1b[0;" + std::to_string((fore < 8 ? 30 : 90) + kAnsiOf[fore & 7]) + ";" +
               std::to_string(40 + kAnsiOf[cell.back & 7]) + (cell.fore & 16 ? ";5m" : "m");
        lastFore = cell.fore;
        lastBack = cell.back;
      }
      out += Cp437ToUtf8(std::string(1, static_cast<char>(cell.ch)));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace qv
