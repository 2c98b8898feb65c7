/*
 * Runs the menu choice that cuts a file into numbered pieces or joins them, and hands dividing and
 * splicing to their own dialogs. Splitting and reuniting ask their questions first and then start
 * an engine with two callbacks: one opens or creates pieces through a directory listing kept for
 * the run, the other draws the progress row. That row ends its drawing with the Esc check, so a
 * run can be left from inside the engine. The ending each function returns decides which closing
 * message appears, if any.
 */
#include "code_tools/split_splice_files_dialog.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code_tools/split_files.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// Caps the typed number before it is scaled, so a piece holds at most 10000 lines or 10000 * 1000
// = 10,000,000 bytes.
constexpr std::int64_t kMostLimit = 10000;
// A KB counts 1000 bytes here, not 1024: typing 5 gives pieces of 5000 bytes.
constexpr std::int64_t kBytesPerKb = 1000;
constexpr int kReuniteRow = 22;
constexpr std::size_t kPieceReadBuffer = 64 << 10;

// One key in upper case, printed with a line end.
char ReadChoiceKey() {
  const Key key = ReadKey();
  // An extended key becomes '\0', which matches no choice, so the caller's loop asks again;
  // nothing is printed for it but the line end.
  const char choice = key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
  if (choice != '\0') TheScreen().Print(std::string(1, choice));
  TheScreen().NewLine();
  return choice;
}

// S, R, D or L; Q to return at once.
char ChooseFunction() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  Color(s.cBright + s.cBrown, s.cBlack);
  PrintAt(4, 21, " DIVIDE/SPLICE/SPLIT and REUNITE FILES  ");
  DrawCenteredBox(3, 5, 42);
  Color(s.textFore, s.textBack);
  PrintAt(7, 24, "SPLIT FILE in up to 999 smaller Files  >S<");
  PrintAt(8, 39, "REUNITE splitted FILES  >R<");
  PrintAt(9, 23, "DIVIDE FILE in 2 FILES using MARKER(s)  >D<");
  PrintAt(10, 18, "SPLICE 2 FILES LINE by LINE into a new COPY  >L<");
  PrintAt(11, 57, "QUIT  >Q<");
  for (;;) {
    PrintAt(13, 54, "Choice :  ");
    const char key = ReadChoiceKey();
    if (key == 'Q') return key;
    if (key == 'S' || key == 'R' || key == 'D' || key == 'L') {
      screen.Locate(15, 10);
      return key;
    }
  }
}

// The way of splitting or the kind of pieces to reunite: 'A', 'B', 'C', or 'Q' (cancelled).
char ChooseWay(char function) {
  Screen& screen = TheScreen();
  screen.Clear();
  PrintAt(8, 6, "The SPLITTED FILE NAMES are <ASC.001 ASC.002 ASC.003 ... ASC.999>");
  PrintAt(9, 31, "or <BIN.001 BIN.001 BIN.003 ... BIN.999>");
  screen.Locate(15, 1);
  if (function == 'S') {
    PrintLineAt(9, "SPLIT according to LINE NUMBERS (ASCII FILE)  >A<");
    PrintLineAt(30, "BYTE COUNT   (ANY FILE)  >B<");
    PrintLineAt(36, "MARK   (ANY FILE)  >C<");
  } else {
    PrintLineAt(28, "REUNITE   -  ASCII-FILES   <A>");
    PrintLineAt(38, "-  BINARY FILES  <B>");
    screen.NewLine();
  }
  screen.Locate(screen.Row(), 47);
  screen.Print("CHOICE:  ");
  const Key key = ReadKey();
  // Any key but A, B or C cancels, extended keys included, and the choice is then shown as Q.
  char way = key.extended ? 'Q' : UpperChar(static_cast<char>(key.code));
  if (way != 'A' && way != 'B' && way != 'C') way = 'Q';
  screen.PrintLine(std::string(1, way));
  CloseAllFiles();
  screen.Locate(20, 12);
  return way;
}

// Piece 1 stands for the whole set, because numbering starts there. This only warns: the next
// question still lets the user cancel before anything is written.
void WarnOfEarlierPieces(std::string_view prefix) {
  if (!FileExists(PieceName(prefix, 1))) return;
  PrintLineAt(TheScreen().Col(),
              "PREEXISTING FILES >" + std::string(prefix) + "*< are OVERWRITTEN!");
}

