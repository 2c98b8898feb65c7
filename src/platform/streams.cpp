#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_set>

#include "platform/errors.h"
#include "platform/ordered_pool.h"

namespace qv {
namespace {

std::unordered_set<Closable*>& OpenFiles() {
  static std::unordered_set<Closable*> open;
  return open;
}

// Worker threads make streams of their own (output gathered in memory).
std::mutex& OpenFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Closable::Closable() {
  const std::lock_guard<std::mutex> lock(OpenFilesMutex());
  OpenFiles().insert(this);
}

Closable::~Closable() {
  const std::lock_guard<std::mutex> lock(OpenFilesMutex());
  OpenFiles().erase(this);
}

void CloseAllFiles() {
  // Every file is closed even when one fails to flush; the first failure is raised afterwards.
  std::unordered_set<Closable*> open;
  {
    const std::lock_guard<std::mutex> lock(OpenFilesMutex());
    open = OpenFiles();
  }
  std::exception_ptr firstFailure;
  for (Closable* file : open) {
    try {
      file->CloseNow();
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

ByteReader::ByteReader(std::unique_ptr<InputChannel> channel, std::size_t bufferSize)
    : channel_(std::move(channel)),
      buffer_(new char[std::max<std::size_t>(bufferSize, 1)]),
      capacity_(std::max<std::size_t>(bufferSize, 1)) {}

ByteReader::~ByteReader() { CloseNow(); }

void ByteReader::CloseNow() {
  if (closed_) return;
  closed_ = true;
  pos_ = end_ = 0;
  channel_->Close();
}

bool ByteReader::Refill() {
  if (closed_) RaiseError(kErrBadFileName);
  consumed_ += end_;
  pos_ = end_ = 0;
  end_ = channel_->Read(buffer_.get(), capacity_);
  return end_ > 0;
}

bool ByteReader::ReadLine(std::string& line) {
  line.clear();
  if (textEnded_) return false;
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !Refill()) return any;
    any = true;
    const char* start = buffer_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    // Two memchr passes beat a byte loop several times over on long lines.
    const void* cr = std::memchr(start, '\r', avail);
    std::size_t n = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : avail;
    if (const void* eof = std::memchr(start, 26, n)) {
      n = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
    }
    line.append(start, n);
    pos_ += n;
    if (n == avail) continue;
    if (start[n] == 26) {
      textEnded_ = true;
      ++pos_;
      // A line cut by the end-of-file sign counts only when it holds something.
      return !line.empty();
    }
    ++pos_;  // the CR
    if (Peek() == '\n') ++pos_;
    return true;
  }
}

bool ByteReader::AtTextEnd() {
  if (textEnded_) return true;
  const int next = Peek();
  return next < 0 || next == 26;
}

std::size_t BufferFor(const ByteReader& source, std::size_t wanted) {
  constexpr std::uint64_t kShortest = 64 << 10;
  const std::uint64_t rest = source.Length() - std::min(source.Length(), source.Position());
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::size_t>(wanted, 1), std::max(rest + 1, kShortest)));
}

std::size_t ByteReader::Read(char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (pos_ == end_) {
      // Large requests bypass the buffer.
      if (n - done >= capacity_) {
        if (closed_) RaiseError(kErrBadFileName);
        consumed_ += end_;
        pos_ = end_ = 0;
        const std::size_t got = channel_->Read(dst + done, n - done);
        consumed_ += got;
        if (got == 0) break;
        done += got;
        continue;
      }
      if (!Refill()) break;
    }
    const std::size_t take = std::min(n - done, end_ - pos_);
    std::memcpy(dst + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

std::size_t InputChannel::ReadAt(char*, std::size_t, std::uint64_t) { RaiseError(kErrBadFileName); }

std::size_t ByteReader::ReadAt(char* dst, std::size_t n, std::uint64_t offset) const {
  if (closed_) RaiseError(kErrBadFileName);
  return channel_->ReadAt(dst, n, offset);
}

void ByteReader::Seek(std::uint64_t offset) {
  if (closed_) RaiseError(kErrBadFileName);
  if (offset >= consumed_ && offset <= consumed_ + end_) {
    pos_ = static_cast<std::size_t>(offset - consumed_);
  } else {
    channel_->Seek(offset);
    consumed_ = offset;
    pos_ = end_ = 0;
  }
  textEnded_ = false;
}

ByteWriter::ByteWriter(std::unique_ptr<OutputChannel> channel, std::size_t bufferSize)
    : channel_(std::move(channel)),
      buffer_(new char[std::max<std::size_t>(bufferSize, 1)]),
      capacity_(std::max<std::size_t>(bufferSize, 1)) {}

ByteWriter::~ByteWriter() {
  try {
    CloseNow();
  } catch (...) {
    // A failure here was already raised on the normal path, or the run is unwinding anyway.
  }
}

void ByteWriter::FlushBuffer() {
  if (closed_) RaiseError(kErrBadFileName);
  if (used_ == 0) return;
  const std::size_t n = used_;
  used_ = 0;  // what failed is not written again by the destructor
  channel_->Write(buffer_.get(), n);
}

void ByteWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty view may hold no pointer at all
  if (capacity_ - used_ < bytes.size()) FlushBuffer();
  // A piece of half the buffer or more (a caller's own output buffer) is not copied again.
  if (used_ == 0 && bytes.size() >= capacity_ / 2) {
    channel_->Write(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void ByteWriter::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

void ByteWriter::Flush() { FlushBuffer(); }

std::size_t ByteWriter::CopyFromHost(int sourceFd, std::uint64_t offset, std::size_t n) {
  if (closed_) RaiseError(kErrBadFileName);
  FlushBuffer();
  return channel_->CopyFromHost(sourceFd, offset, n);
}

char* ThreadBuffer(std::size_t size) {
  thread_local std::unique_ptr<char[]> buffer;
  thread_local std::size_t capacity = 0;
  if (capacity < size) {
    buffer = std::make_unique_for_overwrite<char[]>(size);
    capacity = size;
  }
  return buffer.get();
}

void ByteWriter::Reserve(std::uint64_t n) {
  if (closed_) RaiseError(kErrBadFileName);
  FlushBuffer();
  channel_->Reserve(n);
}

namespace {

// The offset at which the kernel's copy starts is a multiple of this.
constexpr std::uint64_t kKernelAlignment = 2 << 20;

// The kernel copies in windows, so that the counts are given (and a stop is seen) soon; a rest
// shorter than a window goes through the buffer.
constexpr std::size_t kKernelWindow = 16 << 20;

// Counting runs faster than the kernel's copy: one thread keeps ahead of it, by this many
// windows at most. Each counting thread holds a block, so more of them would only add to the
// peak memory of a copy by the kernel.
constexpr std::size_t kWindowsAhead = 2;

// Reads a whole block at offset (less only at the end).
std::size_t ReadBlockAt(const ByteReader& source, char* block, std::size_t n,
                        std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t got = source.ReadAt(block + done, n - done, offset + done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The end of the block that holds offset: blocks are cut at multiples of blockSize.
std::uint64_t BlockEnd(std::uint64_t offset, std::size_t blockSize, std::uint64_t to) {
  return std::min(to, (offset / blockSize + 1) * blockSize);
}

// Writes [at, end) of source through block; returns where it stopped (short of end only where
// the file ends sooner).
std::uint64_t WriteThroughBlock(const ByteReader& source, ByteWriter& sink, char* block,
                                std::size_t blockSize, std::uint64_t at, std::uint64_t end) {
  while (at < end) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, blockSize));
    const std::size_t n = ReadBlockAt(source, block, want, at);
    if (n == 0) break;
    sink.Write(std::string_view(block, n));
    at += n;
  }
  return at;
}

struct CountedBlock {
  std::uint64_t offset = 0;
  std::size_t length = 0;
  std::size_t count = 0;
};

// The blocks of [from, to) read at their offsets and counted on worker threads, a bounded
// number ahead, their counts handed back in order. They are read into buffers that stay in the
// caches, not mapped: a mapping would end the program if the file were cut short meanwhile.
class BlockCounter {
 public:
  BlockCounter(const ByteReader& source, std::uint64_t from, std::uint64_t to,
               std::size_t blockSize, const BlockCount& count)
      : pool_(1,
              [&source, blockSize, &count](CountedBlock& block) {
                char* buffer = ThreadBuffer(blockSize);
                const std::size_t n = ReadBlockAt(source, buffer, block.length, block.offset);
                block.count = count(std::string_view(buffer, n));
              }),
        blockSize_(blockSize),
        to_(to),
        ahead_(std::max<std::size_t>(kWindowsAhead * kKernelWindow / blockSize, 1)),
        submitted_(from),
        given_(from) {
    Submit();
  }

  // Calls counted for every block not yet given that ends at or before reached.
  void GiveUpTo(std::uint64_t reached, const std::function<void(std::size_t)>& counted) {
    while (given_ < to_ && BlockEnd(given_, blockSize_, to_) <= reached) {
      const CountedBlock block = pool_.TakeOldest();
      given_ = block.offset + block.length;
      Submit();
      counted(block.count);
    }
  }

 private:
  void Submit() {
    while (submitted_ < to_ && pool_.InFlight() < ahead_) {
      const std::uint64_t end = BlockEnd(submitted_, blockSize_, to_);
      pool_.Submit({submitted_, static_cast<std::size_t>(end - submitted_), 0});
      submitted_ = end;
    }
  }

  OrderedPool<CountedBlock> pool_;
  std::size_t blockSize_;
  std::uint64_t to_;
  std::size_t ahead_;
  std::uint64_t submitted_;
  std::uint64_t given_;
};

// The rest read into a block, written and counted, one block after the other.
void CopyRestThroughBlocks(ByteReader& source, ByteWriter& sink, char* block, std::size_t blockSize,
                           const BlockCount& count,
                           const std::function<void(std::size_t)>& counted) {
  for (;;) {
    const std::size_t want = blockSize - static_cast<std::size_t>(source.Position() % blockSize);
    const std::size_t n = source.Read(block, want);
    if (n == 0) return;
    sink.Write(std::string_view(block, n));
    counted(count(std::string_view(block, n)));
  }
}

}  // namespace

void CopyRestCounting(ByteReader& source, ByteWriter& sink, std::size_t blockSize,
                      const BlockCount& count, const std::function<void(std::size_t)>& counted) {
  char* block = ThreadBuffer(blockSize);
  const int sourceFd = source.ReadsAtOffsets() ? source.HostDescriptor() : -1;
  const std::uint64_t from = source.Position();
  const std::uint64_t to = std::max(source.Length(), from);
  sink.Reserve(to - from);
  if (sourceFd < 0 || to - from < kKernelWindow) {
    CopyRestThroughBlocks(source, sink, block, blockSize, count, counted);
    return;
  }
  BlockCounter counter(source, from, to, blockSize, count);
  // The bytes up to a boundary of kKernelAlignment go through the buffer: the page cache then
  // gives the copy its large pages, which makes it faster by half.
  const std::uint64_t head =
      std::min(to, from + (kKernelAlignment - from % kKernelAlignment) % kKernelAlignment);
  std::uint64_t reached = WriteThroughBlock(source, sink, block, blockSize, from, head);
  counter.GiveUpTo(reached, counted);
  while (reached < to) {
    const auto window =
        static_cast<std::size_t>(std::min<std::uint64_t>(to - reached, kKernelWindow));
    const std::size_t copied = sink.CopyFromHost(sourceFd, reached, window);
    if (copied == 0) break;
    reached += copied;
    counter.GiveUpTo(reached, counted);
  }
  // What the kernel left or refused, and what the file gained since it was opened.
  WriteThroughBlock(source, sink, block, blockSize, reached, to);
  counter.GiveUpTo(to, counted);
  source.Seek(to);
  CopyRestThroughBlocks(source, sink, block, blockSize, count, counted);
}

void ByteWriter::Close() {
  if (closed_) return;
  FlushBuffer();
  closed_ = true;
  channel_->Close();
}

void ByteWriter::CloseNow() {
  if (closed_) return;
  try {
    FlushBuffer();
  } catch (...) {
    closed_ = true;
    channel_->Close();
    throw;
  }
  closed_ = true;
  channel_->Close();
}

std::size_t MemoryInput::Read(char* buffer, std::size_t n) {
  const std::size_t take = std::min(n, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, take);
  pos_ += take;
  return take;
}

std::size_t MemoryInput::ReadAt(char* buffer, std::size_t n, std::uint64_t offset) {
  if (offset >= data_.size()) return 0;
  const std::size_t take = std::min<std::size_t>(n, data_.size() - offset);
  std::memcpy(buffer, data_.data() + offset, take);
  return take;
}

std::unique_ptr<ByteReader> ReaderOver(std::string data, std::size_t bufferSize) {
  return std::make_unique<ByteReader>(std::make_unique<MemoryInput>(std::move(data)), bufferSize);
}

std::unique_ptr<ByteWriter> WriterInto(std::string* target, std::size_t bufferSize) {
  return std::make_unique<ByteWriter>(std::make_unique<MemoryOutput>(target), bufferSize);
}

}  // namespace qv
