// The shared screen routines: colours, frames, key waits, prompts, numbers typed by the user and
// the two signal tones. All texts are code-page bytes (write literals with Cp() or ""_cp).
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/list_form.h"
#include "shell/shell_state.h"

namespace qv {

inline std::string operator""_cp(const char* utf8, std::size_t n) {
  return Cp(std::string_view(utf8, n));
}

// Recomputes the colour table from colorMode; choices 1 to 6 also set the text palette and
// colorMode (which the colour table follows only at the next call).
void SetPalette(int choice);

struct BoxSize {
  int top;
  int bottom;
  int width;
};
// The frame's rows and width as DrawCenteredBox normalises them.
BoxSize NormalizeBox(int top, int bottom, int width);
// Draws a double-line frame centred on the screen in the current colours; the cursor ends at
// (top + 1, left + 1). Returns the normalised values.
BoxSize DrawCenteredBox(int top, int bottom, int width);

// Discards keys typed ahead, then waits for one key and discards it.
void WaitKey();

// Shows message on row 25; "*" and ":" stand for "PRESS any KEY " and
// "Process CANCELLED *** Push Key " and wait for a key (the variable is replaced).
void PressAnyKey(std::string& message);
void PressAnyKey(std::string_view message);

// At column 65 of the current row "(Yes/No) ? ", one key, echoed as taken. Mode 0: default no;
// 1: default yes; 2: yes/no/quit. Returns 0 no, 1 yes, 2 quit.
int AskYesNo(int mode);
// The question at column col of the current row, then AskYesNo(mode) and its answer.
int AskAt(int col, std::string_view question, int mode);

// Prints prompt, reads an edited line and keeps its digits before the first "." or ","; never
// empty ("0"). Ends the line.
std::string ReadDigits(std::string_view prompt);
// ReadDigits converted to a 16-bit value (error 6 above 32767).
int ReadNumber(std::string_view prompt);

void RisingTone();
void FallingTone();
void ToggleSound();

// Small helpers shared by the screens.
void Color(int fore, int back);
void PrintAt(int row, int col, std::string_view bytes);
// blanks from (row, col) in the current colours.
void Blanks(int row, int col, int count);
// The column that centres a text of length characters on the screen, not left of atLeast.
int CenteredColumn(std::size_t length, int atLeast = 1);
// The text centred on row.
void PrintCentered(int row, std::string_view text);
// The text at column col of the current row, ending the line.
void PrintLineAt(int col, std::string_view text);
// Rows first..last filled with count copies of byte from column col.
void FillRows(int first, int last, char byte, int col = 1, int count = 80);
// A double line across the whole width of a full-screen frame, joined to its sides.
void DrawFrameDivider(int row);
// The head of the control screens: rows 1 to 5 shaded in a frame, title at (3, titleCol), then
// the text colours with the cursor visible.
void DrawControlHead(int titleCol, std::string_view title);
void HideCursor();
// The visible block cursor (scan lines 0 to 7).
void BlockCursor();

}  // namespace qv
