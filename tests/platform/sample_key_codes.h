// The key codes of the wide-character ncurses build, for the decoder's test and fuzz target.
#pragma once

#include "platform/terminal_keys.h"

namespace qv {

inline TerminalKeyCodes SampleCodes() {
  TerminalKeyCodes codes;
  codes.f0 = 0410;
  codes.up = 0403;
  codes.down = 0402;
  codes.left = 0404;
  codes.right = 0405;
  codes.home = 0406;
  codes.end = 0550;
  codes.pageUp = 0523;
  codes.pageDown = 0522;
  codes.insert = 0513;
  codes.del = 0512;
  codes.backspace = 0407;
  codes.enter = 0527;
  codes.resize = 0632;
  codes.a1 = 0534;
  codes.a3 = 0535;
  codes.c1 = 0537;
  codes.c3 = 0540;
  return codes;
}

}  // namespace qv
