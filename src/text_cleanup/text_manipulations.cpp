#include "text_cleanup/text_manipulations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ordered_pool.h"
#include "platform/processors.h"
#include "platform/stream_threads.h"
#include "platform/text_case.h"
#include "text_cleanup/punctuation.h"
#include "text_cleanup/text_blocks.h"

namespace qv {
namespace {

constexpr std::uint8_t kSharpS = 225;

// The progress is reported for the first line of every block of this many lines: a call per
// line would cost more than the change of most lines.
constexpr std::int64_t kProgressLines = 1024;

// The threads that change blocks, and the blocks read ahead for them. Measured on a 200 MiB
// text: four threads keep pace with the reading and writing for the first-letter procedure, six
// for the punctuation; more blocks on the way only take memory.
constexpr unsigned kMostWorkers = 6;
constexpr unsigned kWaitingBlocks = 2;
constexpr std::uint64_t kShortestBuffer = 64 << 10;

// What one byte becomes: up to two bytes, or the sharp-s rule (kSharp), and the state after it.
struct Step {
  static constexpr std::uint8_t kSharp = 3;
  std::uint8_t length = 1;
  std::uint8_t next = 0;
  char bytes[2] = {};
};

enum State : std::uint8_t { kWordStart = 0, kInsideWord = 1 };

using StepTable = std::array<Step, 256>;

struct Replacement {
  std::uint8_t from;
  const char* to;
};

// Letters as code-page bytes.
constexpr std::uint8_t kAeSmall = 132, kAeCapital = 142, kOeSmall = 148, kOeCapital = 153,
                       kUeSmall = 129, kUeCapital = 154;

constexpr Replacement kAccents[] = {
    {131, "A"}, {133, "A"}, {136, "E"}, {138, "E"}, {137, "E"}, {140, "I"}, {139, "I"}, {141, "I"},
    {147, "O"}, {149, "O"}, {162, "O"}, {151, "U"}, {163, "U"}, {150, "U"}, {152, "Y"},
};

void Set(Step& step, std::string_view to) {
  step.length = static_cast<std::uint8_t>(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) step.bytes[i] = to[i];
}

void SetByte(Step& step, std::uint8_t to) {
  step.length = 1;
  step.bytes[0] = static_cast<char>(to);
}

StepTable IdentitySteps() {
  StepTable table;
  for (int b = 0; b < 256; ++b) SetByte(table[b], static_cast<std::uint8_t>(b));
  return table;
}

// Choice 2 as one table over the source bytes: the whole-line upper-case conversion, then the
// per-character steps on its result.
StepTable UpperSteps(const TextManipulationsOptions& o) {
  StepTable table;
  for (int b = 0; b < 256; ++b) SetByte(table[b], UpperTable()[b]);
  auto replaceConverted = [&](std::uint8_t converted, std::string_view to) {
    for (int b = 0; b < 256; ++b) {
      if (UpperTable()[b] == converted) Set(table[b], to);
    }
  };
  if (o.specialCharacters) {
    if (o.umlautPairs) {
      replaceConverted(kAeCapital, "AE");
      replaceConverted(kUeCapital, "UE");
      replaceConverted(kOeCapital, "OE");
    }
    if (o.accentsToCapitals) {
      // The line is upper case already when the accents are looked at: the table applies to
      // the capital forms, or it would never find a letter to change.
      for (const Replacement& r : kAccents) replaceConverted(UpperTable()[r.from], r.to);
    }
  }
  if (o.sharpS) table[kSharpS] = Step{Step::kSharp, 0, {'S', 'S'}};
  return table;
}

bool StartsWord(const TextManipulationsOptions& o, int b) {
  if (o.moreWordStarts || o.choice == CaseChoice::kLower) {
    return (b >= 32 && b <= 64) || (b >= 91 && b <= 96);
  }
  return b == ' ' || b == '\'' || b == '.' || b == '-' || b == '\t';
}

void SetWordStartStep(const TextManipulationsOptions& o, bool upperFirst, int b, Step& step) {
  step.next = kWordStart;
  if (b >= 'A' && b <= 'Z') step.next = kInsideWord;
  if (b >= 'a' && b <= 'z') {
    if (upperFirst) SetByte(step, static_cast<std::uint8_t>(b - 32));
    step.next = kInsideWord;
  }
  if (o.specialCharacters && upperFirst) {
    constexpr std::uint8_t kToCapital[][2] = {
        {145, 146}, {130, 144}, {135, 128}, {134, 143}, {164, 165}};
    for (const auto& pair : kToCapital) {
      if (b == pair[0]) SetByte(step, pair[1]);
    }
    if (o.umlautsAsFirst) {
      if (b == kAeSmall || b == kAeCapital) Set(step, "Ae");
      if (b == kUeSmall || b == kUeCapital) Set(step, "Ue");
      if (b == kOeSmall || b == kOeCapital) Set(step, "Oe");
    } else {
      if (b == kAeSmall) SetByte(step, kAeCapital);
      if (b == kUeSmall) SetByte(step, kUeCapital);
      if (b == kOeSmall) SetByte(step, kOeCapital);
    }
    if (o.accentsAsFirst) {
      for (const Replacement& r : kAccents) {
        if (b == r.from) Set(step, r.to);
      }
    }
  }
  if (b >= 128 && b <= 165) step.next = kInsideWord;
}

void SetInsideWordStep(const TextManipulationsOptions& o, int b, Step& step) {
  step.next = kInsideWord;
  if (b >= 'A' && b <= 'Z') SetByte(step, static_cast<std::uint8_t>(b + 32));
  if (o.specialCharacters) {
    constexpr std::uint8_t kToSmall[][2] = {{kAeCapital, kAeSmall},
                                            {kUeCapital, kUeSmall},
                                            {kOeCapital, kOeSmall},
                                            {144, 130},
                                            {128, 135},
                                            {146, 145},
                                            {143, 134},
                                            {165, 164}};
    for (const auto& pair : kToSmall) {
      if (b == pair[0]) SetByte(step, pair[1]);
    }
    if (o.umlautPairs) {
      if (b == kAeSmall || b == kAeCapital) Set(step, "ae");
      if (b == kUeSmall || b == kUeCapital) Set(step, "ue");
      if (b == kOeSmall || b == kOeCapital) Set(step, "oe");
    }
  }
  if (o.sharpS && b == kSharpS) step = Step{Step::kSharp, kInsideWord, {'s', 's'}};
}

// Choices 1 and 3, the first-letter procedure: a table per state over the source bytes. Without
// upper first letters and without kept first letters the line is lower-cased first and stays
// inside a word, which the tables take in by looking at the lowered byte.
std::array<StepTable, 2> FirstLetterSteps(const TextManipulationsOptions& o) {
  const bool upperFirst = o.choice == CaseChoice::kFirstUpper;
  const bool wordStarts = upperFirst || o.keepFirstLetters;
  std::array<StepTable, 2> tables{IdentitySteps(), IdentitySteps()};
  for (int b = 0; b < 256; ++b) {
    const int seen = wordStarts ? b : LowerTable()[b];
    SetByte(tables[kWordStart][b], static_cast<std::uint8_t>(seen));
    SetWordStartStep(o, upperFirst, seen, tables[kWordStart][b]);
    SetByte(tables[kInsideWord][b], static_cast<std::uint8_t>(seen));
    SetInsideWordStep(o, seen, tables[kInsideWord][b]);
    if (wordStarts && StartsWord(o, seen)) {
      tables[kWordStart][b].next = kWordStart;
      tables[kInsideWord][b].next = kWordStart;
    }
  }
  return tables;
}

// The next state after a byte in either state: (state & keep) | set.
struct StateChange {
  std::array<std::uint8_t, 256> keep{};
  std::array<std::uint8_t, 256> set{};
};

StateChange StateChanges(const std::array<StepTable, 2>& tables) {
  StateChange change;
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t fromStart = tables[kWordStart][b].next;
    const std::uint8_t fromInside = tables[kInsideWord][b].next;
    change.keep[b] = fromStart == kWordStart && fromInside == kInsideWord;
    change.set[b] = fromStart == kInsideWord ? kInsideWord : kWordStart;
  }
  return change;
}

// The steps of line written from out on; start is where this line's output begins, state the
// state before line and after it. Returns the end of what was written. Requires: room for two
// bytes per byte of line.
char* ApplyStepsFrom(const std::array<StepTable, 2>& tables, const StateChange& change,
                     std::uint8_t& state, std::string_view line, char* out, const char* start) {
  for (const char c : line) {
    const auto b = static_cast<std::uint8_t>(c);
    const Step step = tables[state][b];
    // The next state does not wait for the table load; both bytes are stored whatever the
    // length, so the usual byte takes one store and no branch.
    state = static_cast<std::uint8_t>((state & change.keep[b]) | change.set[b]);
    out[0] = step.bytes[0];
    out[1] = step.bytes[1];
    if (step.length == Step::kSharp) [[unlikely]] {
      if (out == start || out[-1] == ' ') {
        out[0] = static_cast<char>(kSharpS);
        out += 1;
      } else {
        out += 2;
      }
    } else {
      out += step.length;
    }
  }
  return out;
}

char* ApplySteps(const std::array<StepTable, 2>& tables, const StateChange& change,
                 std::uint8_t state, std::string_view line, char* out, const char* start) {
  return ApplyStepsFrom(tables, change, state, line, out, start);
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

constexpr Bytes16 kLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A whole-line case conversion with its per-character steps, which for codes below 128 only
// change the letters from first to first + 25 by 32 (bit 5): sixteen such codes are done at
// once, every other byte by the table. Requires: both tables the same, 16 readable bytes after
// the line and 16 bytes of room beyond the output.
char* MapBytes(const std::array<StepTable, 2>& tables, const StateChange& change, char first,
               std::string_view line, char* out, const char* start) {
  const char* in = line.data();
  const char* end = in + line.size();
  while (in < end) {
    const auto n = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(16, end - in));
    // The last piece of a line is read whole too; the lanes after the line do not count.
    Bytes16 v;
    std::memcpy(&v, in, 16);
    const Bytes16 high = (v >> 7) & (kLanes < n);
    std::uint64_t halves[2];
    std::memcpy(halves, &high, 16);
    if ((halves[0] | halves[1]) != 0) {
      out = ApplySteps(tables, change, 0, std::string_view(in, n), out, start);
    } else {
      const Bytes16 letter = (v - static_cast<std::uint8_t>(first)) < 26;
      v ^= letter & 0x20;
      std::memcpy(out, &v, 16);
      out += n;
    }
    in += n;
  }
  return out;
}

// The first-letter procedure sixteen plain bytes at a time: codes below 128 where every letter
// follows a letter or a word-start character (or is the first byte, whose state is known). A
// letter after a word start becomes upper case (first letters upper) or stays (first letters
// kept); every other letter becomes small; other bytes stay.
class FirstLetterVectors {
 public:
  FirstLetterVectors(const TextManipulationsOptions& o)
      : upperFirst_(o.choice == CaseChoice::kFirstUpper),
        wideStarts_(o.moreWordStarts || o.choice == CaseChoice::kLower) {}