// The limit or code of the way; false when it cancels.
bool AskSplitValue(char way, SplitOptions& o) {
  Screen& screen = TheScreen();
  if (way == 'C') {
    screen.Locate(screen.Row(), 19);
    o.way = SplitWay::kControlCode;
    o.controlCode = ReadNumber("CONTROL SPLITTING by CODE (1-255) : ");
    // A code outside 1-255 cancels, which keeps the range RunSplit requires.
    return o.controlCode >= 1 && o.controlCode <= 255;
  }
  screen.Locate(screen.Row(), 12);
  o.way = way == 'A' ? SplitWay::kLines : SplitWay::kBytes;
  const std::int64_t typed =
      ToInt32(ReadDigits(way == 'A' ? "SPLIT after how many LINES  (1-10000) [>0< QUIT]: "
                                    : "SPLIT into how many KB (1-10000) [>0< QUIT]: "));
  if (typed < 1) return false;
  // The cap comes before the scaling: 20000 typed as KB becomes 10000 and then 10,000,000 bytes,
  // while 20000 lines become 10000. With the test above, the limit is at least 1, as RunSplit
  // requires.
  o.limit = std::min(typed, kMostLimit) * (way == 'A' ? 1 : kBytesPerKb);
  return true;
}

// The active directory, listed once: each name resolved on its own would list the directory
// again, which for hundreds of pieces costs more than writing them. The pieces a split creates
// are not in the listing; they are created under the names as they are held. A reunion reads
// the pieces that were there when it started (its target is never a piece).
class PieceDirectory {
 public:
  // Resolves the name against the stored listing; a directory is listed at the first name that
  // needs it.
  std::string HostPathOf(const std::string& name) {
    return ResolveDosName(name, Drives(),
                          [this](const std::string& dir) {
                            auto it = listings_.find(dir);
                            // An empty optional is stored like a real listing, so such a directory
                            // is not listed a second time either.
                            if (it == listings_.end())
                              it = listings_.emplace(dir, ListHostDirectory(dir)).first;
                            return it->second;
                          })
        .hostPath;
  }
  std::unique_ptr<ByteWriter> Create(const std::string& name) {
    return std::make_unique<ByteWriter>(OpenHostOutput(HostPathOf(name), false), kSplitBufferSize);
  }
  std::unique_ptr<ByteReader> OpenExisting(const std::string& name,
                                           const std::optional<FileIdentity>& refused) {
    // The engine reads whole blocks of kSplitBufferSize, which pass a small buffer by.
    return OpenExistingHostInput(HostPathOf(name), refused, kPieceReadBuffer);
  }

 private:
  // Listings by directory, filled on first use and not refreshed. A new run needs a new object, or
  // it would resolve names against an old state of the directory.
  std::map<std::string, std::optional<std::vector<std::string>>> listings_;
};

// For "ASC." and 12 the result is "<ASC.001> - <ASC.012>".
std::string LastPieces(std::string_view prefix, int last) {
  return "<" + std::string(prefix) + "001> - <" + PieceName(prefix, last) + ">";
}

// The progress and the final message share the row the cursor is on at the start, so the row is
// remembered before anything is printed.
void RunSplitPass(const SplitOptions& options) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  const int row = screen.Row();
  Blanks(row, 3, 76);
  HideCursor();
  PrintAt(row, 9, "FILE <" + s.sourceName + "> is handled...");
  screen.NewLine();
  const std::string_view prefix = PiecePrefix(options.way);
  auto source = OpenInput(s.sourceName, kSplitBufferSize);
  ChangingStatus status(row);
  // 0 is no piece number, so the first report sets the texts. It has to: Show uses the counter
  // that SetTexts creates.
  int shownPiece = 0;
  PieceDirectory directory;
  const int last = RunSplit(
      options, *source, [&](const std::string& name) { return directory.Create(name); },
      [&](int piece, std::int64_t line) {
        // The texts are built anew only when the piece changes, since reports can come for many
        // runs of bytes within one piece.
        if (piece != shownPiece) {
          status.SetTexts("FILE " + s.sourceName + " >> " + PieceName(prefix, piece) + " : LINE #",
                          " ");
          shownPiece = piece;
        }
        status.Show(line);
      });
  Blanks(row, 3, 76);
  screen.Locate(row, 5);
  screen.PrintLine("<" + s.sourceName + "> SPLITTED into " + LastPieces(prefix, last));
  PrintLineAt(5, "<QUAR-VELO> can automatically REUNITE these FILES!");
}

