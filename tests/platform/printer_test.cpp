/*
 * Sends bytes to a printer whose destination comes from an environment variable, either a file
 * path or a command after a bar, then checks what arrived or which error code was raised.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/errors.h"

namespace qv {
namespace {

int PrintAndClose(const std::string& destination, const std::string& bytes) {
  ::setenv("QUARVELO_PRINTER", destination.c_str(), 1);
  try {
    auto printer = OpenPrinter();
    printer->Write(bytes);
    // Closing inside the try turns a failure that shows only now, such as a command's exit status,
    // into the returned code.
    printer->Close();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return 0;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Printer, AppendsToAFileOrPipesToACommand) {
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/qv-printer.out";
  // Printing appends, so output left by an earlier run would spoil the comparison.
  std::filesystem::remove(file);
  EXPECT_EQ(PrintAndClose(file, "one\r\n"), 0);
  EXPECT_EQ(PrintAndClose(file, "two\f"), 0);
  EXPECT_EQ(Read(file), "one\r\ntwo\f");
  const std::string piped = dir + "/qv-printer-pipe.out";
  EXPECT_EQ(PrintAndClose("|cat > " + piped, "via pipe"), 0);
  // Reading at once relies on Close having waited for the command to end.
  EXPECT_EQ(Read(piped), "via pipe");
}

TEST(Printer, ADestinationThatCannotBeWrittenIsNotReady) {
  EXPECT_EQ(PrintAndClose("/nonexistent-dir/printer", "x"), 25);
  EXPECT_EQ(PrintAndClose("|exit 3", "x"), 25);
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(PrintAndClose("/dev/full", "x"), 25);
  }
}

}  // namespace
}  // namespace qv