  // Writes line from out on, the state carried from byte to byte, and returns the end.
  // Requires: 16 readable bytes after the line and 16 bytes of room beyond the output.
  char* Apply(const std::array<StepTable, 2>& tables, const StateChange& change,
              std::string_view line, char* out, const char* start) const {
    std::uint8_t state = kWordStart;
    const char* in = line.data();
    const char* end = in + line.size();
    // The first byte on its own, so that every block has a byte before it.
    if (in < end)
      out = ApplyStepsFrom(tables, change, state, std::string_view(in++, 1), out, start);
    // The last piece of a line is read whole too; the lanes after the line do not count.
    while (in < end) {
      const auto n = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(16, end - in));
      if (Block(in, n, state, out)) {
        out += n;
      } else {
        out = ApplyStepsFrom(tables, change, state, std::string_view(in, n), out, start);
      }
      in += n;
    }
    return out;
  }

 private:
  Bytes16 Starts(Bytes16 v) const {
    if (wideStarts_) {
      return (static_cast<Bytes16>(v - 32) < 33) | (static_cast<Bytes16>(v - 91) < 6);
    }
    return (v == ' ') | (v == '\'') | (v == '.') | (v == '-') | (v == '\t');
  }

  // The first n of the 16 bytes at in into out when they are plain; state is the state before
  // them and becomes the state after them. Requires: in[-1] readable.
  bool Block(const char* in, std::uint8_t n, std::uint8_t& state, char* out) const {
    Bytes16 v;
    std::memcpy(&v, in, 16);
    Bytes16 o;
    std::memcpy(&o, in - 1, 16);
    const Bytes16 letter = (static_cast<Bytes16>((v | 0x20) - 'a') < 26);
    const Bytes16 oLetter = (static_cast<Bytes16>((o | 0x20) - 'a') < 26);
    const Bytes16 oStart = Starts(o);
    const Bytes16 vStart = Starts(v);
    constexpr Bytes16 kFirstLane = {0xff};
    // Lane 0 takes the state carried in; the others look at the byte before.
    const Bytes16 known = oLetter | oStart | kFirstLane;
    const Bytes16 valid = kLanes < n;
    Bytes16 high = v >> 7;
    high |= letter & ~known;
    high &= valid;
    std::uint64_t halves[2];
    std::memcpy(halves, &high, 16);
    if ((halves[0] | halves[1]) != 0) return false;
    const std::uint8_t carried = state == kWordStart ? 0xff : 0;
    const Bytes16 wordStart = (oStart & ~kFirstLane) | (kFirstLane & carried);
    const Bytes16 capital = upperFirst_ ? (v & static_cast<std::uint8_t>(0xdf)) : v;
    const Bytes16 result =
        (letter & wordStart & capital) | (letter & ~wordStart & (v | 0x20)) | (~letter & v);
    std::memcpy(out, &result, 16);
    // The state after the block: that of the last letter or word start in it, if any.
    const Bytes16 decides = (letter | vStart) & valid;
    std::uint64_t d[2];
    std::memcpy(d, &decides, 16);
    std::uint64_t s[2];
    std::memcpy(s, &vStart, 16);
    if ((d[0] | d[1]) != 0) {
      const int word = d[1] != 0 ? 1 : 0;
      const int bit = 63 - __builtin_clzll(d[word]);
      state = ((s[word] >> bit) & 1) ? kWordStart : kInsideWord;
    }
    return true;
  }

