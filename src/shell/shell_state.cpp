/*
 * Keeps one ShellState, reset in place so references stay valid.
 */
#include "shell/shell_state.h"

namespace qv {

ShellState& Shell() {
  static ShellState state;
  return state;
}

void ResetShell() { Shell() = ShellState{}; }

}  // namespace qv
