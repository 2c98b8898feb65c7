// Buffered byte and text-line access over raw channels. Engines read from a ByteReader and write
// to a ByteWriter; the channels behind them are host files (files.h), memory (tests) or test
// doubles that fail on purpose. Every failure is a RuntimeError with its error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kDefaultBufferSize = 1 << 20;

class InputChannel {
 public:
  virtual ~InputChannel() = default;
  // Reads up to n bytes; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t n) = 0;
  // Total length in bytes, as the file had it when opened.
  virtual std::uint64_t Length() const = 0;
  // Moves the read position; the next Read starts there.
  virtual void Seek(std::uint64_t offset) = 0;
  virtual void Close() {}
  // Whether ReadAt works: then it may be called from several threads at once.
  virtual bool ReadsAtOffsets() const { return false; }
  // Reads up to n bytes from offset without moving the read position; 0 at the end.
  // Requires: ReadsAtOffsets().
  virtual std::size_t ReadAt(char* buffer, std::size_t n, std::uint64_t offset);
  // The host file descriptor, for copies in the kernel; -1 where there is none.
  virtual int HostDescriptor() const { return -1; }
};

class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  virtual void Write(const char* data, std::size_t n) = 0;
  virtual void Close() {}
  // Copies up to n bytes of the host file sourceFd from offset after what was written, in the
  // kernel; returns the count, 0 where the kernel does not copy between the two (the caller
  // writes the bytes itself then).
  virtual std::size_t CopyFromHost(int /*sourceFd*/, std::uint64_t /*offset*/, std::size_t /*n*/) {
    return 0;
  }
  // Tells that n more bytes follow what was written, so that the file system can place them
  // at once (cheaper on ext4 than growing the file write by write); a hint only.
  virtual void Reserve(std::uint64_t /*n*/) {}
};

// Something that "close all files" must close.
class Closable {
 public:
  Closable();
  virtual ~Closable();
  Closable(const Closable&) = delete;
  Closable& operator=(const Closable&) = delete;
  virtual void CloseNow() = 0;
};

// Closes every open reader and writer (writers are flushed first).
void CloseAllFiles();

class ByteReader : public Closable {
 public:
  explicit ByteReader(std::unique_ptr<InputChannel> channel,
                      std::size_t bufferSize = kDefaultBufferSize);
  ~ByteReader() override;

  // The next byte (0-255), or -1 at the physical end. Code 26 is an ordinary byte here.
  int Get() {
    if (pos_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }
  int Peek() {
    if (pos_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  // Reads one text line: it ends at CR, an LF directly after the CR belongs to the line end, and
  // reading ends at the physical end or at the first code 26. Returns false when no line is
  // left. The line excludes its CR (LF).
  bool ReadLine(std::string& line);

  // Up to n bytes into dst; returns the count (less only at the end).
  std::size_t Read(char* dst, std::size_t n);

  // Whether the next ReadLine would return false.
  bool AtTextEnd();

  std::uint64_t Length() const { return channel_->Length(); }
  std::uint64_t Position() const { return consumed_ + pos_; }
  // Reads at an offset beside the buffer, from any thread (see InputChannel::ReadAt): for work
  // spread over threads. Requires: ReadsAtOffsets().
  bool ReadsAtOffsets() const { return channel_->ReadsAtOffsets(); }
  std::size_t ReadAt(char* dst, std::size_t n, std::uint64_t offset) const;
  int HostDescriptor() const { return closed_ ? -1 : channel_->HostDescriptor(); }
  void Seek(std::uint64_t offset);
  void CloseNow() override;

 private:
  bool Refill();

  std::unique_ptr<InputChannel> channel_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;  // bytes before buffer_[0]
  bool textEnded_ = false;      // a code 26 ended the text
  bool closed_ = false;
};

// A buffer of wanted bytes for reading the rest of source, no longer than that rest (a short file
// takes a short buffer); 64 KiB at least, as a source of unknown length tells 0.
std::size_t BufferFor(const ByteReader& source, std::size_t wanted);

class ByteWriter : public Closable {
 public:
  explicit ByteWriter(std::unique_ptr<OutputChannel> channel,
                      std::size_t bufferSize = kDefaultBufferSize);
  // Flushes what is left; errors are swallowed here, so call Close() on the normal path.
  ~ByteWriter() override;

  void Put(char c) {
    if (used_ == capacity_) FlushBuffer();
    buffer_[used_++] = c;
  }
  void Write(std::string_view bytes);
  // The bytes followed by CR LF.
  void WriteLine(std::string_view bytes);
  void Flush();
  // Flushes, then copies as OutputChannel::CopyFromHost does.
  std::size_t CopyFromHost(int sourceFd, std::uint64_t offset, std::size_t n);
  // Flushes, then passes the hint on as OutputChannel::Reserve does.
  void Reserve(std::uint64_t n);
  // Flushes and closes; failures raise their error.
  void Close();
  void CloseNow() override;

 private:
  void FlushBuffer();

  std::unique_ptr<OutputChannel> channel_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool closed_ = false;
};

// A buffer of the calling thread, of size bytes at least, kept for its next calls: copies of
// many short files would otherwise take fresh memory from the system for each. Valid until the
// next call on the same thread.
char* ThreadBuffer(std::size_t size);

// What a copy counts in each block of the rest (lines, say). It is called on worker threads where
// the kernel copies, so it must use nothing but the block.
using BlockCount = std::function<std::size_t(std::string_view block)>;

// Writes the rest of source (from its position to its end) to sink, and calls counted with the
// count of each of its blocks in order, on this thread: the blocks are cut where the offset in
// source is a multiple of blockSize. Where both are host files that the kernel copies between,
// the kernel copies on this thread while the blocks are counted on threads beside it, and each
// count is given once the copy has passed its block; otherwise each block is read, written and
// counted. When counted throws, the copy stops there.
void CopyRestCounting(ByteReader& source, ByteWriter& sink, std::size_t blockSize,
                      const BlockCount& count, const std::function<void(std::size_t)>& counted);

// In-memory channels, for tests and for small in-program buffers.
class MemoryInput : public InputChannel {
 public:
  explicit MemoryInput(std::string data) : data_(std::move(data)) {}
  std::size_t Read(char* buffer, std::size_t n) override;
  std::uint64_t Length() const override { return data_.size(); }
  void Seek(std::uint64_t offset) override { pos_ = offset > data_.size() ? data_.size() : offset; }
  bool ReadsAtOffsets() const override { return true; }
  std::size_t ReadAt(char* buffer, std::size_t n, std::uint64_t offset) override;

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

class MemoryOutput : public OutputChannel {
 public:
  // The bytes land in *target, which must outlive the channel.
  explicit MemoryOutput(std::string* target) : target_(target) {}
  void Write(const char* data, std::size_t n) override { target_->append(data, n); }

 private:
  std::string* target_;
};

std::unique_ptr<ByteReader> ReaderOver(std::string data, std::size_t bufferSize = 4096);
std::unique_ptr<ByteWriter> WriterInto(std::string* target, std::size_t bufferSize = 4096);

}  // namespace qv
