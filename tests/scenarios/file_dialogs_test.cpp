/*
 * Exercises the dialogs that choose a source file and name its copy, and the frame that runs both
 * before a procedure. Names typed or picked go through correction and checks, and end up in the
 * shared shell state, which the tests read after each run. That state lasts from run to run within
 * a test, and some checks rely on it. Files are real entries in the scenario's directory, so case,
 * links and special files behave as the file system has them.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "scenarios/scenario.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using FileDialogs = Scenario;

TEST_F(FileDialogs, EnterWithoutANameCancels) {
  Shell().sourceName = "IN.TXT";
  // The k answers the wait for any key after the refusal; without it the run would end there and
  // not return.
  Keys("<CR>k");
  EXPECT_EQ(RunProcedure(AskCopyName), "return");
  EXPECT_EQ(Shell().copyName, "");
  EXPECT_EQ(Text(17, 25, 31), " FILE NAME not accepted by DOS ");
  EXPECT_EQ(Text(14, 23, 33), "  ******  PRESS any KEY  ******  ");
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "falling"}));
}

// The name is put into DOS form: capitals, no space, and an extension cut to three letters. The
// control center shows both the input and the corrected name, so the user can see the change
// before accepting it with A.
TEST_F(FileDialogs, AcceptedNameShowsTheControlCenter) {
  Shell().sourceName = "IN.TXT";
  Shell().copyName = "OLD.ASC";
  Keys("new copy.text<CR>a");
  EXPECT_EQ(RunProcedure(AskCopyName), "return");
  EXPECT_EQ(Shell().copyName, "NEWCOPY.TEX");
  EXPECT_EQ(Text(3, 24, 36), " CONTROL CENTER for FILE OPERATIONS ");
  EXPECT_EQ(Text(7, 9, 34), "ORIGINAL File Name        >IN.TXT<");
  EXPECT_EQ(Text(8, 9, 35), "Name of last COPY         >OLD.ASC<");
  EXPECT_EQ(Text(9, 9, 41), "Last INPUT for File Name  >NEW COPY.TEXT<");
  EXPECT_EQ(Text(10, 9, 39), "FILE NAME for PROCESSING  >NEWCOPY.TEX<");
  EXPECT_EQ(Text(12, 9, 24), "  Alright to Proceed ?  ");
  EXPECT_EQ(Text(12, 40, 13), "[>Q< to QUIT]");
  EXPECT_EQ(TheScreen().Row(), 12);
  EXPECT_EQ(Tones(), std::vector<std::string>{"rising"});
}

TEST_F(FileDialogs, RepeatKeepsTheCorrectedNameAndQuitCancels) {
  Shell().sourceName = "IN.TXT";
  // R asks for the name again and shows the last attempt as a reminder. A name without an
  // extension gets ASC, so "first" becomes FIRST.ASC.
  Keys("first<CR>r");
  EXPECT_EQ(RunProcedure(AskCopyName), "end of keys");
  EXPECT_EQ(Text(20, 10, 34), "  Last CORRECTED Name  <FIRST.ASC>");
  EXPECT_EQ(Text(21, 10, 32), "  Last INPUT for COPY  <FIRST>  ");

  // Q shows its message and waits for a key. The run below adds that key and returns with an empty
  // copy name, which tells the caller that there is none.
  Keys("second<CR>q");
  EXPECT_EQ(RunProcedure(AskCopyName), "end of keys");
  EXPECT_EQ(Text(14, 10, 63), " ***** PROCEDURE CANCELLED ******  Continue with any Key ***** ");
  Keys("third<CR>qk");
  EXPECT_EQ(RunProcedure(AskCopyName), "return");
  EXPECT_EQ(Shell().copyName, "");
}

TEST_F(FileDialogs, EqualNamesAreRefusedWhateverTheSpelling) {
  Given("In.txt", "source text\r\n");
  // The drives are set so that the same file can be reached by a bare name, through D: and by its
  // full path under C:. A check that only compared the spellings would let the copy overwrite its
  // source.
  SetDrives({{'C', "/"}, {'D', Dir()}});
  Shell().sourceName = "IN.TXT";
  const std::string absolute = "C:" + Dir() + "/in.txt";
  for (const std::string& typed : {std::string("in.txt"), std::string("D:\\IN.TXT"), absolute}) {
    SCOPED_TRACE(typed);
    Keys(typed + "<CR>");
    EXPECT_EQ(RunProcedure(AskCopyName), "end of keys");
    EXPECT_EQ(Text(14, 10, 61), "     EQUAL FILE NAMES for ORIGINAL and COPY not ALLOWED!     ");
    EXPECT_EQ(Shell().copyName, "");
    // One tone for each pass of the loop: the list holds only the tones of the latest run.
    EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
    // After a key the dialog asks again.
    Keys(typed + "<CR>k");
    EXPECT_EQ(RunProcedure(AskCopyName), "end of keys");
    EXPECT_EQ(Text(16, 10, 24), "FILE NAME of NEW COPY  >");
  }
}

TEST_F(FileDialogs, TheDialogChoosesAFileHereOrInASubdirectory) {
  Given("In.txt", "x");
  Given("sub/Data.txt", "y");
  Keys(
      "k"
      "in.txt<CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().sourceName, "IN.TXT");
  EXPECT_EQ(Text(4, 26, 29), "FILE for PROCESSING: <IN.TXT>");

  // Typing a directory doesn't end the dialog but moves it there, so the file name that follows is
  // looked up in SUB. The chosen name then carries the directory with a backslash.
  Keys(
      "k"
      "sub<CR>"
      "data.txt<CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().sourceName, "SUB\\DATA.TXT");
  // The name chosen in the run before has moved on to the last source.
  EXPECT_EQ(Shell().lastSourceName, "IN.TXT");
  EXPECT_EQ(Text(24, 11, 32), "  Last ORIGINAL FILE  <IN.TXT>  ");

  // A path typed in one go with a slash gives the same name as the two steps above.
  Keys(
      "k"
      "sub/data.txt<CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().sourceName, "SUB\\DATA.TXT");
}

TEST_F(FileDialogs, TheDialogListsAndMovesWithKeys) {
  Given("A.TXT", "a");
  Given("B.TXT", "b");
  // Tab goes from the name field to the file list, and Down moves from A.TXT to B.TXT.
  Keys(
      "k"
      "<Tab><Down><CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().sourceName, "B.TXT");
  // A pattern only filters the list, so the dialog stays open and the keys run out.
  Keys(
      "k"
      "*.txt<CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  EXPECT_NE(ScreenDump().find(" OPEN FILE  "), std::string::npos);
}

// The lists show ten rows: marks beside them tell that more entries lie below or above, and the
// cursor stands on the entry that Enter takes.
TEST_F(FileDialogs, TheListsMarkWhereTheyGoOnAndTheCursorStandsOnTheEntry) {
  // Three digits in every name keep the order by name equal to the order by number, so F112.TXT is
  // the last entry.
  for (int i = 1; i <= 12; ++i) Given("F" + std::to_string(100 + i) + ".TXT", "x");
  Given("SUB/ONE.TXT", "y");
  // Rows 9 to 18 are the ten rows of a list. The marks stand in column 38, beside the files, and
  // the directories begin in column 42.
  constexpr int kFirstRow = 9, kLastRow = 18, kFileMarks = 38, kDirList = 42;
  Keys("k");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  EXPECT_EQ(Text(kFirstRow, kFileMarks, 1), " ");
  EXPECT_EQ(Text(kLastRow, kFileMarks, 1), "↓");

  Keys("k<Tab><End>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  EXPECT_EQ(Text(kFirstRow, kFileMarks, 1), "↑");
  EXPECT_EQ(Text(kLastRow, kFileMarks, 1), " ");
  EXPECT_EQ(Text(kLastRow, 10, 8), "F112.TXT");
  EXPECT_TRUE(TheScreen().CursorVisible());
  EXPECT_EQ(TheScreen().Row(), kLastRow);
  EXPECT_EQ(TheScreen().Col(), 10);

  // The second Tab reaches the directory list, and Down passes its first entry to reach SUB. After
  // Enter the cursor is back on the first row of the new directory's list.
  Keys("k<Tab><Tab><Down><CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  EXPECT_EQ(Text(kFirstRow, 10, 7), "ONE.TXT");
  EXPECT_EQ(Text(kFirstRow, kDirList, 4), "[..]");
  EXPECT_TRUE(TheScreen().CursorVisible());
  EXPECT_EQ(TheScreen().Row(), kFirstRow);
  EXPECT_EQ(TheScreen().Col(), kDirList);
}

// A pipe, a socket or a device could block the first read for ever: typed, each is refused
// with what it is, and the dialog stays; none of them is in the list to be picked.
TEST_F(FileDialogs, ANameThatIsNoRegularFileIsRefusedWithoutBlocking) {
  // Opening a named pipe for reading waits until somebody writes to it, so the kind of file must
  // be checked before it is opened.
  ASSERT_EQ(::mkfifo((Dir() + "/PIPE.TXT").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Dir() + "/SOCK.TXT";
  // A socket address has room only for a short path, so a long test directory stops the test here
  // and not in the copy below, which includes the closing zero.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The link has an ordinary name, but what counts is the device it leads to.
  std::filesystem::create_symlink("/dev/zero", Dir() + "/ZERO.TXT");
  struct Case {
    const char* typed;
    const char* message;
  };
  // The first entry names its type so that the type of the list can be deduced; the others follow
  // it. Each message repeats the name as it was typed.
  for (const Case c : {Case{"pipe.txt", "A named pipe, not a file: pipe.txt"},
                       {"SOCK.TXT", "A socket, not a file: SOCK.TXT"},
                       {"zero.txt", "A device, not a file: zero.txt"},
                       {"c:\\dev\\null", "A device, not a file: c:\\dev\\null"}}) {
    SCOPED_TRACE(c.typed);
    Keys(std::string("k") + c.typed + "<CR>");
    EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
    EXPECT_NE(ScreenDump().find(c.message), std::string::npos);
    EXPECT_EQ(Shell().sourceName, "");
  }
  Keys("k");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  for (const char* name : {"PIPE.TXT", "SOCK.TXT", "ZERO.TXT"}) {
    EXPECT_EQ(ScreenDump().find(name), std::string::npos) << name;
  }
  ::close(sock);
}

// Two names that differ only in case are two files: the one typed or picked is processed.
TEST_F(FileDialogs, OfTwoNamesThatDifferOnlyInCaseTheChosenOneIsTaken) {
  Given("in.txt", "small\r\n");
  Given("IN.TXT", "CAPITAL\r\n");
  for (const char* typed : {"in.txt", "IN.TXT"}) {
    SCOPED_TRACE(typed);
    // With both spellings present the typed one is kept as it is. In the other tests only one file
    // fits, and "in.txt" is turned into capitals.
    Keys(std::string("k") + typed + "<CR>");
    EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
    EXPECT_EQ(Shell().sourceName, typed);
    std::string line;
    // Reading the first line shows which of the two files the name really opens.
    OpenInput(Shell().sourceName)->ReadLine(line);
    EXPECT_EQ(line, std::string(typed) == "in.txt" ? "small" : "CAPITAL");
  }
  // The list shows both; each pick leads to the file it names.
  std::set<std::string> picked;
  // The test doesn't assume which of the two is listed first. It collects both picks and checks at
  // the end that they were different files.
  for (const char* keys : {"<Tab><CR>", "<Tab><Down><CR>"}) {
    SCOPED_TRACE(keys);
    Keys(std::string("k") + keys);
    EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
    picked.insert(Shell().sourceName);
    std::string line;
    OpenInput(Shell().sourceName)->ReadLine(line);
    EXPECT_EQ(line, Shell().sourceName == "in.txt" ? "small" : "CAPITAL");
  }
  EXPECT_EQ(picked, (std::set<std::string>{"in.txt", "IN.TXT"}));
}

TEST_F(FileDialogs, AMissingFileIsRefusedAndAnEmptyNameCancels) {
  Keys(
      "k"
      "nope.txt<CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "end of keys");
  EXPECT_NE(ScreenDump().find("File not found: nope.txt"), std::string::npos);
  // Backspace clears the name field, and Enter then leaves the dialog without a source, with a
  // falling tone.
  Keys(
      "k"
      "<BS><CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().sourceName, "");
  EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
}

TEST_F(FileDialogs, AnEarlierKopieCopyIsNotOffered) {
  // The copy name is cleared even though the choice of a source is cancelled here.
  Shell().copyName = "KOPIE.ASC";
  Keys("k<BS><CR>");
  EXPECT_EQ(RunProcedure(ChooseSourceFile), "return");
  EXPECT_EQ(Shell().copyName, "");
}

TEST_F(FileDialogs, TheFrameCancelsWithItsMessage) {
  Given("In.txt", "x");
  Keys(
      "k"
      "in.txt<CR>"
      "out<CR>"
      "a"
      "n");
  // The start value -1 can't be a screen row, so the check for 11 below can only pass if the frame
  // has returned its row.
  int row = -1;
  // The first run stops inside the frame, at the wait after the cancel message, so nothing is
  // returned. By then the copy name is already empty, although it had been accepted with A.
  EXPECT_EQ(RunProcedure([&] { row = RunFileDialogs(); }), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Shell().copyName, "");
  Keys(
      "k"
      "in.txt<CR>"
      "out<CR>"
      "a"
      "y");
  EXPECT_EQ(RunProcedure([&] { row = RunFileDialogs(); }), "return");
  EXPECT_EQ(row, 11);
  EXPECT_EQ(Shell().copyName, "OUT.ASC");
}

}  // namespace
}  // namespace qv::testing
