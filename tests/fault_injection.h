// The test-side switch of the file layer's fault injection: while an InjectFileFaults lives, the
// host files fail as its plan says (the nth open, read or write with the errno given).
#pragma once

#include <utility>
#include <vector>

#include "platform/file_faults.h"

namespace qv::testing {

class InjectFileFaults {
 public:
  explicit InjectFileFaults(std::vector<FileFault> faults) { SetFileFaults(std::move(faults)); }
  ~InjectFileFaults() { SetFileFaults({}); }
  InjectFileFaults(const InjectFileFaults&) = delete;
  InjectFileFaults& operator=(const InjectFileFaults&) = delete;
};

}  // namespace qv::testing
