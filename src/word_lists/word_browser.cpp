/*
 * Moves a window of list lines in answer to a scan code and returns the banner and tone that go
 * with the move. MoveBrowseWindow picks one helper by the code, and the helper changes the
 * caller's window in place, with n as the last line and 1 as the first. Paging and End can leave
 * top below 1 on a short list; ClampBrowseWindow corrects that in a separate call.
 */
#include "word_lists/word_browser.h"

#include "platform/keys.h"

namespace qv {
namespace {

constexpr std::string_view kEndOfList =
    " ********************************* END of LIST ******************************** ";
constexpr std::string_view kTopOfListPage =
    " *******************************   TOP of LIST  ******************************* ";
constexpr std::string_view kTopOfListHome =
    " ********************************  Top of List  ******************************* ";
constexpr std::string_view kEndOfListEnd =
    " ********************************  End of List  ******************************* ";
constexpr std::string_view kTopOfListUp =
    " ********************************   TOP of LIST   ***************************** ";

BrowseStep PageDown(BrowseWindow& w, std::int64_t n) {
  w.top += kBrowsePage;
  w.bottom += kBrowsePage;
  // Landing exactly on n already counts as the end and returns the banner.
  if (w.bottom < n) return {};
  w.bottom = n;
  w.top = n - kBrowsePage;
  return {kEndOfList, BrowseTone::kRising};
}

BrowseStep PageUp(BrowseWindow& w, std::int64_t n) {
  w.top -= kBrowsePage;
  w.bottom -= kBrowsePage;
  BrowseStep step;
  if (w.top <= 1) {
    w.top = 1;
    w.bottom = kBrowseRows;
    step = {kTopOfListPage, BrowseTone::kRising};
  }
  // Coming after the top check, this replaces top = 1 on a list shorter than kBrowseRows, yet the
  // top banner stays in step.
  if (w.bottom > n) {
    w.bottom = n;
    w.top = n - kBrowsePage;
  }
  return step;
}

BrowseStep Home(BrowseWindow& w, std::int64_t n) {
  w.top = 1;
  w.bottom = kBrowseRows;
  if (w.bottom > n) w.bottom = n;
  return {kTopOfListHome, BrowseTone::kFalling};
}

BrowseStep End(BrowseWindow& w, std::int64_t n) {
  w.top = n - kBrowsePage;
  w.bottom = n;
  return {kEndOfListEnd, BrowseTone::kFalling};
}

BrowseStep Up(BrowseWindow& w) {
  if (w.top > 1) {
    --w.top;
    --w.bottom;
  }
  // Tested after the move, so going from 2 to 1 already shows the banner, and further presses
  // repeat it.
  return w.top == 1 ? BrowseStep{kTopOfListUp, BrowseTone::kNone} : BrowseStep{};
}

BrowseStep Down(BrowseWindow& w, std::int64_t n) {
  if (w.bottom + 1 <= n) {
    ++w.top;
    ++w.bottom;
  }
  return w.bottom == n ? BrowseStep{kEndOfList, BrowseTone::kNone} : BrowseStep{};
}

}  // namespace

BrowseStep MoveBrowseWindow(BrowseWindow& window, std::int64_t n, std::uint8_t scanCode) {
  switch (scanCode) {
    case kScanPageDown:
      return PageDown(window, n);
    case kScanPageUp:
      return PageUp(window, n);
    case kScanHome:
      return Home(window, n);
    case kScanEnd:
      return End(window, n);
    case kScanUp:
      return Up(window);
    case kScanDown:
      return Down(window, n);
    default:
      return {{}, BrowseTone::kFalling};
  }
}

// Bounds are only pulled inward, without restoring the window's height: with n = 0, 1 to 5 becomes
// 1 to 0.
void ClampBrowseWindow(BrowseWindow& window, std::int64_t n) {
  if (window.top < 1) window.top = 1;
  if (window.bottom > n) window.bottom = n;
}

}  // namespace qv
