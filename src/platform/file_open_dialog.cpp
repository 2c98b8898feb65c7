/*
 * Runs a dialog on the shared screen in which the user types a file name or picks one from lists
 * of files and of directories and drives. Run draws everything, reads one key and changes the
 * state, over and over, until a file is chosen or an empty name cancels. Reload fills both lists
 * from dir_ and pattern_, so a change of either must be followed by it; Enter does this for the
 * directory. FileOpen saves the screen before the dialog and puts it back afterwards.
 */
#include "platform/file_open_dialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/text_case.h"

namespace qv {
namespace {

constexpr int kTop = 4;
constexpr int kLeft = 8;
constexpr int kWidth = 64;
// The list takes rows 9 to 18 of a frame that Draw paints from row 4 to row 21, with the help line
// on row 20; more rows here need a taller frame there.
constexpr int kListTop = kTop + 5;
constexpr int kListRows = 10;
constexpr int kFileCol = kLeft + 2;
constexpr int kDirCol = kLeft + 34;
constexpr int kListWidth = 28;
constexpr int kFieldCol = kFileCol + 11;
// DrawField paints one cell more than this, columns 21 to 69, so that the cursor has a place
// behind a full field.
constexpr std::size_t kFieldShown = 48;

namespace fs = std::filesystem;

struct ListItem {
  std::string label;   // code-page bytes as shown
  std::string target;  // host path (directory or file)
};

// Whether a code-page name matches a pattern of "*" and "?" without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // The star takes nothing, then one character, then two, until the rest of the pattern fits:
    // "*.TXT" matches "A.TXT" once the star has taken "A".
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (MatchesPattern(name.substr(i), pattern.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != '?' && UpperChar(pattern[0]) != UpperChar(name[0])) return false;
  return MatchesPattern(name.substr(1), pattern.substr(1));
}

// "*.*" matches every name, also one without a dot, as it did on DOS.
bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  return MatchesPattern(name, pattern);
}

// What a name that is neither a file nor a directory leads to; such names are never opened, as
// a read from them could wait for ever.
const char* NotRegularKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "A named pipe";
  if (S_ISSOCK(mode)) return "A socket";
  return "A device";
}

// The state of one open dialog. What is typed gathers in field_ and leaves the lists alone until
// Enter is pressed; pattern_ is the filter in force.
class Dialog {
 public:
  Dialog(int fore, int back) : fore_(fore), back_(back) {
    std::error_code ec;
    dir_ = fs::current_path(ec).string();
  }

  FileOpenResult Run();

 private:
  void Reload();
  void Draw();
  void DrawList(int col, const std::vector<ListItem>& items, int top, int selected,
                bool focus) const;
  void DrawField() const;
  void PlaceCursor() const;
  void Message(std::string_view text);
  bool TakeTypedName(FileOpenResult& result);
  bool Choose(const std::string& hostFile, FileOpenResult& result);
  void Enter(const std::string& hostDir);
  void Move(int delta);

  int fore_;
  int back_;
  std::string dir_;
  std::string pattern_ = "*.*";
  std::string field_ = "*.*";
  bool fieldFresh_ = true;  // the first typed character replaces the field
  int focus_ = 0;           // 0 field, 1 files, 2 directories
  std::vector<ListItem> files_;
  std::vector<ListItem> dirs_;
  // The chosen entry and the first visible one of each list, counted from 0. Move keeps the chosen
  // entry among the kListRows visible ones.
  int fileSel_ = 0, fileTop_ = 0, dirSel_ = 0, dirTop_ = 0;
  std::string message_;
};

