/*
 * Sends rows of key presses to a browse window and checks where each press leaves it, with which
 * message and which tone. One helper keeps a single window for a whole table, so each row starts
 * where the row before it ended and rows cannot be reordered. The lists are shorter than, equal
 * to, one longer than and much longer than the 18 records of a page.
 */
#include "word_lists/word_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace qv {
namespace {

// Messages are compared whole, stars and blanks included. Page Up, Home and Up each have their own
// top line, so these constants cannot be swapped.
const std::string kEnd =
    " ********************************* END of LIST ******************************** ";
const std::string kTopPage =
    " *******************************   TOP of LIST  ******************************* ";
const std::string kTopHome =
    " ********************************  Top of List  ******************************* ";
const std::string kEndEnd =
    " ********************************  End of List  ******************************* ";
const std::string kTopUp =
    " ********************************   TOP of LIST   ***************************** ";

struct Step {
  std::uint8_t scan;
  std::int64_t top;  // as shown
  std::int64_t bottom;
  std::string message;
  BrowseTone tone;
};

// The first clamp gives the window its opening place for n records. The clamp after each move
// comes before the checks, so the rows hold clamped positions.
void ExpectSteps(const char* name, std::int64_t n, const std::vector<Step>& steps) {
  BrowseWindow window;
  ClampBrowseWindow(window, n);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::string(name) + ", key " + std::to_string(i + 1));
    const Step& s = steps[i];
    const BrowseStep step = MoveBrowseWindow(window, n, s.scan);
    ClampBrowseWindow(window, n);
    EXPECT_EQ(window.top, s.top);
    EXPECT_EQ(window.bottom, s.bottom);
    EXPECT_EQ(std::string(step.message), s.message);
    EXPECT_EQ(step.tone, s.tone);
  }
}

TEST(WordBrowser, MovesTheWindowOverAShortList) {
  ExpectSteps("5 records", 5,
              {
                  {kScanPageDown, 1, 5, kEnd, BrowseTone::kRising},
                  {kScanPageUp, 1, 5, kTopPage, BrowseTone::kRising},
                  {kScanEnd, 1, 5, kEndEnd, BrowseTone::kFalling},
                  {kScanHome, 1, 5, kTopHome, BrowseTone::kFalling},
                  {kScanDown, 1, 5, kEnd, BrowseTone::kNone},
                  {kScanUp, 1, 5, kTopUp, BrowseTone::kNone},
                  {kScanF1, 1, 5, "", BrowseTone::kFalling},
              });
}

// A page move shifts by 17 of 18 rows and keeps one record in view: 1-18, 18-35, 35-52. At the end
// the window stops at 83-100, since 100 - 17 = 83.
TEST(WordBrowser, MovesTheWindowOverALongList) {
  ExpectSteps("100 records", 100,
              {
                  {kScanPageDown, 18, 35, "", BrowseTone::kNone},
                  {kScanPageDown, 35, 52, "", BrowseTone::kNone},
                  {kScanPageUp, 18, 35, "", BrowseTone::kNone},
                  {kScanPageUp, 1, 18, kTopPage, BrowseTone::kRising},
                  {kScanDown, 2, 19, "", BrowseTone::kNone},
                  {kScanUp, 1, 18, kTopUp, BrowseTone::kNone},
                  {kScanUp, 1, 18, kTopUp, BrowseTone::kNone},
                  {kScanEnd, 83, 100, kEndEnd, BrowseTone::kFalling},
                  {kScanDown, 83, 100, kEnd, BrowseTone::kNone},
                  {kScanUp, 82, 99, "", BrowseTone::kNone},
                  {kScanPageDown, 83, 100, kEnd, BrowseTone::kRising},
                  {kScanHome, 1, 18, kTopHome, BrowseTone::kFalling},
              });
}

// With 18 records the window cannot move. With 19 it moves by one, and Down gives the end message
// on arriving at 2-19, not only on a further press.
TEST(WordBrowser, ExactlyOnePageAndOneMore) {
  ExpectSteps("18 records", 18,
              {
                  {kScanDown, 1, 18, kEnd, BrowseTone::kNone},
                  {kScanPageDown, 1, 18, kEnd, BrowseTone::kRising},
              });
  ExpectSteps("19 records", 19,
              {
                  {kScanDown, 2, 19, kEnd, BrowseTone::kNone},
                  {kScanPageUp, 1, 18, kTopPage, BrowseTone::kRising},
                  {kScanPageDown, 2, 19, kEnd, BrowseTone::kRising},
              });
}

}  // namespace
}  // namespace qv
