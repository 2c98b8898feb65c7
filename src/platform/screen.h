// The virtual 80 x 25 text screen: cells of a code-page byte with a foreground 0-31 (16 = blink)
// and a background 0-7, a cursor, a text viewport and printing with the wrap and scroll of a text
// screen. Plain memory; a front end shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fore = 7;
  std::uint8_t back = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Rows and columns from 1. Clears a pending wrap.
  void Locate(int row, int col);
  int Row() const { return row_; }
  int Col() const { return col_; }

  void SetColor(int fore, int back);
  void SetFore(int fore);
  void SetBack(int back);
  int Fore() const { return fore_; }
  int Back() const { return back_; }

  // Prints bytes at the cursor. A byte printed in column 80 leaves a wrap pending; the next byte
  // first moves to column 1 of the next row, scrolling the viewport when needed.
  void Print(std::string_view bytes);
  // Ends the line: column 1 of the next row (scrolling at the viewport's last row).
  void NewLine();
  void PrintLine(std::string_view bytes) {
    Print(bytes);
    NewLine();
  }
  // Prints at (row, col).
  void PrintAt(int row, int col, std::string_view bytes) {
    Locate(row, col);
    Print(bytes);
  }
  // Writes a byte into the cell at (row, col) in the current colours, as a write to video memory
  // would: the cursor stays. Inline, as status rows change a digit for every line processed.
  void WriteCell(int row, int col, std::uint8_t ch) {
    cells_[row - 1][col - 1] =
        Cell{ch, static_cast<std::uint8_t>(fore_), static_cast<std::uint8_t>(back_)};
    ++version_;
  }

  // Fills the viewport rows with blanks in the current background; cursor to its first row.
  void Clear();
  void SetViewport(int top, int bottom);

  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorShape(int start, int stop) {
    cursorStart_ = start;
    cursorStop_ = stop;
  }
  int CursorStart() const { return cursorStart_; }
  int CursorStop() const { return cursorStop_; }

  const Cell& At(int row, int col) const { return cells_[row - 1][col - 1]; }
  // The bytes of a row (80 characters).
  std::string RowBytes(int row) const;
  // The screen as 25 lines of 80 characters in UTF-8.
  std::string DumpUtf8() const;
  // The same with each cell's colours as ANSI colour codes (text-mode colours 0-15 on 0-7, blink),
  // for showing or rendering the screen elsewhere.
  std::string DumpAnsi() const;

  // Takes over everything of another screen (a saved copy), counting it as a change.
  void Restore(const Screen& saved);

  // Counts every change, so a front end can tell when to redraw.
  std::uint64_t Version() const { return version_; }

 private:
  void Put(std::uint8_t ch);
  void ScrollUp();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 1;
  int col_ = 1;
  bool wrapPending_ = false;
  int fore_ = 7;
  int back_ = 0;
  int viewTop_ = 1;
  int viewBottom_ = kRows;
  bool cursorVisible_ = true;
  int cursorStart_ = 6;
  int cursorStop_ = 7;
  std::uint64_t version_ = 0;
};

}  // namespace qv
