#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/termination.h"

namespace qv {
namespace {

using FileId = std::pair<dev_t, ino_t>;

std::multiset<FileId>& OpenInputs() {
  static std::multiset<FileId> ids;
  return ids;
}

// The chosen source of the running operation; {0, 0} when none.
FileId gProtected{};

bool IsOpenOrProtected(const FileId& id) {
  return (gProtected != FileId{} && id == gProtected) || OpenInputs().count(id) > 0;
}

// Opens, or fails as the injected fault says.
int OpenHost(const std::string& hostPath, int flags, FileOperation operation) {
  if (const int err = TakeFileFault(operation); err != 0) {
    errno = err;
    return -1;
  }
  return ::open(hostPath.c_str(), flags, 0666);
}

// The error for a file that is not a regular file: a directory, a pipe, a socket or a device.
[[noreturn]] void RaiseNotRegular() { RaiseError(kErrPathFileAccess); }

// ENOENT on a path whose directory is missing is "path not found".
[[noreturn]] void RaiseOpenError(int err, const std::string& hostPath) {
  if (err == ENOENT) {
    const auto parent = std::filesystem::path(hostPath).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) RaiseError(kErrPathNotFound);
  }
  RaiseError(ErrorCodeFromErrno(err));
}

class HostInput : public InputChannel {
 public:
  // Non-blocking, so that a pipe without writer or a device cannot hang the open; only regular
  // files are read.
  explicit HostInput(const std::string& hostPath) {
    fd_ = OpenHost(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC, FileOperation::kOpenInput);
    if (fd_ < 0) RaiseOpenError(errno, hostPath);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int err = errno;
      ::close(fd_);
      RaiseError(ErrorCodeFromErrno(err));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd_);
      RaiseNotRegular();
    }
    length_ = static_cast<std::uint64_t>(st.st_size);
    id_ = {st.st_dev, st.st_ino};
    OpenInputs().insert(id_);
  }
  ~HostInput() override { Close(); }

  std::size_t Read(char* buffer, std::size_t n) override {
    if (fd_ < 0) RaiseError(kErrBadFileName);
    for (;;) {
      if (const int err = TakeFileFault(FileOperation::kRead); err != 0) {
        RaiseError(ErrorCodeFromErrno(err));
      }
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RaiseError(ErrorCodeFromErrno(errno));
    }
  }
  // pread keeps no position, so threads may read at once.
  bool ReadsAtOffsets() const override { return true; }
  std::size_t ReadAt(char* buffer, std::size_t n, std::uint64_t offset) override {
    if (fd_ < 0) RaiseError(kErrBadFileName);
    for (;;) {
      if (const int err = TakeFileFault(FileOperation::kRead); err != 0) {
        RaiseError(ErrorCodeFromErrno(err));
      }
      const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RaiseError(ErrorCodeFromErrno(errno));
    }
  }
  int HostDescriptor() const override { return fd_; }
  std::uint64_t Length() const override { return length_; }
  void Seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      RaiseError(ErrorCodeFromErrno(errno));
    }
  }
  void Close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    OpenInputs().erase(OpenInputs().find(id_));
  }

 private:
  int fd_ = -1;
  std::uint64_t length_ = 0;
  FileId id_{};
};

// How an output file is opened: emptied first, added to, added to from the end it had when
// opened (so that the kernel may copy into it, which it refuses for a file opened for
// appending), or written over from its start (a file rewritten in place: it is cut where the
// writing ends when it is closed).
enum class WriteMode { kReplace, kAppend, kExtend, kRewrite };

