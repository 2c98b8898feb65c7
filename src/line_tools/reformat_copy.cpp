#include "line_tools/reformat_copy.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "line_tools/byte_scan.h"
#include "platform/stream_threads.h"

namespace qv {
namespace {

enum ByteClass : std::uint8_t {
  kPlain,
  kBreakSign,
  kBlank,
  kFormFeed,
  kTab,
  kEofSign,
  kLineFeed,
  kCarriageReturn,
  kControl,
  kOpenBrace,
  kCloseBrace,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 32; ++c) table[c] = kControl;
  for (const char c : std::string_view(").,-:;_")) table[static_cast<std::uint8_t>(c)] = kBreakSign;
  table[' '] = kBlank;
  table[12] = kFormFeed;
  table[9] = kTab;
  table[26] = kEofSign;
  table[10] = kLineFeed;
  table[13] = kCarriageReturn;
  table['{'] = kOpenBrace;
  table['}'] = kCloseBrace;
  return table;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr std::array<bool, 256> MakeBreakChars() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(").,-:;_ }")) table[static_cast<std::uint8_t>(c)] = true;
  return table;
}

// The bytes after which a line may be broken, when they are appended as they are.
constexpr std::array<bool, 256> kBreakChars = MakeBreakChars();

// Bytes readable beyond the end of a read, for whole vector reads.
constexpr std::size_t kReadSlack = 256;

// The bytes after which the source line counter advances.
constexpr bool IsSourceLineEnd(std::uint8_t c) { return c == 10 || c == 12 || c == 26; }

// The length of the run of plain bytes at the start of bytes, at most limit.
std::size_t PlainRun(const char* bytes, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && kClasses[static_cast<std::uint8_t>(bytes[n])] == kPlain) ++n;
  return n;
}

// The state of one copy: the pending output line, its break position, the numbering prefixes
// and the line width that follows from them. The copy is built in a buffer of its own and the
// pending text is its tail, behind room for the prefix, so that a finished line is written
// where it stands: breaking a line only inserts its CR LF and moves the short rest.
class Reformatter {
 public:
  Reformatter(const ReformatCopyOptions& options, ByteWriter& target)
      : options_(options), target_(target) {
    const auto low = static_cast<std::int16_t>(options.lineLength & 0xFFFF);
    baseLength_ = std::max<std::int64_t>(10, low);
    numbering_ = options.lineNumberMode == 1 || options.lineNumberMode == 2;
    codeMode_ = options.codeMode == 1 || options.codeMode == 2 ? options.codeMode : 0;
    atLineStart_ = numbering_;
    // Every code from 32 on is appended as it stands unless braces change (a blank that would
    // start the pending text with spaceMode 1 is left to Process).
    runsAsIs_ = !Brackets();
    straight_ = runsAsIs_ && !numbering_ && options.spaceMode != 1;
    // The pending text stays below the width plus a code written in braces.
    out_.resize(kBlock + static_cast<std::size_t>(baseLength_) + kSlack);
    UpdatePrefix(1);
  }

  // Whether lines may go straight from the source to the copy, which needs the source's codes
  // below 32 marked (MarkControls).
  bool Straight() const { return straight_; }