void Dialog::Reload() {
  files_.clear();
  dirs_.clear();
  const auto entries = ListHostDirectory(dir_);
  if (dir_ != "/") dirs_.push_back({"[..]", fs::path(dir_).parent_path().string()});
  // A directory that cannot be listed counts as empty, so that the parent and the drives still
  // offer a way out of it.
  std::vector<std::string> names = entries.value_or(std::vector<std::string>{});
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ToUpper(a) < ToUpper(b); });
  for (const auto& name : names) {
    const std::string path = (fs::path(dir_) / name).string();
    struct stat st {};
    // stat follows links: a link to a directory is listed as a directory, and one that leads
    // nowhere is left out.
    if (::stat(path.c_str(), &st) != 0) continue;
    const std::string shown = Cp(name);
    // The pattern filters files only, so that every directory can still be reached.
    if (S_ISDIR(st.st_mode)) {
      dirs_.push_back({"[" + shown + "]", path});
    } else if (S_ISREG(st.st_mode) && MatchesDosPattern(shown, pattern_)) {
      files_.push_back({shown, path});
    }
  }
  for (const auto& [letter, root] : Drives()) {
    dirs_.push_back({std::string("[-") + letter + "-]", root});
  }
  // The old positions could lie beyond the end of the new lists.
  fileSel_ = fileTop_ = dirSel_ = dirTop_ = 0;
}

void Dialog::DrawList(int col, const std::vector<ListItem>& items, int top, int selected,
                      bool focus) const {
  Screen& screen = TheScreen();
  for (int i = 0; i < kListRows; ++i) {
    const int index = top + i;
    std::string text;
    if (index < static_cast<int>(items.size())) text = items[index].label;
    // Cuts a long label and pads a short one, which also wipes what the row showed before.
    text.resize(kListWidth, ' ');
    const bool highlighted = index == selected && index < static_cast<int>(items.size());
    if (highlighted) {
      // The list in use shows its entry in 15 on 1, the other one in the dialog's colours swapped.
      screen.SetColor(focus ? 15 : back_, focus ? 1 : fore_);
    } else {
      screen.SetColor(fore_, back_);
    }
    screen.PrintAt(kListTop + i, col, text);
  }
  screen.SetColor(fore_, back_);
  // Marks beside the first and the last row tell that the list goes on above or below.
  const bool above = top > 0;
  const bool below = top + kListRows < static_cast<int>(items.size());
  screen.PrintAt(kListTop, col + kListWidth, above ? Cp("↑") : " ");
  screen.PrintAt(kListTop + kListRows - 1, col + kListWidth, below ? Cp("↓") : " ");
}

void Dialog::DrawField() const {
  Screen& screen = TheScreen();
  screen.SetColor(fore_, back_);
  screen.PrintAt(kTop + 2, kFileCol, "File Name: ");
  std::string shown = field_;
  // A long name shows its end, where typing goes on: of 60 characters the first 12 are hidden.
  if (shown.size() > kFieldShown) shown = shown.substr(shown.size() - kFieldShown);
  // A fresh field is shown as selected, since the next character typed replaces it.
  screen.SetColor(focus_ == 0 && fieldFresh_ ? 15 : 0, focus_ == 0 && fieldFresh_ ? 1 : 7);
  screen.PrintAt(kTop + 2, kFieldCol, std::string(kFieldShown + 1, ' '));
  screen.PrintAt(kTop + 2, kFieldCol, shown);
  screen.SetColor(fore_, back_);
}

// The cursor stands behind the typed name, or on the chosen entry of the list in use (on its
// first row when the list is empty).
void Dialog::PlaceCursor() const {
  Screen& screen = TheScreen();
  if (focus_ == 0) {
    screen.Locate(kTop + 2, kFieldCol + static_cast<int>(std::min(field_.size(), kFieldShown)));
  } else if (focus_ == 1) {
    screen.Locate(kListTop + std::max(0, fileSel_ - fileTop_), kFileCol);
  } else {
    screen.Locate(kListTop + std::max(0, dirSel_ - dirTop_), kDirCol);
  }
  screen.ShowCursor(true);
}

