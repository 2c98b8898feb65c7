// Whole-program tests, in-process and headless: given files in a scratch directory, a key script,
// then the screen, the tones, the files written and the printer output. On tear-down every given
// file must be unchanged; a failing test prints the screen with row numbers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "test_support.h"

namespace qv::testing {

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file in the scratch directory (name relative to it; subdirectories are created).
  void Given(const std::string& name, const std::string& bytes);
  // Keys in the key notation, appended to the script.
  void Keys(const std::string& script);
  // Runs the program from start-up until the script is used up at a key wait or the program
  // ends; returns the exit status. The keys are used up by the run.
  int Run(const std::string& commandLine = "");
  // Runs one procedure of the program with the key script, as an operation would be run from a
  // menu. Returns how it ended: "return", "end of keys", "esc" or "error N".
  std::string RunProcedure(const std::function<void()>& procedure);

  // Screen row n (1-25) as UTF-8, all 80 characters.
  std::string Row(int n) const;
  // length characters of row n from column col, as UTF-8.
  std::string Text(int row, int col, int length) const;
  int Fore(int row, int col) const;
  int Back(int row, int col) const;
  std::string ScreenDump() const;
  const std::vector<std::string>& Tones() const { return tones_; }
  // The number of key waits of the last run.
  std::size_t Waits() const { return waits_; }

  std::string File(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The bytes sent to the printer so far.
  std::string Printer() const;
  const std::string& Dir() const { return dir_; }

 private:
  // Runs body with the key script through the headless front end; returns how it ended.
  std::string Drive(const std::function<void()>& body);

  std::optional<ScratchDir> scratch_;
  std::string dir_;
  std::string script_;
  std::map<std::string, std::string> given_;
  std::vector<std::string> tones_;
  std::size_t waits_ = 0;
};

// The bytes of a UTF-8 text in the program's code page.
std::string Bytes(const std::string& utf8);

}  // namespace qv::testing
