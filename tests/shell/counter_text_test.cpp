#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// What a whole printing of the counter gives, on a copy of the screen as it was before.
Screen Expected(const Screen& before, int row, int col, const std::string& text) {
  Screen screen = before;
  screen.PrintAt(row, col, text);
  return screen;
}

void ExpectSameScreen(const Screen& a, const Screen& b) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    ASSERT_EQ(a.RowBytes(row), b.RowBytes(row)) << "row " << row;
  }
  // The counter's row and the next, where a long text wraps to, also in their colours.
  for (int row = 10; row <= 11; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      ASSERT_TRUE(a.At(row, col) == b.At(row, col)) << "colours at " << row << "," << col;
    }
  }
  EXPECT_EQ(a.Row(), b.Row());
  EXPECT_EQ(a.Col(), b.Col());
}

TEST(CounterText, DrawsWhatAWholePrintingWould) {
  struct Case {
    const char* name;
    int col;
    std::string lead;
  };
  const Case cases[] = {
      {"short text", 9, "FILE <IN.TXT>  :  LINE #"},
      {"text ending at column 80", 2, std::string(72, 'x')},
      {"text wrapping past column 80", 9, std::string(70, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen& screen = TheScreen();
    screen.SetViewport(1, 25);
    screen.SetColor(7, 0);
    screen.Clear();
    CounterText counter(c.lead, "  ");
    for (std::int64_t n = 1; n <= 1100; ++n) {
      // Whatever changed the screen, the cursor or the colours since the last count.
      if (n == 500) screen.PrintAt(10, c.col + 3, "disturbed");
      if (n == 600) screen.Locate(1, 1);
      if (n == 700) screen.SetColor(14, 1);
      if (n == 1099) screen.SetColor(7, 0);
      const Screen before = screen;
      counter.Show(10, c.col, n);
      ExpectSameScreen(screen,
                       Expected(before, 10, c.col, c.lead + " " + std::to_string(n) + "  "));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CounterText, BlanksTheRowBeforeAWholeDrawing) {
  Screen& screen = TheScreen();
  screen.SetColor(7, 0);
  screen.Clear();
  CounterText counter("LINE #", " ");
  counter.Show(19, 2, 8, true);
  counter.Show(19, 2, 9, true);
  screen.PrintAt(19, 20, " ;  Position 5 ");
  counter.Show(19, 2, 10, true);
  EXPECT_EQ(screen.RowBytes(19), " LINE # 10 " + std::string(69, ' '));
}

}  // namespace
}  // namespace qv