// The source is chosen last, so cancelling at any question leaves earlier pieces untouched.
FunctionEnding Split() {
  const char way = ChooseWay('S');
  if (way == 'Q') return FunctionEnding::kCancelled;
  SplitOptions options;
  // AskSplitValue has yet to set options.way, so the prefix is spelled out here. It must agree
  // with PiecePrefix, which names the pieces later: splits by bytes and by control code share
  // "BIN.".
  WarnOfEarlierPieces(way == 'A' ? "ASC." : "BIN.");
  if (!AskSplitValue(way, options)) return FunctionEnding::kCancelled;
  ChooseSourceFile();
  if (Shell().sourceName.empty()) return FunctionEnding::kCancelled;
  TheScreen().NewLine();
  RunSplitPass(options);
  return FunctionEnding::kDone;
}

// C, which ChooseWay lets through as well, joins the "BIN." pieces just as B does, and those
// include pieces cut by a control code.
FunctionEnding Reunite() {
  const char way = ChooseWay('R');
  if (way == 'Q') return FunctionEnding::kCancelled;
  const std::string prefix = way == 'A' ? "ASC." : "BIN.";
  const std::string target = way == 'A' ? "ASC.NEW" : "BIN.NEW";
  // Without a first piece there is nothing to join: no target is created.
  if (!FileExists(PieceName(prefix, 1))) {
    PrintLineAt(TheScreen().Col(),
                "FILE <" + PieceName(prefix, 1) + "> NOT FOUND in active DIRECTORY!");
    return FunctionEnding::kCancelled;
  }
  PrintAt(20, 5, "FILES are REUNITED into " + target);
  // An existing target is extended, not replaced: reuniting twice puts the joined pieces into it
  // twice. The message overwrites the one just printed on row 20.
  if (FileExists(target)) {
    PrintAt(20, 5, "FILE " + target + " exists ... DATA are ADDED!");
    TheScreen().NewLine();
  }
  auto sink = OpenExtend(target, kSplitBufferSize);
  // Taken after OpenExtend, because a new target has no identity until it has been created.
  const std::optional<FileIdentity> targetIdentity = IdentityOf(target);
  ChangingStatus status(kReuniteRow);
  int shownPiece = 0;
  PieceDirectory directory;
  const int last = RunReunite(
      prefix,
      // A piece that is the target itself (through a link) would be read while it grows: it
      // is refused as a file open already.
      [&](const std::string& name) { return directory.OpenExisting(name, targetIdentity); }, *sink,
      [&](int piece, std::int64_t line) {
        if (piece != shownPiece) {
          status.SetTexts("FILE " + PieceName(prefix, piece) + " : LINE #", "  >> " + target);
          shownPiece = piece;
        }
        status.Show(line);
      });
  // Closed before the message, so the target is complete when the screen calls it created.
  sink->Close();
  Blanks(kReuniteRow, 3, 76);
  PrintAt(kReuniteRow, 14, "FILE <" + target + "> CREATED using " + LastPieces(prefix, last));
  return FunctionEnding::kDone;
}

}  // namespace

void ChangingStatus::SetTexts(const std::string& lead, const std::string& trail) {
  // Unchanged texts keep the counter and the row as they are. The test of counter_ lets the first
  // call through even if both texts are empty, like the initial members.
  if (counter_ && lead == lead_ && trail == trail_) return;
  lead_ = lead;
  trail_ = trail;
  counter_.emplace(lead, trail);
  changed_ = true;
}

void ChangingStatus::Show(std::int64_t count) {
  // The blanking waits for the next Show, so the row does not stand empty in between. Without it a
  // shorter text could leave remains, as when the count drops from 5000 to 1 at a new piece.
  if (changed_) {
    Blanks(row_, 3, 76);
    changed_ = false;
  }
  HideCursor();
  // Requires an earlier SetTexts: until then counter_ is empty.
  counter_->Show(row_, 9, count);
  CheckEsc();
}

void SplitSpliceFiles() {
  const char function = ChooseFunction();
  if (function == 'Q') return;
  FunctionEnding ending = FunctionEnding::kDone;
  switch (function) {
    case 'S':
      ending = Split();
      break;
    case 'R':
      ending = Reunite();
      break;
    case 'D':
      ending = DivideFileDialog();
      break;
    // Only L is left here, as ChooseFunction returns no other key and Q has returned above.
    default:
      ending = SpliceFilesDialog();
      break;
  }
  // kLeft skips both the closing of files and the wait for a key.
  if (ending == FunctionEnding::kLeft) return;
  CloseAllFiles();
  PressAnyKey(ending == FunctionEnding::kCancelled ? ":" : "*");
}

}  // namespace qv
