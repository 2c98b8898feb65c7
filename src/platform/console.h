// The console the program runs on: the virtual screen, the keyboard and the speaker, shown and
// fed by a front end (the terminal or the headless key-script player). Keyboard reads raise the
// Esc trap when Esc arrives.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"

namespace qv {

enum class ToneKind { kRising, kFalling, kBeep, kOther };

struct Tone {
  int frequency = 0;
  double ticks = 0;  // clock ticks of 1/18.2 s
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Blocks until a key arrives; the screen is shown first.
  virtual Key WaitForKey(const Screen& screen) = 0;
  // Discards keys typed ahead.
  virtual void DiscardTypeAhead() = 0;
  // Between processing steps: true (and consumed) when the next key is Esc; other keys stay.
  virtual bool EscPending(const Screen& screen) = 0;
  virtual void PlayTones(ToneKind kind, const std::vector<Tone>& tones) = 0;

  // False when EscPending would surely be false, so that the check between processing steps,
  // made for every line, costs no call then.
  bool MayHaveEsc() const { return mayHaveEsc_; }

 protected:
  bool mayHaveEsc_ = true;
};

// Thrown to end the program with a status, unwinding to main.
struct ProgramExit {
  int status = 0;
};

void SetFrontEnd(FrontEnd* frontEnd);
// The front end set last; inline for the check between processing steps.
extern FrontEnd* gFrontEnd;
// The one screen of the run; inline because status rows reach it for every line processed.
extern Screen gScreen;
inline Screen& TheScreen() { return gScreen; }

// Waits for one key without echo. Esc raises the Esc trap.
Key ReadKey();
// Discards keys typed ahead.
void FlushKeys();
// The check between processing steps: Esc waiting raises the Esc trap.
void CheckEscNow();
inline void CheckEsc() {
  if (gFrontEnd == nullptr || gFrontEnd->MayHaveEsc()) CheckEscNow();
}

// Reads an edited line at the cursor (echo in the current colours, Backspace edits, Enter ends).
// With endLine the cursor goes to the next line after Enter, else it stays behind the text.
std::string ReadEditedLine(bool endLine, std::size_t maxLength = 255);

void PlayTones(ToneKind kind, const std::vector<Tone>& tones);

// Key recording: every key read (and every Esc taken between processing steps) is written to
// `out` in the key notation, one line per answer, so that the record replays as a key script.
// nullptr stops recording.
void RecordKeysTo(std::ostream* out);

// While one lives, the keys read belong to one answer (an edited line, a dialog's name field):
// they stay on one line of the record, which Enter or Esc ends.
class TypedAnswer {
 public:
  TypedAnswer();
  ~TypedAnswer();
  TypedAnswer(const TypedAnswer&) = delete;
  TypedAnswer& operator=(const TypedAnswer&) = delete;
};

}  // namespace qv
