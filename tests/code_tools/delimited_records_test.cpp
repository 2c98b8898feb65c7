/*
 * Checks the conversion of delimited records to new delimiters and field lengths, in its two
 * passes: one that measures the longest text of each field and one that writes the fitted copy.
 * The passes share one DelimitedOptions, in which the first leaves the lengths that the second
 * uses, so they must run in that order on the same object. Hand-written cases fix the rules for
 * quotes, surplus and absent fields, and the end of data. WindowModel then applies those rules
 * byte by byte, and random inputs compare its output and lengths with the engine's over many block
 * sizes and thread counts.
 */
#include "code_tools/delimited_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

// Each field is a length and a type. The tests start from these delimiters and change single
// options on the result.
DelimitedOptions Comma(std::vector<RecordField> fields) {
  DelimitedOptions o;
  o.fields = std::move(fields);
  o.oldFieldDelimiter = ",";
  o.oldRecordDelimiter = "\r\n";
  o.newFieldDelimiter = ";";
  o.newRecordDelimiter = "\r\n";
  o.trailingDelimiter = false;
  return o;
}

// Takes the options by reference because a kCalculate pass stores the measured lengths in them for
// the kHandle pass that follows.
std::string Pass(DelimitedPass pass, DelimitedOptions& o, const std::string& input,
                 std::size_t block) {
  std::string out;
  auto source = ReaderOver(input, block);
  auto sink = WriterInto(&out, block);
  RunDelimitedPass(pass, o, *source, *sink, nullptr, block);
  sink->Close();
  return out;
}

