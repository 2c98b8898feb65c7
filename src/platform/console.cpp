/*
 * Passes keyboard and tone requests to the installed front end and turns Esc into a thrown
 * EscTrap. A key goes through Record before the trap is thrown, so the record also holds the Esc
 * that broke off an answer. ReadEditedLine is built on ReadKey and echoes to the shared screen,
 * while its TypedAnswer keeps the keys on one record line.
 */
#include "platform/console.h"

#include "platform/errors.h"

namespace qv {
FrontEnd* gFrontEnd = nullptr;

namespace {

FrontEnd& Front() {
  // Without a front end no key could ever arrive, so the program ends with status 3.
  if (gFrontEnd == nullptr) throw ProgramExit{3};
  return *gFrontEnd;
}

std::ostream* gRecord = nullptr;
int gAnswerDepth = 0;

void Record(const Key& key) {
  if (gRecord == nullptr) return;
  *gRecord << KeyName(key);
  if (gAnswerDepth == 0 || key.IsPlain(kKeyEnter) || key.IsEsc()) *gRecord << '\n';
  gRecord->flush();  // a record cut short by a signal keeps what was typed
}

}  // namespace

void SetFrontEnd(FrontEnd* frontEnd) { gFrontEnd = frontEnd; }

Screen gScreen;

Key ReadKey() {
  const Key key = Front().WaitForKey(TheScreen());
  Record(key);
  if (key.IsEsc()) throw EscTrap{};
  return key;
}

void FlushKeys() { Front().DiscardTypeAhead(); }

void CheckEscNow() {
  if (Front().EscPending(TheScreen())) {
    Record(Key::Plain(kKeyEsc));
    throw EscTrap{};
  }
}

void RecordKeysTo(std::ostream* out) { gRecord = out; }

// A depth rather than a flag, so that answers can nest: keys get lines of their own again only
// when the outermost one ends.
TypedAnswer::TypedAnswer() { ++gAnswerDepth; }
TypedAnswer::~TypedAnswer() { --gAnswerDepth; }

std::string ReadEditedLine(bool endLine, std::size_t maxLength) {
  Screen& screen = TheScreen();
  std::string line;
  const TypedAnswer answer;
  const bool wasVisible = screen.CursorVisible();
  screen.ShowCursor(true);
  for (;;) {
    const Key key = ReadKey();
    if (key.extended) continue;
    if (key.code == kKeyEnter) break;
    if (key.code == kKeyBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      const int col = screen.Col() > 1 ? screen.Col() - 1 : 1;
      screen.Locate(screen.Row(), col);
      screen.Print(" ");
      screen.Locate(screen.Row(), col);
      continue;
    }
    if (key.code < 32 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(key.code));
    screen.Print(std::string(1, static_cast<char>(key.code)));
  }
  screen.ShowCursor(wasVisible);
  if (endLine) screen.NewLine();
  return line;
}

void PlayTones(ToneKind kind, const std::vector<Tone>& tones) { Front().PlayTones(kind, tones); }

}  // namespace qv
