// The ten yes/no options of the text manipulations from the low ten bits of a number, for the
// randomised tests and the fuzzer.
#pragma once

#include "text_cleanup/text_manipulations.h"

namespace qv {

inline void SetOptionFlags(TextManipulationsOptions& o, unsigned flags) {
  o.keepFirstLetters = flags & 1;
  o.specialCharacters = flags & 2;
  o.sharpS = flags & 4;
  o.moreWordStarts = flags & 8;
  o.umlautsAsFirst = flags & 16;
  o.accentsAsFirst = flags & 32;
  o.umlautPairs = flags & 64;
  o.accentsToCapitals = flags & 128;
  o.trimLines = flags & 256;
  o.severalFullStops = flags & 512;
}

}  // namespace qv