void Dialog::Draw() {
  Screen& screen = TheScreen();
  screen.SetColor(fore_, back_);
  // The frame comes first because each row is painted across its full width, blanks included, and
  // would wipe anything already inside.
  for (int row = kTop; row <= kTop + 17; ++row) {
    std::string line(kWidth, ' ');
    const bool edge = row == kTop || row == kTop + 17;
    line.front() = edge ? (row == kTop ? Glyph("╔") : Glyph("╚")) : Glyph("║");
    line.back() = edge ? (row == kTop ? Glyph("╗") : Glyph("╝")) : Glyph("║");
    if (edge) std::fill(line.begin() + 1, line.end() - 1, Glyph("═"));
    screen.PrintAt(row, kLeft, line);
  }
  screen.PrintAt(kTop, kLeft + (kWidth - 12) / 2, " OPEN FILE  ");
  std::string where = Cp(dir_);
  if (where.size() > 56) where = "..." + where.substr(where.size() - 53);
  screen.PrintAt(kTop + 1, kFileCol, "Directory: " + where);
  screen.PrintAt(kTop + 4, kFileCol, "Files");
  screen.PrintAt(kTop + 4, kDirCol, "Directories / Drives");
  DrawList(kFileCol, files_, fileTop_, fileSel_, focus_ == 1);
  DrawList(kDirCol, dirs_, dirTop_, dirSel_, focus_ == 2);
  std::string help =
      message_.empty() ? std::string("Enter: choose   Tab: next list   Enter on empty name: cancel")
                       : message_;
  help.resize(kWidth - 4, ' ');
  screen.PrintAt(kTop + 16, kFileCol, help);
  DrawField();
  // Last, since the printing before it moves the cursor.
  PlaceCursor();
}

// The text lasts for one drawing: Run clears it right after Draw, so it is gone once the next key
// has been handled.
void Dialog::Message(std::string_view text) { message_ = std::string(text); }

void Dialog::Enter(const std::string& hostDir) {
  std::error_code ec;
  // Makes the path absolute and folds "..", as Reload compares dir_ with "/" and takes its parent
  // from the text.
  dir_ = fs::weakly_canonical(fs::absolute(hostDir, ec), ec).string();
  Reload();
}

// Fills in the result and returns true, so that callers can use it as the answer to whether the
// dialog is over. The path comes out empty for a file in the current directory.
bool Dialog::Choose(const std::string& hostFile, FileOpenResult& result) {
  const fs::path path(hostFile);
  result.fileName = Cp(path.filename().string());
  result.pathName =
      DosFormOfHostPath(path.parent_path().empty() ? "." : path.parent_path().string());
  result.cancelled = false;
  return true;
}

// Interprets the field: a pattern filters, a directory is entered, a file is chosen.
bool Dialog::TakeTypedName(FileOpenResult& result) {
  const std::string typed(TrimBlanks(field_));
  if (typed.empty()) {
    result.cancelled = true;
    return true;
  }
  const auto cut = typed.find_last_of("\\/");
  const std::string tail = cut == std::string::npos ? typed : typed.substr(cut + 1);
  if (tail.find_first_of("*?") != std::string::npos) {
    if (cut != std::string::npos) {
      // "SUB\*.TXT" enters SUB and leaves "*.TXT" as the pattern. The separator stays with the
      // directory part, because for "\*.TXT" it is all that says root.
      Enter(ResolveDosName(typed.substr(0, cut + 1), Drives(), ListHostDirectory, dir_).hostPath);
    }
    pattern_ = tail;
    // Enter has listed the directory under the old pattern, so the lists are built again under the
    // new one.
    Reload();
    field_ = pattern_;
    fieldFresh_ = true;
    return false;
  }
  const ResolvedName resolved = ResolveDosName(typed, Drives(), ListHostDirectory, dir_);
  struct stat st {};
  // A refused name stays in the field, selected, so that the next name typed replaces it.
  if (!resolved.driveMapped || ::stat(resolved.hostPath.c_str(), &st) != 0) {
    Message("File not found: " + typed);
    fieldFresh_ = true;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Enter(resolved.hostPath);
    // The typed directory is used up; with the pattern back in the field, another Enter only lists
    // the same directory again.
    field_ = pattern_;
    fieldFresh_ = true;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Message(std::string(NotRegularKind(st.st_mode)) + ", not a file: " + typed);
    fieldFresh_ = true;
    return false;
  }
  return Choose(resolved.hostPath, result);
}

