// The window logic of the counted word-list browser: which records of "QUA-VEL.TMP" the 18 list
// rows show, and how each extended key moves them, with its message and tone. Pure; the screen
// lives in the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kBrowseRows = 18;
inline constexpr int kBrowsePage = 17;

// The first and the last record shown, numbered from 1.
struct BrowseWindow {
  std::int64_t top = 1;
  std::int64_t bottom = kBrowseRows;
};

enum class BrowseTone { kNone, kRising, kFalling };

// What a key did: the message for row 23 (empty for none) and the tone.
struct BrowseStep {
  std::string_view message;
  BrowseTone tone = BrowseTone::kNone;
};

// Applies one extended key (a scan code) to the window of n records.
BrowseStep MoveBrowseWindow(BrowseWindow& window, std::int64_t n, std::uint8_t scanCode);

// The window as it is shown: top at least 1, bottom at most n.
void ClampBrowseWindow(BrowseWindow& window, std::int64_t n);

// What the header screen of the browser says about the word list.
struct BrowseOptions {
  int keepCase = 0;       // 0 folded, 1 kept
  std::string selection;  // empty when there was none
  std::string minLength;  // the minimal-length digit
};

// Shows the records of the counting file: a header screen, then the list.
void BrowseWordCounts(const BrowseOptions& options);

}  // namespace qv