  bool upperFirst_;
  bool wideStarts_;
};

class Manipulator {
 public:
  explicit Manipulator(const TextManipulationsOptions& o)
      : o_(o), punctuation_(o.severalFullStops, o.specialCharacters, o.sharpS, o.vectors) {
    const bool wordStarts = o.choice == CaseChoice::kFirstUpper || o.keepFirstLetters;
    if (o.choice == CaseChoice::kUpper) {
      steps_[0] = steps_[1] = UpperSteps(o);
      mapFrom_ = 'a';
    } else if (o.choice != CaseChoice::kPunctuation) {
      steps_ = FirstLetterSteps(o);
      if (!wordStarts) {
        // Lower case throughout, inside a word from the first byte: one table.
        steps_[kWordStart] = steps_[kInsideWord];
        mapFrom_ = 'A';
      }
    }
    change_ = StateChanges(steps_);
    // The vectors know the plain letters only: not the other codes that may start a word.
    if (o.vectors && mapFrom_ == 0 && o.choice != CaseChoice::kPunctuation) vectors_.emplace(o);
  }

  // The most bytes Change writes for a line of n bytes.
  std::size_t Room(std::size_t n) const {
    // Two bytes at most for each byte, and a vector's room for the stores of the vector code.
    return static_cast<std::size_t>(o_.indent) + 2 * n + 32;
  }

