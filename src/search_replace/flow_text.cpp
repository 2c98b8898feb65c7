#include "search_replace/flow_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {
namespace {

constexpr char kParagraphSign = 20;

std::string_view TrimEnd(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view TrimStart(std::string_view s, std::size_t most = std::string_view::npos) {
  std::size_t i = 0;
  while (i < s.size() && i < most && s[i] == ' ') ++i;
  return s.substr(i);
}

bool IsCapital(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || u == 142 || u == 153 || u == 154;  // plus Ä, Ö, Ü
}

// Appends what one control code (position p counts from 1) becomes.
void AppendControl(const FlowTextOptions& o, char c, std::size_t p, std::string& out) {
  if (c == '\n' || c == '\r') return;
  if (c == kParagraphSign) {
    if (o.paragraphSign == ParagraphSign::kKept) out += c;
    if (o.paragraphSign == ParagraphSign::kLineEnd) out += "\r\n";
    return;
  }
  if (c == '\t') {
    if (o.keepTabs) {
      out += c;
    } else if (o.tabBlanks > 0 && o.tabBlanks <= 80) {
      out.append(static_cast<std::size_t>(o.tabBlanks), ' ');
    }
    return;
  }
  if (!o.controlCodes || p < 3) out += c;
}

// Blank trimming and the character rules; the result lies in line or in work.
std::string_view CleanLine(const FlowTextOptions& o, std::string_view line, bool control,
                           std::string& work) {
  if (o.trailingBlanks) line = TrimEnd(line);
  if (o.leadingBlanksFirst) line = TrimStart(line);
  std::size_t i = control ? FindControlCode(line.data(), 0, line.size()) : line.size();
  if (i == line.size()) {
    // No control code: the blanks are trimmed already unless only a limit applies.
    if (o.leadingBlanksFirst || (!o.allLeadingBlanks && o.leadingBlankLimit <= 0)) return line;
    if (o.allLeadingBlanks) return TrimStart(line);
    return TrimStart(line, static_cast<std::size_t>(o.leadingBlankLimit));
  }
  work.assign(line.data(), i);
  while (i < line.size()) {
    AppendControl(o, line[i], i + 1, work);
    const std::size_t next = FindControlCode(line.data(), i + 1, line.size());
    work.append(line.data() + i + 1, next - i - 1);
    i = next;
  }
  std::string_view result = work;
  if (o.trailingBlanks) result = TrimEnd(result);
  if (o.allLeadingBlanks) return TrimStart(result);
  if (o.leadingBlankLimit > 0) {
    return TrimStart(result, static_cast<std::size_t>(o.leadingBlankLimit));
  }
  return result;
}

// Whether a blank is added after a line whose result ends with this byte: after any byte but a
// hyphen, LF, paragraph sign, CR and blank.
bool BlankFollows(char last) {
  constexpr std::uint64_t kNoBlankAfter = std::uint64_t{1} << '-' | std::uint64_t{1} << '\n' |
                                          std::uint64_t{1} << kParagraphSign |
                                          std::uint64_t{1} << '\r' | std::uint64_t{1} << ' ';
  const auto code = static_cast<unsigned char>(last);
  return code >= 64 || ((kNoBlankAfter >> code) & 1) == 0;
}

class FlowWriter {
 public:
  FlowWriter(const FlowTextOptions& options, OutputBuffer& sink) : o_(options), sink_(sink) {}

  // Hyphen restore, added blank, hyphen removal, and the line end after short results.
  void Put(std::string_view body) {
    const bool dash = hyphenState_ == 1 && body.size() > 1 && IsCapital(body.front());
    hyphenState_ = 0;
    const std::size_t length = body.size() + (dash ? 1 : 0);
    const char last = body.empty() ? '\0' : body.back();
    const bool blank = o_.addBlank && length > 0 && BlankFollows(last);
    if (!blank && o_.hyphens && last == '-') {
      body.remove_suffix(1);
      hyphenState_ = 1;
    }
    if (dash) sink_.Put('-');
    sink_.Append(body);
    if (blank) sink_.Put(' ');
    const std::size_t total = body.size() + (dash ? 1 : 0) + (blank ? 1 : 0);
    const bool endsWithLf = !blank && !body.empty() && body.back() == '\n';
    if (total <= 2 && !endsWithLf) sink_.Append("\r\n");
  }

  // A line too long to hold, in pieces: the same rules as CleanLine and Put, byte by byte, with
  // only the first and last bytes of the result and a count of blanks held back.
  void BeginLong() {
    long_ = LongLine{};
    long_.dashPending = hyphenState_ == 1;
    hyphenState_ = 0;
  }
  void PutPiece(std::string_view piece);
  void EndLong();

 private:
  struct LongLine {
    bool dashPending = false;
    bool atSourceStart = true;  // before the first byte that the leading trim keeps
    bool atResultStart = true;  // before the first byte of the result the blank limit keeps
    std::size_t position = 0;   // of the source byte, counted after the leading trim
    std::uint64_t leadingRemoved = 0;
    std::uint64_t blanksHeld = 0;  // trailing blanks that a later byte may still keep
    std::uint64_t written = 0;
    bool holding = false;  // the result's last byte so far is held
    char held = 0;
    char lastWritten = 0;
  };

  void TakeSourceByte(char c);
  void TakeRun(std::string_view run);
  void TakeCleanByte(char c);
  void TakeResultByte(char c);
  void Write(char c);

  const FlowTextOptions& o_;
  OutputBuffer& sink_;
  int hyphenState_ = 0;  // 1: the previous line lost a final hyphen
  LongLine long_;
  std::string produced_;  // what one control code of a long line becomes
};

// Runs of bytes above the blank, once both starts are passed, go through whole: no rule
// looks inside them.
void FlowWriter::PutPiece(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size()) {
    if (static_cast<unsigned char>(piece[i]) <= ' ' || long_.atSourceStart || long_.atResultStart) {
      TakeSourceByte(piece[i++]);
      continue;
    }
    std::size_t j = i + 1;
    while (j < piece.size() && static_cast<unsigned char>(piece[j]) > ' ') ++j;
    TakeRun(piece.substr(i, j - i));
    i = j;
  }
}

void FlowWriter::TakeRun(std::string_view run) {
  LongLine& l = long_;
  l.position += run.size();
  for (; l.blanksHeld > 0; --l.blanksHeld) TakeResultByte(' ');
  TakeResultByte(run.front());
  if (run.size() == 1) return;
  Write(l.held);
  const std::string_view middle = run.substr(1, run.size() - 2);
  sink_.Append(middle);
  l.written += middle.size();
  if (!middle.empty()) l.lastWritten = middle.back();
  l.held = run.back();
}

void FlowWriter::TakeSourceByte(char c) {
  LongLine& l = long_;
  if (l.atSourceStart && o_.leadingBlanksFirst && c == ' ') return;
  l.atSourceStart = false;
  ++l.position;
  if (static_cast<unsigned char>(c) >= 32) {
    TakeCleanByte(c);
    return;
  }
  produced_.clear();
  AppendControl(o_, c, l.position, produced_);
  for (const char p : produced_) TakeCleanByte(p);
}

// The leading-blank limit, then the trailing blanks held until a later byte keeps them.
void FlowWriter::TakeCleanByte(char c) {
  LongLine& l = long_;
  if (l.atResultStart && c == ' ') {
    const int limit = o_.leadingBlankLimit;
    if (o_.allLeadingBlanks || l.leadingRemoved < static_cast<std::uint64_t>(std::max(limit, 0))) {
      ++l.leadingRemoved;
      return;
    }
  }
  l.atResultStart = false;
  if (o_.trailingBlanks && c == ' ') {
    ++l.blanksHeld;
    return;
  }
  for (; l.blanksHeld > 0; --l.blanksHeld) TakeResultByte(' ');
  TakeResultByte(c);
}

// The last byte is held: the added blank and the hyphen removal depend on it.
void FlowWriter::TakeResultByte(char c) {
  LongLine& l = long_;
  if (l.holding) Write(l.held);
  l.held = c;
  l.holding = true;
}

void FlowWriter::Write(char c) {
  LongLine& l = long_;
  // The first byte is written once a second one came: the result is longer than one byte.
  if (l.written == 0 && l.dashPending && IsCapital(c)) {
    sink_.Put('-');
    ++l.written;
  }
  l.dashPending = false;
  sink_.Put(c);
  ++l.written;
  l.lastWritten = c;
}

void FlowWriter::EndLong() {
  LongLine& l = long_;
  if (!l.holding) {
    sink_.Append("\r\n");
    return;
  }
  const bool blank = o_.addBlank && BlankFollows(l.held);
  char bodyEnd = l.held;
  if (!blank && o_.hyphens && l.held == '-') {
    hyphenState_ = 1;
    bodyEnd = l.written > 0 ? l.lastWritten : '\0';
  } else {
    // A result of one byte gets no dash before it.
    l.dashPending = false;
    Write(l.held);
  }
  if (blank) {
    sink_.Put(' ');
    ++l.written;
  }
  if (l.written <= 2 && (blank || bodyEnd != '\n')) sink_.Append("\r\n");
}

}  // namespace

std::int64_t RunFlowText(const FlowTextOptions& options, ByteReader& source, ByteWriter& sink,
                         const LineProgress& progress, std::size_t chunkSize) {
  LineScanner lines(source, chunkSize);
  lines.SetLongLinePieces(chunkSize);
  OutputBuffer out(sink);
  FlowWriter writer(options, out);
  std::string work;
  std::string_view line;
  bool control = false;
  bool inLongLine = false;
  std::int64_t count = 0;
  while (lines.Next(line, control)) {
    if (!inLongLine) ++count;
    if (progress) progress(count);
    if (!inLongLine && !lines.LineContinues()) {
      writer.Put(CleanLine(options, line, control, work));
      continue;
    }
    if (!inLongLine) writer.BeginLong();
    writer.PutPiece(line);
    inLongLine = lines.LineContinues();
    if (!inLongLine) writer.EndLong();
  }
  out.Append("\r\n\x1a");
  out.Flush();
  return count;
}

}  // namespace qv