  // From the start of an output line without numbers, lines of bytes from 32 on (or empty ones)
  // are written straight from chunk[from, n): broken where they overflow, up to their LF or
  // CR LF, as long as fewer than budget lines have ended, and the last one up to another
  // control code, where its rest becomes the pending text. controls marks the chunk's codes
  // below 32. Returns the bytes taken (0: none) and sets linesEnded to the LFs taken. chunk
  // must stay readable 63 bytes beyond n.
  std::size_t WriteStraight(const char* chunk, std::size_t from, std::size_t n,
                            const std::uint64_t* controls, std::int64_t budget,
                            std::int64_t& linesEnded) {
    linesEnded = 0;
    if (!straight_ || PendingSize() > 0) return 0;
    // Kept in locals: the stores through char pointers would make the members round trips.
    char* const copy = out_.data();
    std::size_t used = used_;
    std::int64_t lines = 0;
    auto writeLine = [&](const char* text, std::size_t length) {
      CopyWhole(copy + used, text, length);
      used += length;
      copy[used] = '\r';
      copy[used + 1] = '\n';
      used += 2;
      ++lines;
      if (used >= kBlock) {
        used_ = lineStart_ = textStart_ = used;
        FlushBlocks();
        used = used_;
      }
    };
    const std::size_t width = width_;
    const bool divide = options_.spaceMode == 2;
    std::size_t pos = from;
    while (linesEnded < budget) {
      const char* line = chunk + pos;
      const std::size_t end = NextControl(controls, pos) - pos;
      std::size_t start = 0;
      std::size_t marked = 0;  // break characters before it were passed over by a break
      while (end - start > width) {
        std::size_t cut = FindLastBreak(line + start, std::max(marked, start) - start, width);
        if (cut < 10 || divide) cut = width;
        writeLine(line + start, cut);
        marked = start + width + 1;
        start += cut;
      }
      const std::size_t rest = end - start;
      std::size_t after = pos + end;
      if (after < n && chunk[after] == '\r') ++after;
      if (after < n && chunk[after] == '\n') {
        writeLine(line + start, rest);
        ++linesEnded;
        pos = after + 1;
        continue;
      }
      std::memcpy(copy + used, line + start, rest);
      unmarked_ = std::max(marked, start) - start;
      written_ += lines;
      lineStart_ = textStart_ = used;
      used_ = used + rest;
      return pos + end - from;
    }
    written_ += lines;
    used_ = lineStart_ = textStart_ = used;
    return pos - from;
  }

