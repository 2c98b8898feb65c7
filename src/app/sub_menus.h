// The two sub-menus: Menu II (code, text, line and file manipulations) and the Utilities menu
// (compression, sorting, data-bank and code tools, palette and sound). Each can call the other;
// a menu entered from the other returns as soon as the inner one returns.
#pragma once

namespace qv {

void MenuII();
void UtilitiesMenu();

}  // namespace qv
