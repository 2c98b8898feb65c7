// The code-string dialog: a string of 0 to 99 bytes of any value, typed as decimal codes one by
// one, shown back in printable form and confirmed. Search strings, markers and delimiters of the
// byte-level tools are entered with it.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Works from the cursor's row downwards in the colours in force, and may clear the screen. A
// code above 255 makes the whole string be entered again; a count or code above 32767 raises
// error 6. Returns the confirmed string, possibly empty.
std::string AskCodeString();

// AskCodeString on a cleared screen, under a band of colour `band` on row 1 that holds `prompt`
// at column 10.
std::string AskCodeStringUnder(int band, std::string_view prompt);

// A number typed at column col of the cursor's row (ReadNumber: error 6 above 32767) and the row
// it was typed on, which is the row above the cursor after the line end, also when that line end
// scrolled the screen.
struct TypedNumber {
  int value;
  int row;
};
TypedNumber ReadNumberAt(int col);

}  // namespace qv
