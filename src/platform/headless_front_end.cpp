/*
 * Plays a fixed script of keys in place of a keyboard: WaitForKey and EscPending consume it
 * through one shared position, and each wait can log the screen with the tones played since the
 * previous wait.
 */
#include "platform/headless_front_end.h"

namespace qv {

const char* ToneName(ToneKind kind) {
  switch (kind) {
    case ToneKind::kRising:
      return "rising";
    case ToneKind::kFalling:
      return "falling";
    case ToneKind::kBeep:
      return "beep";
    case ToneKind::kOther:
      break;
  }
  return "tone";
}

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<Key> script, std::ostream* screenLog)
    : script_(std::move(script)), screenLog_(screenLog) {
  mayHaveEsc_ = !script_.empty() && script_.front().IsEsc();
}

// Callers check first that a key is left; mayHaveEsc_ must follow every move of next_.
Key HeadlessFrontEnd::Take() {
  const Key key = script_[next_++];
  mayHaveEsc_ = next_ < script_.size() && script_[next_].IsEsc();
  return key;
}

Key HeadlessFrontEnd::WaitForKey(const Screen& screen) {
  ++waits_;
  if (screenLog_ != nullptr) {
    *screenLog_ << "=== wait " << waits_;
    if (!tonesSinceWait_.empty()) {
      *screenLog_ << " tones:";
      for (const auto& tone : tonesSinceWait_) *screenLog_ << ' ' << tone;
    }
    *screenLog_ << '\n' << screen.DumpUtf8();
  }
  tonesSinceWait_.clear();
  // Thrown after the logging, so the final screen is still recorded.
  if (next_ >= script_.size()) throw ProgramExit{0};
  return Take();
}

bool HeadlessFrontEnd::EscPending(const Screen&) {
  // An Esc further on stays hidden: with A, Esc this returns false until WaitForKey takes A.
  if (next_ < script_.size() && script_[next_].IsEsc()) {
    Take();
    return true;
  }
  return false;
}

void HeadlessFrontEnd::PlayTones(ToneKind kind, const std::vector<Tone>&) {
  allTones_.push_back(ToneName(kind));
  tonesSinceWait_.push_back(ToneName(kind));
}

}  // namespace qv