  // Writes the output line for line, indent included, from out on; returns its end.
  // Requires: Room(line.size()) bytes at out, 16 readable bytes after line.
  char* Change(std::string_view line, char* out) const {
    if (o_.trimLines) line = TrimBlanks(line);
    if (o_.indent > 0) std::memset(out, ' ', static_cast<std::size_t>(o_.indent));
    char* start = out + o_.indent;
    if (o_.choice == CaseChoice::kPunctuation) return punctuation_.Fix(line, start);
    if (mapFrom_ != 0) return MapBytes(steps_, change_, mapFrom_, line, start, start);
    if (vectors_) return vectors_->Apply(steps_, change_, line, start, start);
    return ApplySteps(steps_, change_, kWordStart, line, start, start);
  }

 private:
  const TextManipulationsOptions& o_;
  PunctuationFixer punctuation_;
  std::array<StepTable, 2> steps_{};
  StateChange change_;
  char mapFrom_ = 0;  // the first letter a whole-line conversion changes, or 0 for the states
  std::optional<FirstLetterVectors> vectors_;
};

// A block of the source and its copy, changed by one thread.
struct ChangedBlock {
  TextBlock text;
  std::string copy;  // copyLength bytes of it written; handed to the writer as it is
  std::size_t copyLength = 0;
  std::int64_t lines = 0;
};

