// Fast scanning shared by the search and flow-text engines: text lines handed out as views into
// a large read buffer (no copy per line), and searches for the next byte of a small set or the
// next control code, a vector at a time. No screen, no shell; read failures pass through.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/control_marks.h"
#include "platform/progress.h"
#include "platform/stream_threads.h"
#include "platform/streams.h"

namespace qv {

// The text lines of a reader, by the same rules as ByteReader::ReadLine: a line ends at CR, an
// LF right after the CR belongs to the line end, the physical end or the first code 26 ends the
// text, and a line cut by either counts only when it holds something.
class LineScanner {
 public:
  // Bytes after the end of every line handed out that may be read (their values are arbitrary).
  static constexpr std::size_t kSlack = 512;

  // Reads in pieces of chunkSize (less for a source known to be shorter).
  explicit LineScanner(ByteReader& source, std::size_t chunkSize = kDefaultBufferSize);

  // The next line without its line end; false when the text has ended. The view stays valid
  // until the next call.
  bool Next(std::string_view& line) {
    bool control = false;
    return Next(line, control);
  }
  // The same, telling whether the line holds a code below 32. Inline for the usual line, which
  // ends in CR LF within the buffer with no other code below 32 before it.
  bool Next(std::string_view& line, bool& control) {
    if (!pendingLf_ && !textEnded_) {
      const std::size_t i = NextControl(pos_);
      if (i + 1 < end_ && buffer_[i] == '\r') {
        line = std::string_view(buffer_.data() + pos_, i - pos_);
        pos_ = i + 1 + (buffer_[i + 1] == '\n' ? 1 : 0);
        control = false;
        continues_ = false;
        return true;
      }
    }
    return NextFromAnyState(line, control);
  }

  // Lines longer than maxPiece bytes are handed out in pieces of about that size, so that the
  // buffer stays bounded; the last piece of a line (possibly empty) is followed by its line end.
  void SetLongLinePieces(std::size_t maxPiece) { maxPiece_ = std::max<std::size_t>(maxPiece, 1); }
  // Reads from here on through a thread of its own, so that the copies out of the system's file
  // cache run beside the line work. Requires: no line handed out yet.
  void ReadAheadOnThread() { ahead_ = std::make_unique<ReadAhead>(source_); }
  // Whether the view handed out last is a piece of a line that goes on.
  bool LineContinues() const { return continues_; }

  // Everything read into the buffer so far, the lines handed out included; kSlack readable
  // bytes follow it. Valid until the next Fills() change.
  std::string_view Buffered() const { return std::string_view(buffer_.data(), end_); }
  // Counts the attempts to read more: each may move, grow or extend the buffer.
  std::uint64_t Fills() const { return fills_; }

 private:
  // Moves the unread rest to the front, grows the buffer when the rest fills it, reads more.
  // False when the source had nothing more.
  bool Fill();
  // Next for every other case: reads more, ends the text, lines with other control codes.
  bool NextFromAnyState(std::string_view& line, bool& control);
  // Marks the codes below 32 of buffer_[from, end_) in controls_ (from from's word on), and the
  // end.
  void MarkControls(std::size_t from);
  // The first index in [from, end_) of a code below 32, or end_. Requires: from <= end_.
  std::size_t NextControl(std::size_t from) const {
    return qv::NextControl(controls_.data(), from);
  }

  ByteReader& source_;
  std::unique_ptr<ReadAhead> ahead_;  // reads source_ when set
  std::size_t chunk_;
  std::size_t capacity_;  // the buffer's bytes for text; kSlack more follow
  std::vector<char> buffer_;
  // Bit i set: buffer_[i] is below 32, or i is end_. Found once per read, so that a line end
  // costs a bit scan.
  std::vector<std::uint64_t> controls_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t fills_ = 0;
  bool sourceEnded_ = false;
  bool textEnded_ = false;
  bool pendingLf_ = false;  // the last line ended with the buffer's last byte, a CR
  std::size_t maxPiece_ = SIZE_MAX;
  bool continues_ = false;  // the last view was a piece of a longer line
};

// The text of a reader in blocks of whole lines, for work on many lines at once: a block ends
// after a line end (a CR and the LF right after it) and holds about blockSize bytes or more, the
// last one ends where the text ends (the physical end or the first code 26, which is dropped).
// Split a block with VisitBlockLines, by the same rules as LineScanner.
class LineBlocks {
 public:
  LineBlocks(ByteReader& source, std::size_t blockSize)
      : source_(source), blockSize_(std::max<std::size_t>(blockSize, 1)) {}
  // The next block into block, its old content replaced; false when the text has ended.
  bool Next(std::string& block);

 private:
  // Reads up to blockSize_ more bytes onto block; false at the end of the text.
  bool ReadMore(std::string& block);

  ByteReader& source_;
  std::size_t blockSize_;
  std::string rest_;  // read after the last block's end
  bool ended_ = false;
};

// Calls visit(line) for each line of a block, without its line end; a piece after the last
// line end counts only when it holds something. Returns the number of lines.
template <class Visit>
std::int64_t VisitBlockLines(std::string_view block, Visit&& visit) {
  std::int64_t lines = 0;
  std::size_t start = 0;
  while (start < block.size()) {
    const void* cr = std::memchr(block.data() + start, '\r', block.size() - start);
    const std::size_t end =
        cr == nullptr ? block.size()
                      : static_cast<std::size_t>(static_cast<const char*>(cr) - block.data());
    visit(block.substr(start, end - start));
    ++lines;
    start = end + 1;
    if (start < block.size() && block[start] == '\n') ++start;
  }
  return lines;
}

// Output gathered in a large buffer and handed to the writer in whole pieces, so that short
// appends cost no call. Flush() at the end; what is not flushed is dropped.
class OutputBuffer {
 public:
  explicit OutputBuffer(ByteWriter& sink, std::size_t size = kDefaultBufferSize)
      : sink_(sink), size_(std::max<std::size_t>(size, 1)), buffer_(new char[size_]) {}

  void Put(char c) {
    if (used_ == size_) Flush();
    buffer_[used_++] = c;
  }
  void Append(std::string_view bytes) {
    if (size_ - used_ < bytes.size()) {
      Flush();
      if (bytes.size() >= size_) {
        sink_.Write(bytes);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Appends the bytes and CR LF.
  void AppendLine(std::string_view bytes) {
    if (size_ - used_ < bytes.size() + 2) {
      Append(bytes);
      Append("\r\n");
      return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
  }
  void Flush() {
    sink_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  ByteWriter& sink_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only written bytes are read
  std::size_t used_ = 0;
};

// A set of byte values with a search for the next member.
class ByteSet {
 public:
  void Add(std::uint8_t byte);
  bool Has(std::uint8_t byte) const { return member_[byte]; }
  bool Empty() const { return count_ == 0; }

  // The first index i in [from, n) with data[i] in the set, or n.
  std::size_t Find(const char* data, std::size_t from, std::size_t n) const;

 private:
  static constexpr int kFew = 4;  // up to this many members are compared a vector at a time
  std::array<bool, 256> member_{};
  std::array<std::uint8_t, kFew> few_{};
  int count_ = 0;
};

// The first index i in [from, n) with data[i] below 32, or n.
std::size_t FindControlCode(const char* data, std::size_t from, std::size_t n);

}  // namespace qv