// Choice 2 (lengths given: one pass) or choice 1 (measuring first), at every block size.
std::string Convert(DelimitedOptions o, const std::string& input, bool measure = false) {
  std::string first;
  for (const std::size_t block : kBufferSizes) {
    // A fresh copy for each block size, so that lengths measured in one turn can't hide a wrong
    // measurement in the next.
    DelimitedOptions run = o;
    if (measure) {
      PrepareCalculation(run);
      // Measuring must leave the sink untouched; the copy is written by the second pass alone.
      EXPECT_EQ(Pass(DelimitedPass::kCalculate, run, input, block), "");
    }
    const std::string out = Pass(DelimitedPass::kHandle, run, input, block);
    if (block == kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "block size " << block;
  }
  return first;
}

// Type 0 keeps leading blanks while the text fits, but "  abcdef" at length 3 loses them before it
// is cut to "abc". Types 1 and 2 set the text left and right, type 3 keeps the digits of "abc12",
// and type 4 sets an amount to the right.
TEST(FitField, FitsByType) {
  struct Case {
    std::string value;
    int length, type;
    std::string fitted;
  } cases[] = {
      {" 1'234.50", 10, 4, "  1'234.50"},
      {"abc12", 8, 3, "12      "},
      {" ab ", 5, 0, " ab  "},
      {"  abcdef", 3, 0, "abc"},
      {" ab ", 4, 1, "ab  "},
      {" ab ", 4, 2, "  ab"},
      {"x", 0, 0, ""},
      {"-1,5+x", 4, 4, "-1,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string value = c.value;
    FitField(value, c.length, c.type);
    EXPECT_EQ(value, c.fitted);
  }
}

TEST(DelimitedRecords, MeasuresThenFitsTheFields) {
  DelimitedOptions o = Comma({{}, {}});
  EXPECT_EQ(Convert(o, "a,bb\r\nccc,d\r\n", true), "a  ;bb\r\nccc;d \r\n");
  // Convert worked on copies, so o still has no measured lengths and the pass is run once more to
  // look at them: "ccc" gives 3 and "bb" gives 2.
  DelimitedOptions measured = o;
  PrepareCalculation(measured);
  Pass(DelimitedPass::kCalculate, measured, "a,bb\r\nccc,d\r\n", 7);
  EXPECT_EQ(measured.fields[0].length, 3);
  EXPECT_EQ(measured.fields[1].length, 2);
}

// Unless measured, lengths are those given here, so blanks in the expected output show how absent
// fields are filled. With lengths 1, 2 and 3 the line "a" gives "a", then two blanks, then three,
// with delimiters between.
TEST(DelimitedRecords, CutsRecordsAndFields) {
  struct Case {
    const char* name;
    DelimitedOptions options;
    std::string input, output;
  };
  DelimitedOptions two = Comma({{1, 0}, {1, 0}});
  DelimitedOptions presume = two;
  presume.presume = true;
  DelimitedOptions three = Comma({{1, 0}, {2, 0}, {3, 0}});
  // Trailing blanks are dropped with this option, so absent fields come out empty, not as blanks
  // of their length.
  DelimitedOptions variable = three;
  variable.variableOutput = true;
  DelimitedOptions quoted = Comma({{5, 0}, {1, 0}});
  DelimitedOptions cleaning = quoted;
  cleaning.cleaning = true;
  // For the two cases of a record ended by its number of fields. After "a,b," the record is
  // already complete: a record delimiter that follows at once belongs to it and adds nothing,
  // while "cd" opens a new record.
  DelimitedOptions wide = Comma({{2, 0}, {2, 0}});
  wide.presume = true;
  DelimitedOptions trailing = two;
  trailing.trailingDelimiter = true;
  DelimitedOptions noRecordDelimiter = two;
  noRecordDelimiter.oldRecordDelimiter = "";
  // Without a record delimiter only the number of fields can end a record before the data ends.
  noRecordDelimiter.presume = true;
  DelimitedOptions longDelimiters = Comma({{2, 0}, {2, 0}});
  // With a field delimiter of several codes a part of it is plain data, as the single colon in
  // "g:" shows.
  longDelimiters.oldFieldDelimiter = "::";
  longDelimiters.oldRecordDelimiter = "#\r\n";
  DelimitedOptions random = two;
  random.newFieldDelimiter = "";
  random.newRecordDelimiter = "";
  const Case cases[] = {
      {"a quoted comma stays, the quotes go", quoted, "\"x,y\",z\r\n", "x,y  ;z\r\n"},
      {"a record delimiter inside quotes ends the record", Comma({{2, 0}, {2, 0}}),
       "\"ab\r\ncd,e\r\n", "ab;  \r\ncd;e \r\n"},
      {"fewer fields: blanks of their lengths", three, "a\r\n", "a;  ;   \r\n"},
      {"fewer fields with variable output: empty", variable, "a,b \r\n", "a;b;\r\n"},
      {"more fields are dropped", two, "a,b,c,d\r\nx,y\r\n", "a;b\r\nx;y\r\n"},
      {"more fields with presume start a record", presume, "a,b,c,d\r\nx,y\r\n",
       "a;b\r\nc;d\r\nx;y\r\n"},
      {"an empty line makes no record", two, "a,b\r\n\r\nc,d\r\n", "a;b\r\nc;d\r\n"},
      {"a blank first field alone makes no record", two, "   \r\na,b\r\n", "a;b\r\n"},
      {"code 26 ends the data, the record is completed", two, "a,b\r\nc\x1a,d\r\ne,f\r\n",
       "a;b\r\nc; \r\n"},
      {"the trailing delimiter", trailing, "a,b\r\n", "a;b;\r\n"},
      {"no record delimiter: records by presuming", noRecordDelimiter, "a,b,c,d,e",
       "a;b\r\nc;d\r\ne; \r\n"},
      {"delimiters of several codes", longDelimiters, "ab::cd#\r\nef::g:#\r\n",
       "ab;cd\r\nef;g:\r\n"},
      {"both new delimiters empty: RANDOM", random, "a,b\r\nc,d\r\n", "abcd"},
      {"cleaning: TAB and 255 blanks, control codes removed", cleaning,
       std::string("a\tb\x01\xff,z\r\n", 9), "a b  ;z\r\n"},
      {"quotes count with cleaning too", cleaning, "\"x,y\",z\r\n", "x,y  ;z\r\n"},
      {"a NUL is data", two, std::string("\0,b\r\n", 5), std::string("\0;b\r\n", 5)},
      {"a quote that never closes keeps the rest", Comma({{1, 0}, {5, 0}}), "x,\"a,b",
       "x;a,b  \r\n"},
      // The end of the source: the window's last bytes are tested like every other byte, and
      // the last record is finished like every other record.
      {"last record without a record delimiter", two, "a,b\r\nc,d", "a;b\r\nc;d\r\n"},
      {"code 26 among the last bytes", two, "a,b\r\nc\x1a", "a;b\r\nc; \r\n"},
      {"last record with more fields", two, "a,b\r\nc,d,e", "a;b\r\nc;d\r\n"},
      {"last record with a trailing field delimiter", two, "c,d,", "c;d\r\n"},
      {"presumed record end, then data", wide, "a,b,cd", "a ;b \r\ncd;  \r\n"},
      {"presumed record end, then its record delimiter", wide, "a,b,\r\n", "a ;b \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.options, c.input), c.output);
  }
}

// Without leftAdjust the blanks before the text count, so "  a  " measures 3 and keeps them. The
// second conversion leaves the option at its default and the same field measures 1.
TEST(DelimitedRecords, ChoiceSixKeepsLeadingBlanksAndDropsTrailingOnes) {
  DelimitedOptions o = Comma({{}, {}});
  o.leftAdjust = false;
  o.variableOutput = true;
  EXPECT_EQ(Convert(o, "  a  ,b\r\n", true), "  a;b\r\n");
  DelimitedOptions left = Comma({{}, {}});
  EXPECT_EQ(Convert(left, "  a  ,b\r\n", true), "a;b\r\n");
}

TEST(DelimitedRecords, CountsLinesAndLetsEscThrough) {
  DelimitedOptions o = Comma({{1, 0}, {1, 0}});
  std::string out;
  // Blocks of 2 and 3 bytes split records and the CR LF between them, yet each record must be
  // reported once.
  auto source = ReaderOver("a,b\r\nc,d\r\ne,f\r\n", 2);
  auto sink = WriterInto(&out);
  std::vector<std::int64_t> seen;
  EXPECT_EQ(RunDelimitedPass(
                DelimitedPass::kHandle, o, *source, *sink,
                [&seen](std::int64_t line) { seen.push_back(line); }, 3),
            3);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
  auto again = ReaderOver("a,b\r\nc,d\r\n", 2);
  EXPECT_THROW(RunDelimitedPass(
                   DelimitedPass::kHandle, o, *again, *sink,
                   [](std::int64_t line) {
                     // Throws at the second line, so the pass is left in the middle and not at its
                     // first report.
                     if (line == 2) throw EscTrap{};
                   },
                   1),
               EscTrap);
}

// The field length of 5 doesn't help: the whole text of a field is gathered before it is fitted,
// and 40000 characters without a delimiter are too many for one field.
TEST(DelimitedRecords, AFieldTextPastStringSpaceIsAnError) {
  DelimitedOptions o = Comma({{5, 0}});
  const std::string input(40000, 'x');
  std::string out;
  auto source = ReaderOver(input);
  auto sink = WriterInto(&out);
  try {
    RunDelimitedPass(DelimitedPass::kCalculate, o, *source, *sink, nullptr);
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), 14);
  }
}

// In pieces on threads a piece behind the end of data is converted too, but its failure is not
// one of the pass. Blocks of 64 KiB on 3 threads give pieces of 16 KiB: the first ends with the
// code 26, the second holds the field text past string space.
TEST(DelimitedRecords, InPiecesOnlyAFieldTextBeforeTheEndOfDataIsAnError) {
  constexpr std::size_t kBlock = 1 << 16;
  const std::string tooLong(40000, 'x');
  // The lengths are exact: 3 bytes for the first line, 16380 for the y and 1 for code 26 make
  // 16384, one piece. A change to any of them moves the code 26 off the end of the first piece and
  // the test loses its point.
  const std::string after = "a\r\n" + std::string(16380, 'y') + "\x1a\r\n" + tooLong + "\r\n";
  std::string copies[2];
  for (const unsigned threads : {1U, 3U}) {
    DelimitedOptions o = Comma({{5, 0}});
    auto source = ReaderOver(after, kBlock);
    // The index is 0 for one thread and 1 for three.
    auto sink = WriterInto(&copies[threads / 3], kBlock);
    RunDelimitedPass(DelimitedPass::kHandle, o, *source, *sink, nullptr, kBlock, threads);
    sink->Close();
  }
  EXPECT_EQ(copies[1], copies[0]);
  EXPECT_EQ(copies[1], "a    \r\nyyyyy\r\n");
  DelimitedOptions o = Comma({{5, 0}});
  std::string out;
  // The same long text, now in front of the code 26, has to fail on threads too.
  auto before = ReaderOver("a\r\n" + tooLong + "\r\n\x1a", kBlock);
  auto sink = WriterInto(&out, kBlock);
  try {
    RunDelimitedPass(DelimitedPass::kHandle, o, *before, *sink, nullptr, kBlock, 3);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), 14);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The reading loop as a window of bytes, one byte read and one test at a time, for comparison
// with the engine on random inputs.
class WindowModel {
 public:
  // Keeps a reference to the options, since Run stores lengths in them; they must outlive the
  // model. One model serves one Run, as nothing resets its state.
  WindowModel(DelimitedPass pass, DelimitedOptions& o) : pass_(pass), o_(o) {
    // Fields count from 1, and the place behind the last is needed as well: EndRecord reads it
    // when all fields are done and when it prepares blanks after the last one. It stays 0.
    lengths_.assign(o.fields.size() + 2, 0);
    types_.assign(o.fields.size() + 2, 0);
    for (std::size_t k = 0; k < o.fields.size(); ++k) {
      lengths_[k + 1] = o.fields[k].length;
      types_[k + 1] = o.fields[k].type;
    }
  }

  // Feeds the input through the window, empties the window at the end, finishes an open record and
  // returns the copy. The old field delimiter must not be empty, or the second loop would match it
  // forever without removing a byte.
  std::string Run(const std::string& input) {
    const std::string& f = o_.oldFieldDelimiter;
    const std::string& r = o_.oldRecordDelimiter;
    for (const char b : input) {
      window_ += b;
      // The record delimiter comes first and is tested inside quotes too, so a stray quote spoils
      // one record at most. The field delimiter counts only outside quotes.
      if (!r.empty() && window_.starts_with(r)) {
        window_.erase(0, r.size());
        EndRecord();
      } else if (window_.starts_with(f) && !inQuotes_) {
        window_.erase(0, f.size());
        // Has to be cleared before EndField, which may set it again when this delimiter completes
        // a presumed record.
        presumed_ = false;
        EndField();
      } else if (window_.size() > r.size() && window_.size() > f.size()) {
        // A byte leaves only when the window is longer than both delimiters. With CR LF and a
        // comma, the first byte of "abc" waits until the third arrives, so no delimiter is torn
        // apart.
        Leave();
      }
      if (endOfData_) break;
    }
    // No more bytes will come, so the size test is dropped and the rest is taken one delimiter or
    // byte at a time until nothing is left.
    while (!endOfData_ && !window_.empty()) {
      if (!r.empty() && window_.starts_with(r)) {
        window_.erase(0, r.size());
        EndRecord();
      } else if (window_.starts_with(f) && !inQuotes_) {
        window_.erase(0, f.size());
        presumed_ = false;
        EndField();
      } else {
        Leave();
      }
    }
    // Finishes a last record that has no delimiter. After code 26 Leave has already done so; after
    // a final delimiter the text is empty and nothing is written.
    if (!endOfData_) EndRecord();
    // In a measuring run this hands over the new lengths; in a writing run they are unchanged.
    for (std::size_t k = 0; k < o_.fields.size(); ++k) o_.fields[k].length = lengths_[k + 1];
    return out_;
  }

 private:
  int N() const { return static_cast<int>(o_.fields.size()); }

  // Takes the first byte out of the window as data. Code 26 is tested before everything else, so
  // it ends the data inside quotes and in surplus fields as well.
  void Leave() {
    char c = window_[0];
    window_.erase(0, 1);
    if (c == 26) {
      endOfData_ = true;
      window_.clear();
      EndRecord();
      return;
    }
    // Bytes of surplus fields are dropped before the quote test, so a quote there doesn't hide
    // delimiters.
    if (k_ > N()) return;
    // Plain char may be signed; code 255 would then be -1 and pass as a control code.
    const auto u = static_cast<unsigned char>(c);
    if (o_.cleaning && (u == 9 || u == 255)) {
      text_ += ' ';
    } else if (o_.cleaning && u < 32) {
    } else if (o_.oldFieldDelimiter.size() == 1 && c == '"') {
      // A quote is never copied, it only switches the state. With a field delimiter of several
      // codes it is ordinary data.
      inQuotes_ = !inQuotes_;
    } else {
      text_ += c;
    }
    // Anything that gets this far, even a control code that cleaning removes, opens the record
    // after a presumed end.
    presumed_ = false;
  }

  // Raises the length of the current field to that of its trimmed text and never lowers it. The
  // test of k_ keeps surplus text from changing the spare place behind the last field.
  void Measure() {
    if (o_.leftAdjust) text_.erase(0, text_.find_first_not_of(' '));
    text_.erase(text_.find_last_not_of(' ') + 1);
    if (k_ <= N() && static_cast<int>(text_.size()) > lengths_[k_]) {
      lengths_[k_] = static_cast<int>(text_.size());
    }
  }

  // Appends the text as field m. The delimiter is left out after the last field unless a trailing
  // one is wanted.
  void Write(int m) {
    if (o_.variableOutput) text_.erase(text_.find_last_not_of(' ') + 1);
    out_ += text_;
    if (m != N() || o_.trailingDelimiter) out_ += o_.newFieldDelimiter;
  }

  void EndRecord() {
    // A record already ended by its number of fields must not be ended again by the delimiter that
    // follows it.
    if (!presumed_) {
      if (pass_ == DelimitedPass::kCalculate) {
        Measure();
      } else {
        FitField(text_, lengths_[k_], types_[k_]);
        // An empty line, or a blank first field with nothing after it, makes no record. Once a
        // field has been written, k_ is above 1 and the record must be completed.
        if (k_ > 1 || text_.find_first_not_of(' ') != std::string::npos) {
          // Writes the current field and then blanks for each one that is absent. If all fields
          // are done, k_ is N() + 1, the loop doesn't run and only the record delimiter is added.
          for (int m = k_; m <= N(); ++m) {
            Write(m);
            text_.assign(static_cast<std::size_t>(lengths_[m + 1]), ' ');
          }
          out_ += o_.newRecordDelimiter;
        }
      }
    }
    // Clearing inQuotes_ here is what confines an unclosed quote to its own record.
    text_.clear();
    k_ = 1;
    inQuotes_ = false;
  }

  void EndField() {
    if (k_ > N()) return;
    if (pass_ == DelimitedPass::kCalculate) {
      Measure();
    } else {
      FitField(text_, lengths_[k_], types_[k_]);
      Write(k_);
    }
    text_.clear();
    ++k_;
    // With presume the field after the last starts a new record; without it k_ stays at N() + 1
    // and the surplus is ignored until the record ends.
    if (k_ > N() && o_.presume) {
      if (pass_ == DelimitedPass::kHandle) out_ += o_.newRecordDelimiter;
      k_ = 1;
      presumed_ = true;
    }
  }

  DelimitedPass pass_;
  DelimitedOptions& o_;
  std::vector<int> lengths_;
  std::vector<int> types_;
  // Bytes read but not yet known to be data or part of a delimiter.
  std::string window_;
  std::string text_;
  std::string out_;
  // Number of the current field from 1; N() + 1 means that all fields are done.
  int k_ = 1;
  bool inQuotes_ = false;
  // Set while a record has been ended by its number of fields and no data has followed yet.
  bool presumed_ = false;
  bool endOfData_ = false;
};

TEST(DelimitedRecords, AgreesWithTheByteWindowOnRandomInput) {
  std::mt19937 random(17);
  const std::string alphabet = std::string("ab ,;\"\r\n\t\x1a\xff\x01", 12);
  // Draws a text of least to most characters, both included. Delimiters come from the same
  // alphabet as the data, so they may hold quotes, blanks or code 26, or begin alike.
  auto pick = [&](std::size_t most, std::size_t least) {
    std::string s;
    const std::size_t n = least + random() % (most - least + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < testing::Rounds(3000); ++round) {
    DelimitedOptions o;
    const int n = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < n; ++k) {
      o.fields.push_back({static_cast<int>(random() % 5), static_cast<int>(random() % 5)});
    }
    o.oldFieldDelimiter = pick(3, 1);
    o.oldRecordDelimiter = pick(3, 0);
    o.newFieldDelimiter = random() % 2 ? ";" : "";
    o.newRecordDelimiter = random() % 2 ? "|" : "";
    o.cleaning = random() % 2;
    // Presuming is forced when there is no record delimiter, as nothing else would separate
    // records.
    o.presume = random() % 2 || o.oldRecordDelimiter.empty();
    o.leftAdjust = random() % 2;
    o.variableOutput = random() % 2;
    o.trailingDelimiter = random() % 2;
    const bool measure = random() % 2;
    const std::string input = pick(40, 0);
    SCOPED_TRACE(::testing::PrintToString(input) + " F " +
                 ::testing::PrintToString(o.oldFieldDelimiter) + " R " +
                 ::testing::PrintToString(o.oldRecordDelimiter));
    DelimitedOptions model = o;
    if (measure) {
      // Model and engine each measure into their own options and later write with their own
      // lengths, so the comparison covers both passes.
      PrepareCalculation(model);
      WindowModel(DelimitedPass::kCalculate, model).Run(input);
      PrepareCalculation(o);
      Pass(DelimitedPass::kCalculate, o, input, 1 + random() % 8);
      for (int k = 0; k < n; ++k) ASSERT_EQ(o.fields[k].length, model.fields[k].length) << k;
    }
    const std::string expected = WindowModel(DelimitedPass::kHandle, model).Run(input);
    ASSERT_EQ(Pass(DelimitedPass::kHandle, o, input, 1 + random() % 8), expected);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Records of comma-delimited fields, some quoted, long enough to cross the engine's 64-byte
// steps and blocks, with now and then a stray quote, code 26, LF or control code.
TEST(DelimitedRecords, AgreesWithTheByteWindowOnLongRecords) {
  std::mt19937 random(4);
  const std::string rare = std::string("\"\n\x1a\t\x01\xff\r", 7);
  for (int round = 0; round < testing::Rounds(300); ++round) {
    DelimitedOptions o = Comma({});
    const int n = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < n; ++k) {
      o.fields.push_back({static_cast<int>(random() % 90), static_cast<int>(random() % 5)});
    }
    o.cleaning = random() % 2;
    o.presume = random() % 4 == 0;
    o.leftAdjust = random() % 2;
    o.variableOutput = random() % 2;
    o.trailingDelimiter = random() % 2;
    const bool measure = random() % 2;
    std::string input;
    const int records = static_cast<int>(random() % 12);
    for (int r = 0; r < records; ++r) {
      // From no field to one more than n, which gives empty lines, short records and surplus
      // fields.
      const int fields = static_cast<int>(random() % (n + 2));
      for (int k = 0; k < fields; ++k) {
        const bool quoted = random() % 2;
        std::string text(random() % 80, 'x');
        for (char& c : text) {
          const unsigned pick = random() % 100;
          // Of 100 characters about 3 are commas, 5 blanks and 1 a rare code; the long runs of
          // plain letters are what carries a field over several steps.
          c = pick < 3 ? ',' : pick < 8 ? ' ' : pick < 9 ? rare[random() % rare.size()] : 'a';
        }
        input += quoted ? "\"" + text + "\"" : text;
        if (k + 1 < fields) input += ',';
      }
      input += "\r\n";
    }
    SCOPED_TRACE(::testing::PrintToString(input));
    DelimitedOptions model = o;
    if (measure) {
      PrepareCalculation(model);
      WindowModel(DelimitedPass::kCalculate, model).Run(input);
    }
    const std::string expected = WindowModel(DelimitedPass::kHandle, model).Run(input);
    // The model doesn't depend on a block size, so its result is worked out once and serves for
    // each of them.
    for (const std::size_t block : kBufferSizes) {
      DelimitedOptions run = o;
      if (measure) {
        PrepareCalculation(run);
        Pass(DelimitedPass::kCalculate, run, input, block);
        for (int k = 0; k < n; ++k) ASSERT_EQ(run.fields[k].length, model.fields[k].length) << k;
      }
      ASSERT_EQ(Pass(DelimitedPass::kHandle, run, input, block), expected) << "block " << block;
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Sources cut into pieces at record delimiters and converted in threads: the copy, the lengths
// and the line count as the byte window gives them, with record delimiters of one and more codes,
// quotes, code 26 and records crossing the pieces and batches of every block size.
TEST(DelimitedRecords, PiecesInThreadsAgreeWithTheByteWindow) {
  std::mt19937 random(26);
  const std::string fieldCodes = ",;\"\n";
  // "ab" and "aba" also turn up in the field texts, "aba" can overlap itself, and the last one
  // holds code 26, which must be taken as part of the delimiter there.
  const std::vector<std::string> recordDelimiters = {"\r\n", "\n", "|", "ab", "aba", "\r\n\x1a"};
  // The size of 12 takes in the NUL that ends the literal, so a NUL can be drawn too.
  const std::string rare = std::string("\"\r\n\x1a\t\x01\xff;|ab", 12);
  for (int round = 0; round < testing::Rounds(400); ++round) {
    DelimitedOptions o = Comma({});
    o.oldFieldDelimiter = std::string(1, fieldCodes[random() % fieldCodes.size()]);
    o.oldRecordDelimiter = recordDelimiters[random() % recordDelimiters.size()];
    const int n = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < n; ++k) {
      o.fields.push_back({static_cast<int>(random() % 12), static_cast<int>(random() % 5)});
    }
    o.newFieldDelimiter = random() % 2 ? ";" : "";
    o.cleaning = random() % 2;
    o.presume = random() % 4 == 0;
    o.leftAdjust = random() % 2;
    o.variableOutput = random() % 2;
    o.trailingDelimiter = random() % 2;
    const bool measure = random() % 2;
    std::string input;
    const int records = static_cast<int>(random() % (round % 10 == 0 ? 2000 : 30));
    for (int r = 0; r < records; ++r) {
      const int fields = static_cast<int>(random() % (n + 2));
      for (int k = 0; k < fields; ++k) {
        std::string text(random() % 14, 'x');
        for (char& c : text) {
          const unsigned pick = random() % 100;
          c = pick < 8 ? ' ' : pick < 11 ? rare[random() % rare.size()] : 'a' + random() % 3;
        }
        input += random() % 3 == 0 ? "\"" + text + "\"" : text;
        if (k + 1 < fields) input += o.oldFieldDelimiter;
      }
      // The delimiter after the last record is left out about half the time, so the last piece may
      // end in an open record.
      if (r + 1 < records || random() % 2) input += o.oldRecordDelimiter;
    }
    if (round % 7 == 0 && !input.empty()) input.insert(random() % input.size(), 1, '\x1a');
    SCOPED_TRACE(::testing::PrintToString(input) + " F " +
                 ::testing::PrintToString(o.oldFieldDelimiter) + " R " +
                 ::testing::PrintToString(o.oldRecordDelimiter));
    DelimitedOptions model = o;
    if (measure) {
      PrepareCalculation(model);
      WindowModel(DelimitedPass::kCalculate, model).Run(input);
    }
    const std::string expected = WindowModel(DelimitedPass::kHandle, model).Run(input);
    std::string unused;
    auto wholeSource = ReaderOver(input);
    auto wholeSink = WriterInto(&unused);
    // The model counts no lines, so the engine on one thread gives the number. It works on the
    // model's options, which hold measured lengths if there were any.
    DelimitedOptions alone = model;
    const std::int64_t expectedLines =
        RunDelimitedPass(DelimitedPass::kHandle, alone, *wholeSource, *wholeSink, nullptr, 4096, 1);
    for (const std::size_t block : kBufferSizes) {
      for (const unsigned threads : {2U, 5U}) {
        DelimitedOptions run = o;
        std::string out;
        std::int64_t lastSeen = 0;
        const LineProgress seen = [&lastSeen](std::int64_t line) {
          // Pieces may finish in any order, but their lines must be reported in rising numbers.
          EXPECT_GT(line, lastSeen);
          lastSeen = line;
        };
        if (measure) {
          PrepareCalculation(run);
          auto source = ReaderOver(input, block);
          auto sink = WriterInto(&out, block);
          RunDelimitedPass(DelimitedPass::kCalculate, run, *source, *sink, seen, block, threads);
          for (int k = 0; k < n; ++k) ASSERT_EQ(run.fields[k].length, model.fields[k].length) << k;
          // The second pass counts from the start again, and the old value would fail the test for
          // rising numbers.
          lastSeen = 0;
        }
        auto source = ReaderOver(input, block);
        auto sink = WriterInto(&out, block);
        const std::int64_t lines =
            RunDelimitedPass(DelimitedPass::kHandle, run, *source, *sink, seen, block, threads);
        sink->Close();
        ASSERT_EQ(out, expected) << "block " << block << " threads " << threads;
        EXPECT_EQ(lines, expectedLines);
        EXPECT_EQ(lastSeen, lines);
      }
    }
  }
}

}  // namespace
}  // namespace qv