// Room for a copy a little longer than the text; one that grows further doubles its room. Made
// by the reading thread before the block is handed to a worker, so that the copies' memory is
// the same from run to run, whichever thread changes which block.
void MakeCopyRoom(ChangedBlock& block) {
  const std::size_t usual = block.text.length + block.text.length / 8 + 4096;
  if (block.copy.size() < usual) block.copy.resize(usual);
}

void ChangeBlock(const Manipulator& manipulator, ChangedBlock& block) {
  std::size_t used = 0;
  block.lines = block.text.VisitLines([&](std::string_view line) {
    const std::size_t room = manipulator.Room(line.size()) + 2;
    if (block.copy.size() - used < room) {
      block.copy.resize(std::max(used + room, 2 * block.copy.size()));
    }
    char* end = manipulator.Change(line, block.copy.data() + used);
    end[0] = '\r';
    end[1] = '\n';
    used = static_cast<std::size_t>(end + 2 - block.copy.data());
  });
  block.copyLength = used;
}

// The threads for a source of the given length: no more than it has blocks.
unsigned Workers(const TextManipulationsOptions& o, std::uint64_t length) {
  const unsigned threads = o.threads != 0 ? o.threads : std::min(UsableProcessors(), kMostWorkers);
  const std::uint64_t blocks = length / std::max<std::size_t>(o.blockBytes, 1) + 1;
  return static_cast<unsigned>(std::min<std::uint64_t>(threads, blocks));
}

// Reports the lines from count + 1 on that start a block of kProgressLines, up to count + lines.
void ReportLines(const LineProgress& progress, std::int64_t& count, std::int64_t lines) {
  if (progress) {
    const std::int64_t first = (count + kProgressLines - 1) / kProgressLines * kProgressLines + 1;
    for (std::int64_t line = first; line <= count + lines; line += kProgressLines) {
      progress(line);
    }
  }
  count += lines;
}

}  // namespace

std::int64_t RunTextManipulations(const TextManipulationsOptions& options, ByteReader& source,
                                  ByteWriter& sink, const LineProgress& progress) {
  const Manipulator manipulator(options);
  const unsigned workers = Workers(options, source.Length());
  OrderedPool<ChangedBlock> pool(
      workers, [&manipulator](ChangedBlock& block) { ChangeBlock(manipulator, block); });
  // A short source takes short buffers: clearing megabytes would cost more than its change. The
  // floor keeps a source of unknown length, which tells 0, from being read in tiny pieces.
  const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(
      options.blockBytes, std::max<std::uint64_t>(source.Length() + 1, kShortestBuffer)));
  // On the heap: what the threads write stays away from the loop's own variables.
  const auto ahead = std::make_unique<ReadAhead>(source, blockSize);
  TextBlocks<ReadAhead> blocks(*ahead, blockSize);
  const auto behind = std::make_unique<WriteBehind>(sink, blockSize);
  std::vector<ChangedBlock> spare;
  std::int64_t count = 0;
  const auto writeOldest = [&] {
    ChangedBlock done = pool.TakeOldest();
    ReportLines(progress, count, done.lines);
    done.copy.resize(done.copyLength);
    behind->Pass(done.copy);
    spare.push_back(std::move(done));
  };
  for (;;) {
    ChangedBlock block;
    if (!spare.empty()) {
      block = std::move(spare.back());
      spare.pop_back();
    }
    if (!blocks.Next(block.text)) break;
    MakeCopyRoom(block);
    pool.Submit(std::move(block));
    if (pool.InFlight() >= workers + kWaitingBlocks) writeOldest();
  }
  while (pool.InFlight() > 0) writeOldest();
  behind->Put('\x1a');
  behind->Finish();
  return count;
}

}  // namespace qv
