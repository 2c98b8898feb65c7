/*
 * Edits one line at a time in memory: trimming, copying a column range, cutting and inserting.
 * Results are mostly views into the caller's line, option text or work strings, and characters are
 * copied only where a line must be rebuilt or padded. The caller therefore has to use a result
 * before it changes any of these. Columns count from 1, and the small helpers clip them to the
 * line's length so that short lines need no checks of their own.
 */
#include "line_tools/line_edits.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "line_tools/byte_scan.h"

namespace qv {
namespace {

std::string_view StripBlanks(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  std::size_t end = s.size();
  while (end > begin && s[end - 1] == ' ') --end;
  return s.substr(begin, end - begin);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view StripBlanksAndTabs(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsBlankOrTab(s[begin])) ++begin;
  std::size_t end = s.size();
  while (end > begin && IsBlankOrTab(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Characters from..to (1-based, inclusive) as far as s reaches.
std::string_view Columns(std::string_view s, std::size_t from, std::size_t to) {
  // A range that starts past the end, or ends before it starts, is empty; CopyLinePart relies on
  // the latter when a move leaves no columns in between.
  if (from > s.size() || to < from) return {};
  return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

// The characters before column col (all of s when it is shorter).
std::string_view Before(std::string_view s, std::size_t col) {
  // Requires col >= 1, since col - 1 is unsigned and would wrap at 0.
  return s.substr(0, std::min(s.size(), col - 1));
}

// The characters from column col on.
std::string_view From(std::string_view s, std::size_t col) {
  return col - 1 >= s.size() ? std::string_view() : s.substr(col - 1);
}

// s in work, padded with blanks to length.
std::string_view Padded(std::string_view s, std::size_t length, std::string& work) {
  // A line that is long enough is returned as it is and work stays untouched, so the result may
  // view either string.
  if (s.size() >= length) return s;
  work.assign(s.data(), s.size());
  work.resize(length, ' ');
  return work;
}

void Put(LinePieces& out, std::initializer_list<std::string_view> views) {
  for (const std::string_view view : views) out.Add(view);
}

}  // namespace

std::string_view TrimLine(const TrimOptions& o, std::string_view line, std::string& work,
                          std::size_t readable) {
  const std::string_view stripped = StripBlanks(line);
  // Dropping leading blanks moves the start forward, so the readable bytes shrink by the same
  // number; otherwise the scan could run past the caller's limit.
  readable -= static_cast<std::size_t>(stripped.data() - line.data());
  line = stripped;
  // Only codes below 32 and code 255 are rebuilt; most lines hold none.
  std::size_t i = FindOutside(line.data(), line.size(), readable, 32, 254, 32, 32);
  if (i == line.size()) return line;
  // Everything before the first special code is taken over in one piece, and only the rest is
  // examined character by character.
  work.assign(line.data(), i);
  for (; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == 255 && o.replace255) {
      work += ' ';
    } else if (c == '\t' && o.replaceTab) {
      work += ' ';
    } else if (c >= 32 || !o.eliminateControls) {
      work += line[i];
    }
  }
  // Replaced or dropped codes can bring new blanks to the ends: a TAB before " a" becomes a blank
  // and gives "  a", which has to be stripped again to "a".
  std::string_view result = StripBlanks(work);
  if (o.deleteTabEnds && !o.replaceTab) result = StripBlanksAndTabs(result);
  return result;
}

void CopyLinePart(const CopyOptions& o, std::string_view line, std::string_view pasteLine,
                  std::string& work, std::string& scratch, LinePieces& out) {
  out.Clear();
  const auto s = static_cast<std::size_t>(o.start);
  const auto e = static_cast<std::size_t>(o.end);
  if (o.fill) line = Padded(line, e, scratch);
  // part may view scratch after the fill, so scratch must not be written again below.
  const std::string_view part = Columns(line, s, e);
  const auto q = static_cast<std::size_t>(o.moveTo);
  const auto offset = static_cast<std::size_t>(o.pasteOffset);
  switch (o.paste) {
    case PasteKind::kNone:
      out.Add(part);
      return;
    case PasteKind::kIntoFile:
      if (pasteLine.size() >= offset) {
        // With offset 2, paste line "WXYZ" and part "ab" this gives "WXabYZ".
        Put(out, {pasteLine.substr(0, offset), part, pasteLine.substr(offset)});
        return;
      }
      out.Add(pasteLine);
      // A paste line shorter than the offset is filled up: "W" with offset 3 gets two blanks
      // before the part. A used-up paste file, giving an empty line, gets all three.
      out.AddBlanks(offset - pasteLine.size());
      out.Add(part);
      return;
    case PasteKind::kMove:
      break;
  }
  if (q < s) {
    // Moving columns 4 to 5 of "ABCDEF" before column 2 joins "A", "DE", "BC" and "F". The code
    // from here on requires moveTo to lie outside start to end.
    Put(out, {Before(line, q), part, Columns(line, q, s - 1), From(line, e + 1)});
    return;
  }
  // The copied columns were taken before this padding, which lies in work apart from them.
  const std::string_view padded = o.moveFill ? Padded(line, q - 1, work) : line;
  // Moving columns 2 to 3 of "ABCDEF" before column 5 joins "A", "D", "BC" and "EF".
  Put(out, {Before(padded, s), Columns(padded, e + 1, q - 1), part, From(padded, q)});
}

void CutLine(const CutOptions& o, std::string_view line, std::size_t readable,
             std::string_view& removed, LinePieces& out) {
  out.Clear();
  removed = {};
  const auto x = static_cast<std::size_t>(o.from);
  const auto y = static_cast<std::size_t>(o.to);
  const auto n = static_cast<std::size_t>(o.count);
  std::size_t i = std::string_view::npos;
  if (o.kind == CutKind::kToMark || o.kind == CutKind::kBetweenMarks) {
    i = FindByte(line.data(), line.size(), readable, o.mark);
    // FindByte reports a missing mark as the line's size; it is turned into npos so that the cases
    // below share one test.
    if (i == line.size()) i = std::string_view::npos;
  }
  switch (o.kind) {
    case CutKind::kToMark:
      if (i == std::string_view::npos) break;
      // The mark itself goes with the removed part: with mark '|', "12|text" leaves "text" and
      // hands back "12|".
      removed = line.substr(0, i + 1);
      line = line.substr(i + 1);
      break;
    case CutKind::kBetweenMarks: {
      if (i == std::string_view::npos) break;
      const std::size_t j = line.find(o.mark, i + 1);
      // Both marks are removed with the text between them: "a|b|c" loses "|b|" and becomes "ac".
      // With a single mark the rest of the line goes, so "a|b" becomes "a".
      removed = j == std::string_view::npos ? line.substr(i) : line.substr(i, j - i + 1);
      Put(out, {line.substr(0, i), j == std::string_view::npos ? "" : line.substr(j + 1)});
      return;
    }
    case CutKind::kColumns:
      removed = Columns(line, x, y);
      // Nothing removed means the line ends before column from; it then goes out unchanged below.
      if (removed.empty()) break;
      Put(out, {Before(line, x), From(line, y + 1)});
      return;
    case CutKind::kAtEnd:
      // removed has to be taken before line is shortened, because its size sets the new length.
      removed = n >= line.size() ? line : line.substr(line.size() - n);
      line = line.substr(0, line.size() - removed.size());
      break;
  }
  out.Add(line);
}

void InsertIntoLine(const InsertOptions& o, std::string_view line, LinePieces& out) {
  out.Clear();
  const std::string_view t = o.text;
  const auto p = static_cast<std::size_t>(o.position);
  if (o.position <= 1 || o.position >= kLineEndPosition) {
    // out was cleared above, so the empty line stays empty.
    if (line.empty() && !o.alsoEmpty) return;
    Put(out, o.position <= 1 ? std::initializer_list<std::string_view>{t, line}
                             : std::initializer_list<std::string_view>{line, t});
  } else if (line.size() >= p) {
    Put(out, {Before(line, p), t, From(line, p)});
  } else if (line.size() + 1 < p && o.addSpaces) {
    out.Add(line);
    // For "AB" and position 5 two blanks are added, and the text starts exactly at column 5.
    out.AddBlanks(p - 1 - line.size());
    out.Add(t);
  } else if (line.size() + 1 < p && o.noInsert) {
    out.Add(line);
  } else {
    // Two cases end here: a line exactly one short of the position, where the text lands on its
    // column without padding even under noInsert, and shorter lines with neither option set, where
    // the text simply follows the line.
    Put(out, {line, t});
  }
}

}  // namespace qv
