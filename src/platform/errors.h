// The two ways out of a running operation: a run-time error carrying its classic error code,
// and the Esc trap. Both are thrown by the platform and caught by the main menu only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace qv {

// Codes used by the platform; the main menu's error handler turns each into its message.
enum ErrorCode : int {
  kErrIllegalFunctionCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrDeviceFault = 25,
  kErrBadFileName = 52,
  kErrFileNotFound = 53,
  kErrFileAlreadyOpen = 55,
  kErrDeviceIo = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadFileName64 = 64,
  kErrTooManyFiles = 67,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// Thrown where Esc is read or seen between processing steps; unwinds to the main menu.
struct EscTrap {};

[[noreturn]] void RaiseError(int code);

// The error code for a failed system call's errno.
int ErrorCodeFromErrno(int err);

// Decimal digits (as returned by ReadDigits) to a 16-bit or 32-bit signed value; a value that
// does not fit raises error 6 (overflow). An empty string is 0.
std::int16_t ToInt16(std::string_view digits);
std::int32_t ToInt32(std::string_view digits);

}  // namespace qv
