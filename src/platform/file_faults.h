// Faults injected into the host file layer, for tests: the host channels ask before each open,
// read and write whether this call is to fail, and fail with the errno given, as a full disk, a
// refused permission, too many open files or a bad medium would make them. Without a plan set,
// nothing fails and the question costs one atomic load.
#pragma once

#include <vector>

namespace qv {

enum class FileOperation { kOpenInput, kOpenOutput, kRead, kWrite };

// The nth call (counted from 1 after the plan is set) of the operation fails with errno `error`.
struct FileFault {
  FileOperation operation;
  int nth;
  int error;
};

// Replaces the plan and starts counting again; an empty plan injects nothing.
void SetFileFaults(std::vector<FileFault> faults);

// Counts one call of the operation; the errno it must fail with, or 0.
int TakeFileFault(FileOperation operation);

}  // namespace qv
