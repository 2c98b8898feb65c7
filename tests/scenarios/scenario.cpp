/*
 * Gives each test a fresh screen, shell state and scratch directory, and sends both kinds of run
 * through Drive. Drive parses the collected keys, installs a headless front end for the length of
 * the call and turns the exception that ended it into a word. Screen, shell state and files carry
 * over from one run to the next within a test, while keys, tones and waits belong to a single run.
 */
#include "scenarios/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_menu.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/headless_front_end.h"
#include "platform/keys.h"
#include "platform/streams.h"
#include "shell/shell_state.h"

namespace qv::testing {

namespace fs = std::filesystem;

std::string Bytes(const std::string& utf8) { return Cp(utf8); }

void Scenario::SetUp() {
  scratch_.emplace("qv-scenario");
  dir_ = scratch_->Path().string();
  ::setenv("QUARVELO_PRINTER", (fs::path(dir_) / ".printer").c_str(), 1);
  SetDrives({{'C', "/"}});
  TheScreen() = Screen();
  ResetShell();
  ProtectSource("");
}

void Scenario::TearDown() {
  if (HasFailure()) std::cerr << ScreenDump();
  for (const auto& [name, bytes] : given_) {
    EXPECT_EQ(File(name), bytes) << "the given file " << name << " was changed";
  }
  // Files are closed before the scratch directory that holds them is let go.
  CloseAllFiles();
  scratch_.reset();
}

void Scenario::Given(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::path(dir_) / name;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // A second call with the same name replaces the expected bytes too, which is how a test declares
  // that a given file was meant to change.
  given_[name] = bytes;
}

void Scenario::Keys(const std::string& script) { script_ += script; }

int Scenario::Run(const std::string& commandLine) {
  // Stays -1 if the program ends in any way other than ProgramExit.
  int status = -1;
  Drive([&] {
    try {
      RunProgram({commandLine, false});
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
  });
  return status;
}

std::string Scenario::RunProcedure(const std::function<void()>& procedure) {
  return Drive(procedure);
}

std::string Scenario::Drive(const std::function<void()>& body) {
  KeyScriptError error;
  auto keys = ParseKeyScript(script_, &error);
  EXPECT_TRUE(error.message.empty()) << error.message;
  // Cleared before the body runs, so the next run starts with no keys however this one ends.
  script_.clear();
  HeadlessFrontEnd frontEnd(std::move(keys));
  SetFrontEnd(&frontEnd);
  std::string ending = "return";
  try {
    body();
  } catch (const ProgramExit&) {
    ending = "end of keys";
  } catch (const EscTrap&) {
    ending = "esc";
  } catch (const RuntimeError& e) {
    ending = "error " + std::to_string(e.code());
  }
  // The front end is a local object, so the global pointer to it must be reset before returning.
  SetFrontEnd(nullptr);
  tones_ = frontEnd.Tones();
  waits_ = frontEnd.Waits();
  return ending;
}

std::string Scenario::Row(int n) const { return Text(n, 1, 80); }

std::string Scenario::Text(int row, int col, int length) const {
  std::string bytes;
  // Columns count from 1 and the text is cut at the right edge: on 80 columns, length 20 from
  // column 70 gives 11 characters.
  for (int c = col; c < col + length && c <= Screen::kCols; ++c) {
    bytes.push_back(static_cast<char>(TheScreen().At(row, c).ch));
  }
  return Cp437ToUtf8(bytes);
}

int Scenario::Fore(int row, int col) const { return TheScreen().At(row, col).fore; }
int Scenario::Back(int row, int col) const { return TheScreen().At(row, col).back; }

std::string Scenario::ScreenDump() const {
  std::ostringstream out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    out << (r < 10 ? " " : "") << r << "|" << Row(r) << "|\n";
  }
  return out.str();
}

std::string Scenario::File(const std::string& name) const {
  // A file that does not exist reads as an empty string, so use Exists to tell the two apart.
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Scenario::Exists(const std::string& name) const { return fs::exists(fs::path(dir_) / name); }

std::string Scenario::Printer() const { return File(".printer"); }

}  // namespace qv::testing