  // Appends the longest run at the start of bytes (at most n) that is appended as it stands,
  // breaking the line whenever it overflows; returns its length (0: the first byte is left to
  // Process). bytes must stay readable 15 bytes beyond n.
  std::size_t AppendRun(const char* bytes, std::size_t n) {
    if (!runsAsIs_) return AppendPlain(bytes, n);
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first < 32 || (first == ' ' && options_.spaceMode == 1 && PendingSize() == 0)) return 0;
    std::size_t taken = 0;
    for (;;) {
      const std::size_t limit = std::min(n - taken, width_ + 1 - PendingSize());
      const std::size_t copied = CopyPrintable(bytes + taken, limit, out_.data() + used_);
      used_ += copied;
      taken += copied;
      if (PendingSize() <= width_) return taken;
      BreakLongLine();
    }
  }

  // Handles one byte of the range; false when the reading stops at an EOF sign.
  bool Process(std::uint8_t c) {
    const bool goOn = Handle(c);
    if (PendingSize() > width_) {
      BreakLongLine();
      // A line end that came with the overflow still ends the rest as its own line.
      if (lineEnd_ && goOn) EndLine();
    } else if (lineEnd_ && goOn) {
      EndLine();
    }
    return goOn;
  }

  // After a source line end, in or out of the range.
  void SourceLineEnded(std::int64_t counter) {
    if (options_.lineNumberMode != 1) return;
    atLineStart_ = true;
    UpdatePrefix(counter);
  }

  void Finish() {
    std::string_view prefix;
    if (numbering_ && PendingSize() > 0) prefix = continuation_;
    WriteLine(prefix);
    target_.Write(std::string_view(out_.data(), lineStart_));
  }

  std::int64_t LinesWritten() const { return written_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;  // the copy is written in blocks of this size
  static constexpr std::size_t kSlack = 256;      // prefix, a code in braces, vector stores

  // With braces changed, only the bytes without a rule of their own, up to the width.
  std::size_t AppendPlain(const char* bytes, std::size_t n) {
    if (PendingSize() >= width_) return 0;
    const std::size_t run = PlainRun(bytes, std::min(n, width_ - PendingSize()));
    std::memcpy(out_.data() + used_, bytes, run);
    used_ += run;
    return run;
  }

  std::size_t PendingSize() const { return used_ - textStart_; }
  char* Text() { return out_.data() + textStart_; }
  void Append(char c) { out_[used_++] = c; }

  bool Handle(std::uint8_t c) {
    switch (kClasses[c]) {
      case kPlain:
        Append(static_cast<char>(c));
        return true;
      case kBreakSign:
        Append(static_cast<char>(c));
        MarkBreak();
        return true;
      case kBlank:
        if (options_.spaceMode != 1 || PendingSize() > 0) Append(' ');
        MarkBreak();
        return true;
      case kFormFeed:
        AppendCode(c, kFormFeedSymbol);
        lineEnd_ = true;
        MarkBreak();
        return true;
      case kTab:
        HandleTab();
        return true;
      case kEofSign:
        AppendCode(c, kEofSymbol);
        lineEnd_ = true;
        if (options_.stopAtEof == 1) return false;
        MarkBreak();
        return true;
      case kLineFeed:
        lineEnd_ = true;
        return true;
      case kCarriageReturn:
        return true;
      case kControl:
        AppendCode(c, kOtherSymbol);
        MarkBreak();
        return true;
      case kOpenBrace:
        Append(Brackets() ? '[' : '{');
        return true;
      case kCloseBrace:
        Append(Brackets() ? ']' : '}');
        MarkBreak();
        return true;
      default:
        return true;
    }
  }

  void HandleTab() {
    if (codeMode_ != 0) {
      AppendCode(9, kTabSymbol);
      MarkBreak();
      return;
    }
    const std::size_t size = PendingSize();
    if (size + 8 >= width_) {
      lineEnd_ = true;
      return;
    }
    if (!(size == 0 && options_.spaceMode == 1)) {
      const std::size_t blanks = 8 - size % 8;
      std::memset(out_.data() + used_, ' ', blanks);
      used_ += blanks;
    }
    MarkBreak();
  }

  bool Brackets() const { return codeMode_ == 2 && options_.bracesToBrackets; }

  void AppendCode(std::uint8_t c, char symbol) {
    if (codeMode_ == 1) {
      Append(symbol);
    } else if (codeMode_ == 2) {
      Append('{');
      used_ = static_cast<std::size_t>(
          std::to_chars(out_.data() + used_, out_.data() + out_.size(), c).ptr - out_.data());
      Append('}');
    }
  }

  void MarkBreak() {
    ResolveBreaks();
    if (PendingSize() <= width_) breakPos_ = PendingSize();
  }

  // Break points are marked in order, so the last one counts: the last break character of the
  // text appended since the previous mark, if it lies within the width.
  void ResolveBreaks() {
    const char* text = Text();
    for (std::size_t i = std::min(PendingSize(), width_); i > unmarked_; --i) {
      if (kBreakChars[static_cast<std::uint8_t>(text[i - 1])]) {
        breakPos_ = i;
        break;
      }
    }
    unmarked_ = PendingSize();
  }

  // Writes the pending text up to the break position as a line; the rest stays pending.
  void BreakLongLine() {
    ResolveBreaks();
    if (breakPos_ < 10 || options_.spaceMode == 2) breakPos_ = width_;
    if (numbering_) {
      SetPrefix(atLineStart_ ? std::string_view(number_) : std::string_view(continuation_));
      atLineStart_ = false;
    }
    const std::size_t rest = PendingSize() - breakPos_;
    std::size_t lineEnd = textStart_ + breakPos_;
    if (options_.spaceMode == 1 && Text()[0] == ' ') {
      std::memmove(Text(), Text() + 1, breakPos_ - 1);
      --lineEnd;
    }
    // The rest moves behind the CR LF and the room for the next prefix.
    const std::size_t restStart = lineEnd + 2 + prefixRoom_;
    std::memmove(out_.data() + restStart, out_.data() + textStart_ + breakPos_, rest);
    out_[lineEnd] = '\r';
    out_[lineEnd + 1] = '\n';
    ++written_;
    lineStart_ = lineEnd + 2;
    textStart_ = restStart;
    used_ = restStart + rest;
    // What is left holds no break point: the last one was the break, the overflow is not one.
    breakPos_ = 0;
    unmarked_ = rest;
    FlushBlocks();
  }

  void EndLine() {
    std::string_view prefix;
    bool renumber = false;
    if (options_.lineNumberMode == 1) {
      prefix = atLineStart_ ? std::string_view(number_) : std::string_view(continuation_);
      atLineStart_ = false;
    } else if (options_.lineNumberMode == 2) {
      if (atLineStart_) {
        renumber = PendingSize() > 0;
        if (renumber) prefix = number_;
      } else {
        renumber = true;
        if (PendingSize() > 0) prefix = continuation_;
      }
    }
    WriteLine(prefix);
    lineEnd_ = false;
    breakPos_ = 0;
    unmarked_ = 0;
    if (renumber) {
      ++running_;
      atLineStart_ = true;
      UpdatePrefix(running_);
    }
    FlushBlocks();
  }

  // Puts prefix in front of the pending text, which becomes a line with CR LF; the next line
  // starts empty behind it.
  void WriteLine(std::string_view prefix) {
    if (prefix.size() != prefixRoom_) MoveText(lineStart_ + prefix.size());
    // An empty view may hold no pointer at all.
    if (!prefix.empty()) std::memcpy(out_.data() + lineStart_, prefix.data(), prefix.size());
    Append('\r');
    Append('\n');
    ++written_;
    lineStart_ = used_;
    textStart_ = used_ + prefixRoom_;
    used_ = textStart_;
  }

  // Writes the prefix into its room before the pending text.
  void SetPrefix(std::string_view prefix) {
    std::memcpy(out_.data() + lineStart_, prefix.data(), prefix.size());
  }

  // Moves the pending text so that it starts at start.
  void MoveText(std::size_t start) {
    const std::size_t size = PendingSize();
    std::memmove(out_.data() + start, Text(), size);
    textStart_ = start;
    used_ = start + size;
  }

  // The number prefix for a line number, the continuation blanks as long as it, the room for
  // them before the pending text and the width.
  void UpdatePrefix(std::int64_t lineNumber) {
    if (!numbering_) {
      width_ = static_cast<std::size_t>(baseLength_);
      return;
    }
    number_ = std::to_string(lineNumber);
    number_.push_back(kNumberMark);
    continuation_.assign(number_.size(), ' ');
    prefixRoom_ = number_.size();
    MoveText(lineStart_ + prefixRoom_);
    width_ = static_cast<std::size_t>(
        std::max<std::int64_t>(10, baseLength_ - static_cast<std::int64_t>(continuation_.size())));
  }

  // Writes the finished lines in whole blocks, so that the copy is written at block offsets.
  void FlushBlocks() {
    while (lineStart_ >= kBlock) {
      target_.Write(std::string_view(out_.data(), kBlock));
      std::memmove(out_.data(), out_.data() + kBlock, used_ - kBlock);
      lineStart_ -= kBlock;
      textStart_ -= kBlock;
      used_ -= kBlock;
    }
  }

  static constexpr char kFormFeedSymbol = Glyph("▄");
  static constexpr char kTabSymbol = Glyph("▀");
  static constexpr char kEofSymbol = Glyph("▌");
  static constexpr char kOtherSymbol = Glyph("°");

  const ReformatCopyOptions& options_;
  ByteWriter& target_;
  std::int64_t baseLength_ = 80;
  bool numbering_ = false;
  int codeMode_ = 0;
  bool runsAsIs_ = false;
  bool straight_ = false;  // whole lines may go from the source to the copy
  std::vector<char> out_;
  std::size_t lineStart_ = 0;   // where the pending line's prefix goes
  std::size_t prefixRoom_ = 0;  // the length of the prefixes
  std::size_t textStart_ = 0;   // the pending text: out_[textStart_, used_)
  std::size_t used_ = 0;
  std::size_t breakPos_ = 0;
  std::size_t unmarked_ = 0;  // break characters from here on are not marked yet
  std::size_t width_ = 80;
  bool lineEnd_ = false;
  bool atLineStart_ = false;
  std::int64_t running_ = 1;
  std::string number_;
  std::string continuation_;
  std::int64_t written_ = 0;
};

}  // namespace

