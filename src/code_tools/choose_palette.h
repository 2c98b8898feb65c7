// The palette choice: a screen of the six palettes' samples; the chosen one is set with
// SetPalette and stays in force for the rest of the run.
#pragma once

namespace qv {

// Utilities choice 5.
void ChoosePalette();

}  // namespace qv
