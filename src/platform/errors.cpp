/*
 * Raises the classic run-time errors as exceptions and maps errno values and digit strings onto
 * them.
 */
#include "platform/errors.h"

#include <cerrno>
#include <string>

namespace qv {

RuntimeError::RuntimeError(int code)
    : std::runtime_error("run-time error " + std::to_string(code)), code_(code) {}

void RaiseError(int code) { throw RuntimeError(code); }

// Several host errors share a code; one that is not listed becomes kErrPathFileAccess, so a caller
// gets a code for whatever errno it passes.
int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case EIO:
      return kErrDeviceIo;
    case ENXIO:
    case ENODEV:
      return kErrDeviceUnavailable;
    case ENAMETOOLONG:
    case EINVAL:
      return kErrBadFileName64;
    case EEXIST:
      return kErrFileExists;
    case ENOMEM:
      return kErrOutOfMemory;
    case EBADF:
      return kErrBadFileName;
    default:
      return kErrPathFileAccess;
  }
}

namespace {

std::int64_t ParseDigits(std::string_view digits, std::int64_t limit) {
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') RaiseError(kErrIllegalFunctionCall);
    value = value * 10 + (c - '0');
    // Tested after each digit, so that a long string cannot overflow the 64-bit value. With the
    // limit 32767, "32768" reaches 3276 after four digits and raises the error at the fifth. A
    // sign is no digit and raises error 5 instead.
    if (value > limit) RaiseError(kErrOverflow);
  }
  return value;
}

}  // namespace

std::int16_t ToInt16(std::string_view digits) {
  return static_cast<std::int16_t>(ParseDigits(digits, 32767));
}

std::int32_t ToInt32(std::string_view digits) {
  return static_cast<std::int32_t>(ParseDigits(digits, 2147483647));
}

}  // namespace qv
