// The headless front end: no terminal; keys come from a key script, one at each wait, and the
// run ends with status 0 when the program waits and the script is used up. Tones are recorded;
// an optional screen log gets the screen at every key wait.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"

namespace qv {

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(std::vector<Key> script, std::ostream* screenLog = nullptr);

  Key WaitForKey(const Screen& screen) override;
  void DiscardTypeAhead() override {}
  bool EscPending(const Screen& screen) override;
  void PlayTones(ToneKind kind, const std::vector<Tone>& tones) override;

  // Every tone played, by name ("rising", "falling", "beep", "tone").
  const std::vector<std::string>& Tones() const { return allTones_; }
  std::size_t Waits() const { return waits_; }

 private:
  // Takes the next scripted key.
  Key Take();

  std::vector<Key> script_;
  std::size_t next_ = 0;
  std::ostream* screenLog_;
  std::size_t waits_ = 0;
  std::vector<std::string> allTones_;
  std::vector<std::string> tonesSinceWait_;
};

const char* ToneName(ToneKind kind);

}  // namespace qv