class HostOutput : public OutputChannel {
 public:
  // A new or replaced file is removed if a signal ends the program while it is written; a file
  // added to keeps what it had.
  HostOutput(const std::string& hostPath, WriteMode mode) {
    const TerminationSignalsHeld held;
    const bool append = mode == WriteMode::kAppend;
    const bool addedTo = append || mode == WriteMode::kExtend;
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0);
    fd_ = OpenHost(hostPath, flags, FileOperation::kOpenOutput);
    if (fd_ < 0) RaiseOpenError(errno, hostPath);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno);
    if (IsOpenOrProtected({st.st_dev, st.st_ino})) Fail(0);
    // The open must not block on a pipe without reader; the writes may.
    if (::fcntl(fd_, F_SETFL, append ? O_APPEND : 0) != 0) Fail(errno);
    // Truncating a file that is already empty would make ext4 flush the whole copy at close.
    if (mode == WriteMode::kReplace && S_ISREG(st.st_mode) && st.st_size > 0 &&
        ::ftruncate(fd_, 0) != 0) {
      Fail(errno);
    }
    if (mode == WriteMode::kExtend) {
      const off_t end = ::lseek(fd_, 0, SEEK_END);
      if (end < 0) Fail(errno);
      base_ = static_cast<std::uint64_t>(end);
    }
    regular_ = S_ISREG(st.st_mode);
    cut_ = mode == WriteMode::kRewrite && regular_;
    reserveAhead_ = regular_ && (mode == WriteMode::kReplace || mode == WriteMode::kExtend);
    if (!addedTo) removal_ = RegisterRemovalOnSignal(hostPath);
  }
  ~HostOutput() override { Release(); }

  void Write(const char* data, std::size_t n) override {
    if (fd_ < 0) RaiseError(kErrBadFileName);
    if (reserveAhead_ && base_ + written_ + n > reservedEnd_) ReserveAhead(n);
    while (n > 0) {
      if (const int err = TakeFileFault(FileOperation::kWrite); err != 0) {
        RaiseError(ErrorCodeFromErrno(err));
      }
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        RaiseError(ErrorCodeFromErrno(errno));
      }
      data += put;
      n -= static_cast<std::size_t>(put);
      written_ += static_cast<std::uint64_t>(put);
    }
  }
  // Errors of the kernel copy count as "cannot": the writes that follow report them. A file
  // opened for appending is always written by write (the kernel refuses O_APPEND here).
  std::size_t CopyFromHost(int sourceFd, std::uint64_t offset, std::size_t n) override {
    if (fd_ < 0) RaiseError(kErrBadFileName);
    if (const int err = TakeFileFault(FileOperation::kWrite); err != 0) {
      RaiseError(ErrorCodeFromErrno(err));
    }
    auto from = static_cast<off_t>(offset);
    for (;;) {
      const ssize_t put = ::copy_file_range(sourceFd, &from, fd_, nullptr, n, 0);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return 0;
      written_ += static_cast<std::uint64_t>(put);
      return static_cast<std::size_t>(put);
    }
  }
  // Space beyond the end, which leaves the file's length alone; a refusal changes nothing.
  void Reserve(std::uint64_t n) override {
    if (fd_ < 0 || !regular_ || n == 0) return;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(n)) != 0) return;
    reservedEnd_ = std::max<std::uint64_t>(reservedEnd_, static_cast<std::uint64_t>(at) + n);
  }
  void Close() override {
    if (fd_ >= 0 && cut_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) Fail(errno);
    Release();
  }

 private:
  void Release() {
    if (fd_ < 0) return;
    if (reservedEnd_ > 0) ReleaseReserve();
    ::close(fd_);
    fd_ = -1;
    UnregisterRemovalOnSignal(removal_);
    removal_ = -1;
  }

  // err 0: the target is a file that is open for reading.
  [[noreturn]] void Fail(int err) {
    Release();
    RaiseError(err == 0 ? kErrFileAlreadyOpen : ErrorCodeFromErrno(err));
  }

  // Space for the writes to come, reserved a window at a time: ext4 then allocates its blocks
  // once per window instead of at every write, which makes writing a large copy faster by a
  // quarter. The window grows with the file, so a small copy reserves little. Where the file
  // system cannot reserve (or the disk is full), the writes go on without and report what
  // they meet.
  void ReserveAhead(std::size_t n) {
    const std::uint64_t at = base_ + written_;
    const std::uint64_t window =
        std::max<std::uint64_t>(std::clamp(at, kLeastReserve, kMostReserve), n);
    const bool reserved = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                                      static_cast<off_t>(window)) == 0;
    // Also after a refusal: a full disk may have left part of the window allocated.
    reservedEnd_ = std::max(reservedEnd_, at + window);
    if (!reserved) reserveAhead_ = false;
  }

  // Reserved space left past the end is given back by cutting the file at its own length (a
  // cut costs ext4 a wait for its writes, so only then).
  void ReleaseReserve() {
    struct stat st {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at >= 0 && static_cast<std::uint64_t>(at) < reservedEnd_ && ::fstat(fd_, &st) == 0) {
      static_cast<void>(::ftruncate(fd_, st.st_size));
    }
    reservedEnd_ = 0;
  }

  static constexpr std::uint64_t kLeastReserve = 1 << 20;
  static constexpr std::uint64_t kMostReserve = 16 << 20;

  bool regular_ = false;
  bool cut_ = false;
  bool reserveAhead_ = false;      // Write reserves the space it is about to fill
  std::uint64_t base_ = 0;         // where the writing started: the end of a file extended
  std::uint64_t reservedEnd_ = 0;  // the end of the space reserved, 0 when none
  std::uint64_t written_ = 0;
  int fd_ = -1;
  int removal_ = -1;
};

