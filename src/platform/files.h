// Host files behind DOS-form names. Every failure raises a RuntimeError with the error code of
// the failed service (53 not found, 76 path not found, 70 permission, 61 disk full, ...).
// Opening a file for writing that is the same file as one open for reading (same device and
// inode, whatever name led there) is refused with error 55, so a copy never destroys its source.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace qv {

// Opens for byte or text reading; a name that is not a regular file (a directory, pipe, socket or
// device) raises error 75 without blocking.
std::unique_ptr<ByteReader> OpenInput(std::string_view dosName,
                                      std::size_t bufferSize = kDefaultBufferSize);
// Creates or replaces.
std::unique_ptr<ByteWriter> OpenOutput(std::string_view dosName,
                                       std::size_t bufferSize = kDefaultBufferSize);
// As OpenOutput, but an existing file is written over from its start rather than emptied first,
// and cut where the writing ended when the writer is closed: for a file rewritten in place with
// about its own length, which costs the file system less than emptying and refilling it.
std::unique_ptr<ByteWriter> OpenRewrite(std::string_view dosName,
                                        std::size_t bufferSize = kDefaultBufferSize);
// Appends, creating the file when missing.
std::unique_ptr<ByteWriter> OpenAppend(std::string_view dosName,
                                       std::size_t bufferSize = kDefaultBufferSize);
// As OpenAppend, but written from the end the file had when opened rather than at its end at
// every write: the kernel may then copy into it (it refuses a file opened for appending). For a
// file that nothing else writes meanwhile.
std::unique_ptr<ByteWriter> OpenExtend(std::string_view dosName,
                                       std::size_t bufferSize = kDefaultBufferSize);

// A directory search for the exact name: true only for an existing regular file.
bool FileExists(std::string_view dosName);
// Deletes a file; a missing one raises error 53, the protected source or a file open for reading
// error 55.
void DeleteFile(std::string_view dosName);
// Deletes a file when it exists; no error otherwise.
void DeleteIfExists(std::string_view dosName);
// Marks the chosen source of the running operation by its file (device and inode): it is never
// opened for writing nor deleted (error 55), whatever name leads there. Empty: no source.
void ProtectSource(std::string_view dosName);
// Raises error 55 when the name leads to the protected source or to a file open for reading.
void RefuseSourceName(std::string_view dosName);

// A work file an operation makes for itself, claimed before the operation starts: a name that
// leads to the source is refused with error 55. The file is deleted when the claim ends (return,
// Esc, error) and removed if a signal ends the program.
class WorkFile {
 public:
  explicit WorkFile(std::string_view dosName);
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

 private:
  std::string name_;
  int removal_ = -1;
};

// An existing file's device and inode, to compare files without resolving their names again.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of an existing file; nullopt when there is none.
std::optional<FileIdentity> IdentityOf(std::string_view dosName);
// Opens for byte reading when the name leads to an existing regular file, the name resolved
// once; nullptr when it does not (as FileExists says). The file with the identity refused
// raises error 55.
std::unique_ptr<ByteReader> OpenExistingInput(std::string_view dosName,
                                              const std::optional<FileIdentity>& refused,
                                              std::size_t bufferSize = kDefaultBufferSize);
// As OpenExistingInput, for a name already resolved to its host path.
std::unique_ptr<ByteReader> OpenExistingHostInput(const std::string& hostPath,
                                                  const std::optional<FileIdentity>& refused,
                                                  std::size_t bufferSize = kDefaultBufferSize);

// Whether both names lead to the same existing file.
bool SameFile(std::string_view dosA, std::string_view dosB);
// The length of an existing file; error 53 when missing.
std::uint64_t FileLength(std::string_view dosName);

// A random-access file of fixed-length records, numbered from 1; created when missing.
class RecordFile : public Closable {
 public:
  RecordFile(std::string_view dosName, std::size_t recordLength);
  ~RecordFile() override;

  // Record n (from 1); a record past the end reads as zero bytes.
  std::string Read(std::uint64_t n);
  // Writes record n; data is cut or padded with zero bytes to the record length.
  void Write(std::uint64_t n, std::string_view data);
  // Number of whole records in the file.
  std::uint64_t Count() const;
  void CloseNow() override;

 private:
  int fd_ = -1;
  std::size_t recordLength_;
};

// Raw channels over a host path, for the printer and for tests.
std::unique_ptr<InputChannel> OpenHostInput(const std::string& hostPath);
std::unique_ptr<OutputChannel> OpenHostOutput(const std::string& hostPath, bool append);

}  // namespace qv
