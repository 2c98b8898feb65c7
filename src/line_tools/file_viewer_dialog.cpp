/*
 * Shows a range of a text file on an 80-column, 25-row text screen and lets the user page, scroll,
 * search and lay a ruler over it. ViewFile indexes the file, settles the range and hands both to a
 * Viewer, whose loop draws the window, waits for a key and acts on it. Key handling mostly changes
 * the window position and the search state; the next redraw turns these into text. Rows 2 to 22
 * hold the file, row 23 the position messages, row 24 the search dialog and row 25 the key bar.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "line_tools/byte_scan.h"
#include "line_tools/file_viewer.h"
#include "line_tools/file_viewer_search.h"
#include "line_tools/reformat_copy.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// The window spans top_ to top_ + 20 inclusive, 21 lines, so paging by 20 keeps one line of the
// previous page in view.
constexpr int kPageStep = 20;
constexpr std::size_t kSearchLength = 12;

const std::string kKeyBar =
    " PGUP │ PGDOWN │ HOME │  END  │ UP/DOWN ║ <F1> QUIT ║ <F3> SEARCH ║ <F5> RULER ║"_cp;

void FrameColor() {
  const ShellState& s = Shell();
  if (s.cRed == 7) {
    Color(s.cBrightWhite, s.cBlack);
  } else {
    Color(s.cBright + s.cBrown, s.cRed);
  }
}

// Converts the character once and appends the result count times; a count of zero or less gives an
// empty string.
std::string Repeat(std::string_view utf8, int count) {
  const std::string one = Cp(utf8);
  std::string out;
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

// One run of the viewer: the window, the search state and the file's line index.
class Viewer {
 public:
  // options holds the range to show, lastLine resolved.
  Viewer(const std::string& name, const ViewOptions& options, LineIndex index)
      : name_(name),
        firstLine_(options.firstLine),
        lastLine_(options.lastLine),
        decoration_(options.decoration),
        index_(std::move(index)),
        top_(options.firstLine),
        bottom_(options.firstLine + kPageStep) {}

  // ClearKeyBar runs after the key is read but before it is handled, so a message HandleKey leaves
  // in row 23 or 24 survives the next Redraw and stays readable until another key is pressed.
  void Run() {
    DrawFrame();
    for (;;) {
      Redraw();
      const Key key = ReadKey();
      ClearKeyBar();
      if (!HandleKey(key)) break;
    }
    End();
  }

 private:
  void DrawFrame() {
    const ShellState& s = Shell();
    Color(s.cWhite, s.cBlack);
    TheScreen().Clear();
    FrameColor();
    HideCursor();
    const std::string rule = Repeat("═", 80);
    PrintAt(1, 1, rule);
    PrintAt(23, 1, rule);
    PrintCentered(1, " FILE <" + s.sourceName + "> ");
  }

  void Redraw() {
    const ShellState& s = Shell();
    Color(s.cBlack, s.cCyan);
    PrintAt(25, 1, kKeyBar);
    Color(s.cBlack, s.cWhite);
    for (int row = 2; row <= 22; ++row) Blanks(row, 1, 80);
    CloseAllFiles();
    // A fresh hit moves its line to the top row. Later redraws find showHit_ cleared and keep the
    // position the user scrolled to, although foundLine_ still remembers the hit.
    if (foundLine_ > 0 && showHit_) {
      top_ = foundLine_;
      bottom_ = top_ + kPageStep;
    }
    const auto source = OpenInput(name_, kStreamBufferSize);
    const std::vector<std::string> lines = ReadLinePrefixes(*source, index_, top_, kViewRows);
    for (std::size_t i = 0; i < lines.size(); ++i) DrawLine(2 + static_cast<int>(i), lines[i]);
    if (showHit_) DrawHit();
  }

  // The line is taken by value because PrepareViewLine changes it in place.
  void DrawLine(int row, std::string line) {
    const ShellState& s = Shell();
    if (decoration_ == CallMode::kNumberedListing ||
        decoration_ == CallMode::kNumberedBracedListing ||
        decoration_ == CallMode::kBracedListing) {
      DrawDecorated(row, line);
      return;
    }
    if (decoration_ == CallMode::kQuickListing) PrepareViewLine(line);
    Color(s.cBlack, s.cWhite);
    PrintAt(row, 1, line);
  }

  // Line numbers before the number mark on green, text in braces on magenta.
  void DrawDecorated(int row, const std::string& line) {
    const ShellState& s = Shell();
    const bool numbers = decoration_ != CallMode::kBracedListing;
    const bool braces = decoration_ != CallMode::kNumberedListing;
    std::size_t mark = std::string::npos;
    if (numbers) {
      // Only the first 10 characters are looked at, so a mark further into the text is not taken
      // for the end of a line number. With no mark found, the whole line is drawn as text.
      const std::size_t found = line.substr(0, 10).find(kNumberMark);
      mark = found;
    }
    TheScreen().Locate(row, 1);
    // The state starts anew for each line: a brace left open colours the rest of its own line
    // only.
    bool inBraces = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (mark != std::string::npos && i <= mark) {
        if (i < mark) {
          Color(s.cBrightWhite, s.cGreen);
        } else {
          Color(s.cBlack, s.cWhite);
          c = ' ';
        }
      } else if (braces && (c == '{' || (inBraces && c == '}'))) {
        Color(s.cBrightWhite, s.cMagenta);
        inBraces = c == '{';
        c = ' ';
      } else if (!inBraces) {
        Color(s.cBlack, s.cWhite);
      }
      TheScreen().Print(std::string_view(&c, 1));
    }
    Color(s.cBlack, s.cWhite);
  }

  // Redraw has just put the hit's line at the top, so row 2 is overwritten with the line as the
  // search returned it, then the match is painted over it.
  void DrawHit() {
    const ShellState& s = Shell();
    Color(s.cBlack, s.cWhite);
    PrintAt(2, 1, hitText_.substr(0, 80));
    // A hit beyond the screen's width stays off the screen.
    if (hitColumn_ <= 80) {
      Color(s.cBrightWhite, s.cBlue);
      // Columns count from 1: a match at column 75 has 81 - 75 = 6 cells left. The check above
      // also keeps this unsigned subtraction from wrapping around.
      PrintAt(2, static_cast<int>(hitColumn_), searchText_.substr(0, 81 - hitColumn_));
    }
    Color(s.cBlack, s.cWhite);
    showHit_ = false;
  }

  // Besides blanking row 25, this redraws the rule in row 23, which wipes out the last position
  // message.
  void ClearKeyBar() {
    const ShellState& s = Shell();
    TheScreen().SetBack(s.cBlack);
    Blanks(25, 1, 80);
    FrameColor();
    PrintAt(23, 1, Repeat("═", 80));
  }

  void PositionMessage(int col, std::string_view text, bool tone) {
    FrameColor();
    PrintAt(23, col, text);
    if (tone) RisingTone();
  }

  // false when the viewer ends.
  bool HandleKey(const Key& key) {
    if (!key.extended) {
      if (key.code == 'Q' || key.code == 'q' || key.code == 27) {
        FallingTone();
        return false;
      }
      return true;
    }
    switch (key.code) {
      case kScanF1:
        FallingTone();
        return false;
      case kScanF3:
        Search();
        break;
      case kScanF4:
        CancelSearch();
        break;
      case kScanF5:
        ShowRuler();
        break;
      default:
        Move(key.code);
        break;
    }
    return true;
  }

  void Move(std::uint8_t scan) {
    switch (scan) {
      case kScanPageDown:
        top_ += kPageStep;
        bottom_ += kPageStep;
        // With 100 lines, paging from 61-81 gives 81-101, which is pulled back to 80-100 so that
        // the last page stays full.
        if (lastLine_ <= bottom_) {
          bottom_ = lastLine_;
          top_ = lastLine_ - kPageStep;
          PositionMessage(34, " END of FILE ", true);
        }
        break;
      case kScanPageUp:
        top_ -= kPageStep;
        bottom_ -= kPageStep;
        if (top_ <= 1) {
          top_ = 1;
          bottom_ = 21;
          PositionMessage(33, " TOP of FILE ", true);
        }
        if (lastLine_ < bottom_) {
          bottom_ = lastLine_;
          top_ = lastLine_ - kPageStep;
        }
        break;
      case kScanHome:
        top_ = 1;
        bottom_ = std::min<std::int64_t>(21, lastLine_);
        PositionMessage(33, " Top of File ", true);
        break;
      case kScanEnd:
        top_ = lastLine_ - kPageStep;
        bottom_ = lastLine_;
        PositionMessage(35, " FILE END ", true);
        break;
      case kScanUp:
        if (top_ > 1) {
          --top_;
          --bottom_;
        }
        if (top_ == 1) PositionMessage(33, " Top of File ", false);
        break;
      case kScanDown:
        if (bottom_ + 1 <= lastLine_) {
          ++top_;
          ++bottom_;
        }
        if (bottom_ == lastLine_) PositionMessage(33, " END of FILE ", false);
        break;
      default:
        break;
    }
  }

  // Covers rows 3 to 6 until a key is pressed; the next Redraw restores the text beneath.
  void ShowRuler() {
    const ShellState& s = Shell();
    Color(s.cBlue, s.cWhite);
    PrintAt(3, 1, "┌"_cp + Repeat("┬", 78) + "┐"_cp);
    PrintAt(4, 1,
            "│        10        20        30        40        50        60        70        │"_cp);
    PrintAt(5, 1, Repeat("123456789│", 8));
    PrintAt(6, 1, "└"_cp + Repeat("┴", 78) + "┘"_cp);
    PressAnyKey("*");
  }

  void CancelSearch() {
    const ShellState& s = Shell();
    // Zero makes the next F3 ask for a new text instead of continuing.
    foundLine_ = 0;
    Color(s.cBrightWhite, s.cBlack);
    Blanks(24, 1, 80);
    PrintAt(24, 31, "SEARCH CANCELLED !");
    RisingTone();
    PressAnyKey("*");
    Blanks(24, 1, 80);
  }

  void AskSearchText() {
    const ShellState& s = Shell();
    FallingTone();
    Color(s.cBright + s.cBrown, s.cCyan);
    Blanks(24, 33, static_cast<int>(kSearchLength));
    TheScreen().SetBack(s.cBlack);
    PrintAt(24, 1, "SEARCH STRING (max. 12 Signs): ");
    Color(s.cBrightWhite, s.cBlue);
    TheScreen().Locate(24, 33);
    // The input is cut to the length of the field, whatever the editor returns.
    searchText_ = ReadEditedLine(false).substr(0, kSearchLength);
  }

  // A remembered hit makes this a continuation with the same text. An empty text is allowed:
  // SearchLines then returns the first line that is not empty.
  void Search() {
    const ShellState& s = Shell();
    const bool again = foundLine_ > 0;
    if (!again) AskSearchText();
    Color(s.cBrightWhite, s.cBlack);
    Blanks(24, 1, 80);
    PrintAt(24, 20, "Search >");
    TheScreen().SetBack(s.cCyan);
    TheScreen().Print(searchText_);
    TheScreen().SetBack(s.cBlack);
    TheScreen().Print("<          WAIT ..... ");
    CloseAllFiles();
    std::optional<SearchHit> hit;
    {
      const auto source = OpenInput(name_, kStreamBufferSize);
      const SearchRequest request{searchText_, again ? foundLine_ + 1 : firstLine_, lastLine_,
                                  decoration_ == CallMode::kQuickListing};
      hit = SearchLines(*source, index_, request);
    }
    CloseAllFiles();
    Blanks(24, 1, 80);
    Blanks(25, 1, 80);
    if (hit) {
      ShowFound(*hit);
    } else {
      ShowNotFound();
    }
  }

  void ShowFound(const SearchHit& hit) {
    const ShellState& s = Shell();
    foundLine_ = hit.line;
    hitColumn_ = hit.column;
    hitText_ = hit.lineText;
    // The text takes the spelling found in the file. Matching folds case, so a repeated search
    // still finds the same lines.
    searchText_ = hit.matched;
    showHit_ = true;
    Color(s.cBright + s.cBrown, s.cBlack);
    PrintAt(24, 1, "FOUND :   >");
    Color(s.cBrightWhite, s.cBlue);
    TheScreen().Print(searchText_);
    Color(s.cBright + s.cBrown, s.cBlack);
    TheScreen().Print("<");
    Color(s.cWhite, s.cBlack);
    PrintAt(24, 32, "╠ SEARCH AGAIN (F3) ╣ ╠ NEW SEARCH or QUIT (F4) ╣"_cp);
  }

  void ShowNotFound() {
    const ShellState& s = Shell();
    Color(s.cBrightWhite, s.cBlack);
    PrintAt(24, 1, ">");
    TheScreen().SetFore(s.cBright + s.cBrown);
    TheScreen().Print(searchText_);
    TheScreen().SetFore(s.cBrightWhite);
    TheScreen().Print("< NOT FOUND ........");
    // Ends the series: the next F3 asks for a text again.
    foundLine_ = 0;
    PressAnyKey("*");
    Blanks(24, 1, 80);
  }

  void End() {
    const ShellState& s = Shell();
    TheScreen().SetBack(s.cBlue);
    Blanks(24, 1, 80);
    Color(s.cBright + s.cMagenta, s.cBlue);
    PrintAt(24, 30, " LISTING CANCELLED ! ");
    Color(s.cBrightWhite, s.cBlack);
    PressAnyKey("*");
    CloseAllFiles();
  }

  std::string name_;
  std::int64_t firstLine_;
  std::int64_t lastLine_;
  CallMode decoration_;
  // Built once before the viewer starts and used with a newly opened file for each redraw and
  // search, so it must describe the file's current content.
  LineIndex index_;
  std::int64_t top_;
  std::int64_t bottom_;
  // Line of the last hit, counted from 1; 0 means that no search is under way.
  std::int64_t foundLine_ = 0;
  std::size_t hitColumn_ = 1;
  std::string hitText_;
  std::string searchText_;
  // Set by a hit and cleared once DrawHit has painted it.
  bool showHit_ = false;
};

}  // namespace

void ShowNoSuchLines() {
  const ShellState& s = Shell();
  Color(s.cBright + s.cRed, s.cBlack);
  Blanks(24, 2, 78);
  HideCursor();
  PrintAt(24, 27, "NO such LINES found in FILE!");
  PressAnyKey("*");
}

void ViewFile(const std::string& name, const ViewOptions& options) {
  LineIndex index = IndexLines(name);
  ViewOptions range = options;
  // A last line of 0 asks for everything up to the end. An empty file leaves it at 0, which the
  // next check catches.
  if (range.lastLine == 0) range.lastLine = index.LineCount();
  // A range of 5 to 3 gives -1 and is refused; 5 to 5 gives 1 and is shown.
  if (range.lastLine == 0 || range.lastLine - range.firstLine + 1 <= 0) {
    ShowNoSuchLines();
    return;
  }
  Viewer(name, range, std::move(index)).Run();
}

}  // namespace qv