// An unmapped drive or an empty name is simply a file that does not exist here.
bool StatDos(std::string_view dosName, struct stat& st) {
  try {
    return ::stat(HostPath(dosName).c_str(), &st) == 0;
  } catch (const RuntimeError&) {
    return false;
  }
}

}  // namespace

std::unique_ptr<InputChannel> OpenHostInput(const std::string& hostPath) {
  return std::make_unique<HostInput>(hostPath);
}

std::unique_ptr<OutputChannel> OpenHostOutput(const std::string& hostPath, bool append) {
  return std::make_unique<HostOutput>(hostPath, append ? WriteMode::kAppend : WriteMode::kReplace);
}

std::unique_ptr<ByteReader> OpenInput(std::string_view dosName, std::size_t bufferSize) {
  return std::make_unique<ByteReader>(OpenHostInput(HostPath(dosName)), bufferSize);
}

std::unique_ptr<ByteWriter> OpenOutput(std::string_view dosName, std::size_t bufferSize) {
  return std::make_unique<ByteWriter>(OpenHostOutput(HostPath(dosName), false), bufferSize);
}

std::unique_ptr<ByteWriter> OpenRewrite(std::string_view dosName, std::size_t bufferSize) {
  return std::make_unique<ByteWriter>(
      std::make_unique<HostOutput>(HostPath(dosName), WriteMode::kRewrite), bufferSize);
}

std::unique_ptr<ByteWriter> OpenAppend(std::string_view dosName, std::size_t bufferSize) {
  return std::make_unique<ByteWriter>(OpenHostOutput(HostPath(dosName), true), bufferSize);
}

std::unique_ptr<ByteWriter> OpenExtend(std::string_view dosName, std::size_t bufferSize) {
  return std::make_unique<ByteWriter>(
      std::make_unique<HostOutput>(HostPath(dosName), WriteMode::kExtend), bufferSize);
}

bool FileExists(std::string_view dosName) {
  struct stat st {};
  return StatDos(dosName, st) && S_ISREG(st.st_mode);
}

void DeleteFile(std::string_view dosName) {
  const std::string path = HostPath(dosName);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && IsOpenOrProtected({st.st_dev, st.st_ino})) {
    RaiseError(kErrFileAlreadyOpen);
  }
  if (::unlink(path.c_str()) != 0) RaiseOpenError(errno, path);
}

void ProtectSource(std::string_view dosName) {
  struct stat st {};
  gProtected = !dosName.empty() && StatDos(dosName, st) ? FileId{st.st_dev, st.st_ino} : FileId{};
}

void RefuseSourceName(std::string_view dosName) {
  struct stat st {};
  if (StatDos(dosName, st) && IsOpenOrProtected({st.st_dev, st.st_ino})) {
    RaiseError(kErrFileAlreadyOpen);
  }
}