namespace {

// The copy of the source's lines as the options say.
template <class Source>
ReformatCopyResult ReformatThrough(const ReformatCopyOptions& options, Source& source,
                                   ByteWriter& target, const LineProgress& progress) {
  ReformatCopyResult result;
  if (options.firstLine < 1) return result;
  result.ran = true;
  // "To the end" has no line limit, so very large files are copied whole.
  const std::int64_t last =
      options.lastLine == 0 ? std::numeric_limits<std::int64_t>::max() : options.lastLine;
  Reformatter formatter(options, target);
  std::int64_t counter = 1;
  std::int64_t reported = counter;
  const std::size_t chunk = std::max<std::size_t>(options.chunkSize, 1);
  // Room for the vector reads beyond the bytes read.
  const auto buffer = std::make_unique<char[]>(chunk + kReadSlack);
  std::vector<std::uint64_t> controls(chunk / 64 + 2);
  bool stop = counter > last;
  std::int64_t linesEnded = 0;
  while (!stop) {
    const std::size_t n = source.Read(buffer.get(), chunk);
    if (n == 0) break;
    const char* bytes = buffer.get();
    if (formatter.Straight()) MarkControls(bytes, n, controls.data());
    std::size_t i = 0;
    while (i < n && !stop) {
      if (counter < options.firstLine) {
        while (i < n && !IsSourceLineEnd(static_cast<std::uint8_t>(bytes[i]))) ++i;
        if (i == n) break;
      } else if (const std::size_t taken = formatter.WriteStraight(bytes, i, n, controls.data(),
                                                                   last - counter + 1, linesEnded);
                 taken > 0) {
        i += taken;
        counter += linesEnded;
        stop = counter > last;
        continue;
      } else if (const std::size_t run = formatter.AppendRun(bytes + i, n - i); run > 0) {
        i += run;
        continue;
      }
      const auto c = static_cast<std::uint8_t>(bytes[i++]);
      if (c == 13) continue;  // dropped, and nothing else happens
      if (counter >= options.firstLine && !formatter.Process(c)) {
        // The EOF sign that stops the reading still ends its source line.
        ++counter;
        stop = true;
        break;
      }
      if (IsSourceLineEnd(c)) {
        ++counter;
        formatter.SourceLineEnded(counter);
        stop = counter > last;
      }
    }
    // The counter is reported once a buffer, which is also where Esc is seen.
    if (progress && counter != reported) progress(reported = counter);
  }
  formatter.Finish();
  result.linesInCopy = formatter.LinesWritten();
  result.lineEndsRead = counter - 1;
  result.lastLine = options.lastLine == 0 ? result.lineEndsRead : options.lastLine;
  return result;
}

}  // namespace

ReformatCopyResult RunReformatCopy(const ReformatCopyOptions& options, ByteReader& source,
                                   ByteWriter& target, const LineProgress& progress) {
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source);
  ReformatCopyResult result;
  WriteBehindWith(target, [&](WriteBehind& behind) {
    ByteWriter out(std::make_unique<BehindChannel>(behind), std::size_t{1} << 16);
    result = ReformatThrough(options, *ahead, out, progress);
    out.Close();
  });
  return result;
}

}  // namespace qv
