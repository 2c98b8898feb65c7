#include "line_tools/reformat_copy.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>

#include "line_tools/byte_scan.h"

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

// The bytes after which the source line counter advances.
constexpr bool IsSourceLineEnd(std::uint8_t c) { return c == 10 || c == 12 || c == 26; }

// The length of the run of plain bytes at the start of bytes, at most limit.
std::size_t PlainRun(const char* bytes, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && kClasses[static_cast<std::uint8_t>(bytes[n])] == kPlain) ++n;
  return n;
}

// The state of one copy: the pending output line, its break position, the numbering prefixes
// and the line width that follows from them.
class Reformatter {
 public:
  Reformatter(const ReformatCopyOptions& options, ByteWriter& target)
      : options_(options), target_(target) {
    const auto low = static_cast<std::int16_t>(options.lineLength & 0xFFFF);
    baseLength_ = std::max<std::int64_t>(10, low);
    numbering_ = options.lineNumberMode == 1 || options.lineNumberMode == 2;
    codeMode_ = options.codeMode == 1 || options.codeMode == 2 ? options.codeMode : 0;
    atLineStart_ = numbering_;
    // Every code from 32 on is appended as it stands unless braces change or blanks are dropped.
    runsAsIs_ = options.spaceMode != 1 && !Brackets();
    UpdatePrefix(1);
    pending_.reserve(static_cast<std::size_t>(baseLength_) + 16);
  }

  // From the start of an output line without numbers, text that is appended as it stands is
  // written straight from bytes (at most n): a whole line up to its LF or CR LF, or the part of
  // a long line up to its break. Returns the bytes taken (0: none) and sets lineEnded when the
  // line end was taken too.
  std::size_t WriteStraight(const char* bytes, std::size_t n, bool& lineEnded) {
    lineEnded = false;
    if (!pending_.empty() || numbering_ || !runsAsIs_) return 0;
    const std::size_t run = FindOutside(bytes, std::min(n, width_ + 1), n, 32, 255);
    if (run > width_) return WriteUpToBreak(bytes);
    std::size_t end = run;
    if (end < n && bytes[end] == '\r') ++end;
    if (end >= n || bytes[end] != '\n') return 0;
    target_.Write(std::string_view(bytes, run));
    target_.Write("\r\n");
    ++written_;
    lineEnded = true;
    return end + 1;
  }

  // Appends the longest run at the start of bytes (at most n, of readable) that is appended as
  // it stands and fits the line; returns its length. Its break points are found when needed.
  std::size_t AppendRun(const char* bytes, std::size_t n, std::size_t readable) {
    if (pending_.size() >= width_) return 0;
    const std::size_t room = std::min(n, width_ - pending_.size());
    const std::size_t run =
        runsAsIs_ ? FindOutside(bytes, room, readable, 32, 255) : PlainRun(bytes, room);
    pending_.append(bytes, run);
    return run;
  }