WorkFile::WorkFile(std::string_view dosName) : name_(dosName) {
  RefuseSourceName(dosName);
  removal_ = RegisterRemovalOnSignal(HostPath(dosName));
}

WorkFile::~WorkFile() {
  UnregisterRemovalOnSignal(removal_);
  try {
    DeleteIfExists(name_);
  } catch (const RuntimeError&) {
    // A work file that cannot be removed stays; the way out must not fail for it.
  }
}

void DeleteIfExists(std::string_view dosName) {
  if (FileExists(dosName)) DeleteFile(dosName);
}

std::optional<FileIdentity> IdentityOf(std::string_view dosName) {
  struct stat st {};
  if (!StatDos(dosName, st)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::unique_ptr<ByteReader> OpenExistingInput(std::string_view dosName,
                                              const std::optional<FileIdentity>& refused,
                                              std::size_t bufferSize) {
  std::string path;
  try {
    path = HostPath(dosName);
  } catch (const RuntimeError&) {
    return nullptr;  // an unmapped drive or an empty name: no such file
  }
  return OpenExistingHostInput(path, refused, bufferSize);
}

std::unique_ptr<ByteReader> OpenExistingHostInput(const std::string& path,
                                                  const std::optional<FileIdentity>& refused,
                                                  std::size_t bufferSize) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (refused == FileIdentity{st.st_dev, st.st_ino}) RaiseError(kErrFileAlreadyOpen);
  return std::make_unique<ByteReader>(OpenHostInput(path), bufferSize);
}

bool SameFile(std::string_view dosA, std::string_view dosB) {
  struct stat a {
  }, b{};
  return StatDos(dosA, a) && StatDos(dosB, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::uint64_t FileLength(std::string_view dosName) {
  struct stat st {};
  if (!StatDos(dosName, st)) RaiseError(kErrFileNotFound);
  return static_cast<std::uint64_t>(st.st_size);
}

RecordFile::RecordFile(std::string_view dosName, std::size_t recordLength)
    : recordLength_(recordLength) {
  const std::string path = HostPath(dosName);
  fd_ = OpenHost(path, O_RDWR | O_CREAT | O_CLOEXEC, FileOperation::kOpenOutput);
  if (fd_ < 0) RaiseOpenError(errno, path);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || IsOpenOrProtected({st.st_dev, st.st_ino}) || !S_ISREG(st.st_mode)) {
    CloseNow();
    RaiseError(kErrFileAlreadyOpen);
  }
}

RecordFile::~RecordFile() { CloseNow(); }

void RecordFile::CloseNow() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string RecordFile::Read(std::uint64_t n) {
  if (fd_ < 0) RaiseError(kErrBadFileName);
  if (n < 1) RaiseError(kErrBadFileName64);
  std::string record(recordLength_, '\0');
  const off_t offset = static_cast<off_t>((n - 1) * recordLength_);
  if (const int err = TakeFileFault(FileOperation::kRead); err != 0) {
    RaiseError(ErrorCodeFromErrno(err));
  }
  const ssize_t got = ::pread(fd_, record.data(), recordLength_, offset);
  if (got < 0) RaiseError(ErrorCodeFromErrno(errno));
  return record;
}

void RecordFile::Write(std::uint64_t n, std::string_view data) {
  if (fd_ < 0) RaiseError(kErrBadFileName);
  if (n < 1) RaiseError(kErrBadFileName64);
  std::string record(data.substr(0, recordLength_));
  record.resize(recordLength_, '\0');
  const off_t offset = static_cast<off_t>((n - 1) * recordLength_);
  if (const int err = TakeFileFault(FileOperation::kWrite); err != 0) {
    RaiseError(ErrorCodeFromErrno(err));
  }
  if (::pwrite(fd_, record.data(), recordLength_, offset) != static_cast<ssize_t>(recordLength_)) {
    RaiseError(ErrorCodeFromErrno(errno));
  }
}

std::uint64_t RecordFile::Count() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseError(ErrorCodeFromErrno(errno));
  return static_cast<std::uint64_t>(st.st_size) / recordLength_;
}

}  // namespace qv