// Moves within the list in use. Run calls it only with focus_ at 1 or 2, as anything but 1 is
// taken for the directories.
void Dialog::Move(int delta) {
  auto& items = focus_ == 1 ? files_ : dirs_;
  int& sel = focus_ == 1 ? fileSel_ : dirSel_;
  int& top = focus_ == 1 ? fileTop_ : dirTop_;
  if (items.empty()) return;
  // The clamp lets Home and End pass a step larger than any list and still land on the first or
  // last entry.
  sel = std::clamp(sel + delta, 0, static_cast<int>(items.size()) - 1);
  if (sel < top) top = sel;
  // Scrolls just far enough: going from entry 9 to 10 with top at 0 sets top to 1, and entries 1
  // to 10 are visible.
  if (sel >= top + kListRows) top = sel - kListRows + 1;
}

FileOpenResult Dialog::Run() {
  const TypedAnswer answer;
  Reload();
  FileOpenResult result;
  for (;;) {
    Draw();
    message_.clear();
    const Key key = ReadKey();
    if (key.IsPlain(kKeyTab)) {
      focus_ = (focus_ + 1) % 3;
    } else if (key.extended && focus_ != 0) {
      // One less than the visible rows, so that an entry of the old view stays in sight after a
      // page.
      const int page = kListRows - 1;
      const int delta = key.code == kScanUp         ? -1
                        : key.code == kScanDown     ? 1
                        : key.code == kScanPageUp   ? -page
                        : key.code == kScanPageDown ? page
                        : key.code == kScanHome     ? -1000000
                        : key.code == kScanEnd      ? 1000000
                                                    : 0;
      Move(delta);
    } else if (key.IsPlain(kKeyEnter)) {
      // A refused name or an entered directory leaves focus_ at 0, so neither of the next two
      // tests applies and the loop draws again.
      if (focus_ == 0 && TakeTypedName(result)) return result;
      if (focus_ == 1 && !files_.empty() && Choose(files_[fileSel_].target, result)) return result;
      if (focus_ == 2 && !dirs_.empty()) Enter(dirs_[dirSel_].target);
    } else if (focus_ == 0 && key.IsPlain(kKeyBackspace)) {
      // On a fresh field Backspace deletes the whole text, and the next test then finds nothing
      // left to drop.
      if (fieldFresh_) field_.clear();
      if (!field_.empty()) field_.pop_back();
      fieldFresh_ = false;
    } else if (focus_ == 0 && !key.extended && key.code >= 32) {
      if (fieldFresh_) field_.clear();
      fieldFresh_ = false;
      field_.push_back(static_cast<char>(key.code));
    }
  }
}

}  // namespace

// True when the current directory, where a dialog starts, can be found and listed. Nothing is kept
// from the check, so UnloadFileDialogs has nothing to release.
bool LoadFileDialogs() {
  std::error_code ec;
  const auto cwd = fs::current_path(ec);
  return !ec && ListHostDirectory(cwd.string()).has_value();
}

void UnloadFileDialogs() {}

FileOpenResult FileOpen(int fore, int back) {
  // The screen under the dialog comes back when it ends; a run that is abandoned (Esc, end of a
  // key script) leaves the dialog standing, as the screen dump should show it.
  const Screen saved = TheScreen();
  Dialog dialog(fore, back);
  const FileOpenResult result = dialog.Run();
  TheScreen().Restore(saved);
  return result;
}

}  // namespace qv