  // Handles one byte of the range; false when the reading stops at an EOF sign.
  bool Process(std::uint8_t c) {
    const bool goOn = Handle(c);
    if (pending_.size() > width_) {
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
    if (numbering_ && !pending_.empty()) prefix = continuation_;
    WriteLine(prefix, pending_);
    pending_.clear();
  }

  std::int64_t LinesWritten() const { return written_; }

 private:
  // bytes holds width + 1 bytes appended as they stand: the overflow comes with the last one.
  // The line is broken as BreakLongLine would break it; the rest stays pending.
  std::size_t WriteUpToBreak(const char* bytes) {
    std::size_t cut = 0;
    for (std::size_t i = width_; i > 0 && cut == 0; --i) {
      if (kBreakChars[static_cast<std::uint8_t>(bytes[i - 1])]) cut = i;
    }
    if (cut < 10 || options_.spaceMode == 2) cut = width_;
    target_.Write(std::string_view(bytes, cut));
    target_.Write("\r\n");
    ++written_;
    pending_.assign(bytes + cut, width_ + 1 - cut);
    breakPos_ = 0;
    unmarked_ = pending_.size();
    return width_ + 1;
  }

  bool Handle(std::uint8_t c) {
    switch (kClasses[c]) {
      case kPlain:
        pending_.push_back(static_cast<char>(c));
        return true;
      case kBreakSign:
        pending_.push_back(static_cast<char>(c));
        MarkBreak();
        return true;
      case kBlank:
        if (options_.spaceMode != 1 || !pending_.empty()) pending_.push_back(' ');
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
        pending_.push_back(Brackets() ? '[' : '{');
        return true;
      case kCloseBrace:
        pending_.push_back(Brackets() ? ']' : '}');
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
    if (pending_.size() + 8 >= width_) {
      lineEnd_ = true;
      return;
    }
    if (!(pending_.empty() && options_.spaceMode == 1))
      pending_.append(8 - pending_.size() % 8, ' ');
    MarkBreak();
  }

  bool Brackets() const { return codeMode_ == 2 && options_.bracesToBrackets; }

  void AppendCode(std::uint8_t c, char symbol) {
    if (codeMode_ == 1) {
      pending_.push_back(symbol);
    } else if (codeMode_ == 2) {
      pending_.push_back('{');
      pending_.append(std::to_string(c));
      pending_.push_back('}');
    }
  }

  void MarkBreak() {
    ResolveBreaks();
    if (pending_.size() <= width_) breakPos_ = pending_.size();
  }

  // Break points are marked in order, so the last one counts: the last break character of the
  // text appended since the previous mark, if it lies within the width.
  void ResolveBreaks() {
    for (std::size_t i = std::min(pending_.size(), width_); i > unmarked_; --i) {
      if (kBreakChars[static_cast<std::uint8_t>(pending_[i - 1])]) {
        breakPos_ = i;
        break;
      }
    }
    unmarked_ = pending_.size();
  }

  void BreakLongLine() {
    ResolveBreaks();
    if (breakPos_ < 10 || options_.spaceMode == 2) breakPos_ = width_;
    const std::size_t start = options_.spaceMode == 1 && pending_[0] == ' ' ? 1 : 0;
    std::string_view prefix;
    if (numbering_) {
      prefix = atLineStart_ ? std::string_view(number_) : std::string_view(continuation_);
      atLineStart_ = false;
    }
    WriteLine(prefix, std::string_view(pending_).substr(start, breakPos_ - start));
    pending_.erase(0, breakPos_);
    // What is left holds no break point: the last one was the break, the overflow is not one.
    breakPos_ = 0;
    unmarked_ = pending_.size();
  }

  void EndLine() {
    std::string_view prefix;
    bool renumber = false;
    if (options_.lineNumberMode == 1) {
      prefix = atLineStart_ ? std::string_view(number_) : std::string_view(continuation_);
      atLineStart_ = false;
    } else if (options_.lineNumberMode == 2) {
      if (atLineStart_) {
        renumber = !pending_.empty();
        if (renumber) prefix = number_;
      } else {
        renumber = true;
        if (!pending_.empty()) prefix = continuation_;
      }
    }
    pending_.append("\r\n");
    WriteLine(prefix, pending_, false);
    pending_.clear();
    lineEnd_ = false;
    breakPos_ = 0;
    unmarked_ = 0;
    if (renumber) {
      ++running_;
      atLineStart_ = true;
      UpdatePrefix(running_);
    }
  }

  // The number prefix for a line number, the continuation blanks as long as it and the width.
  void UpdatePrefix(std::int64_t lineNumber) {
    if (!numbering_) {
      width_ = static_cast<std::size_t>(baseLength_);
      return;
    }
    number_ = std::to_string(lineNumber);
    number_.push_back(kNumberMark);
    continuation_.assign(number_.size(), ' ');
    width_ = static_cast<std::size_t>(
        std::max<std::int64_t>(10, baseLength_ - static_cast<std::int64_t>(continuation_.size())));
  }

  // text ends with its CR LF already unless endLine.
  void WriteLine(std::string_view prefix, std::string_view text, bool endLine = true) {
    if (!prefix.empty()) target_.Write(prefix);
    target_.Write(text);
    if (endLine) target_.Write("\r\n");
    ++written_;
  }

  static constexpr char kFormFeedSymbol = static_cast<char>(220);  // "▄"
  static constexpr char kTabSymbol = static_cast<char>(223);       // "▀"
  static constexpr char kEofSymbol = static_cast<char>(221);       // "▌"
  static constexpr char kOtherSymbol = static_cast<char>(248);     // "°"

  const ReformatCopyOptions& options_;
  ByteWriter& target_;
  std::int64_t baseLength_ = 80;
  bool numbering_ = false;
  int codeMode_ = 0;
  bool runsAsIs_ = false;
  std::string pending_;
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

ReformatCopyResult RunReformatCopy(const ReformatCopyOptions& options, ByteReader& source,
                                   ByteWriter& target,
                                   const std::function<void(std::int64_t)>& progress) {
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
  const auto buffer = std::make_unique<char[]>(chunk);
  bool stop = counter > last;
  bool lineEnded = false;
  while (!stop) {
    const std::size_t n = source.Read(buffer.get(), chunk);
    if (n == 0) break;
    const char* bytes = buffer.get();
    std::size_t i = 0;
    while (i < n && !stop) {
      if (counter < options.firstLine) {
        while (i < n && !IsSourceLineEnd(static_cast<std::uint8_t>(bytes[i]))) ++i;
        if (i == n) break;
      } else if (const std::size_t taken = formatter.WriteStraight(bytes + i, n - i, lineEnded);
                 taken > 0) {
        i += taken;
        if (lineEnded) {
          ++counter;
          stop = counter > last;
        }
        continue;
      } else if (const std::size_t run = formatter.AppendRun(bytes + i, n - i, n - i); run > 0) {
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
  return result;
}

}  // namespace qv
