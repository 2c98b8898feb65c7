// The program's entry: options of the front ends, then the program itself.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "platform/console.h"
#include "platform/headless_front_end.h"
#include "platform/keys.h"
#include "platform/terminal_front_end.h"

namespace {

struct Options {
  bool headless = false;
  std::vector<qv::Key> keys;
  std::string dumpFile;
  std::string screenLogFile;
  std::string tail;
};

struct OptionRow {
  const char* name;
  const char* argument;  // nullptr: no argument
  const char* help;
};

constexpr OptionRow kOptions[] = {
    {"--headless", nullptr, "run without a terminal; keys come from the key script only"},
    {"--keys", "KEYS", "keys to type, in key notation (<CR>, <Esc>, <F1>, <Char-65>, ...)"},
    {"--keys-file", "FILE", "keys to type from a file (- for standard input)"},
    {"--dump", "FILE", "at the end, write the screen as 25 lines of UTF-8 (- for stdout)"},
    {"--screen-log", "FILE", "write the screen and the tones at every key wait"},
    {"--help", nullptr, "show this help"},
    {"--version", nullptr, "show the version"},
};

void PrintHelp() {
  std::cout << "Usage: quarvelo [options] [--] [command-line tail ...]\n\n"
               "QUAR-VELO, the tool box for text and binary files.\n"
               "The tail is the program's command line: /S=0 (tones off), /C=0 (monochrome),\n"
               "or LIST IN OUT MARKER CASE SIMULATION [CONDITION] for a batch replacement.\n\n"
               "Options:\n";
  for (const OptionRow& row : kOptions) {
    std::string left =
        std::string(row.name) + (row.argument ? std::string(" ") + row.argument : "");
    left.resize(20, ' ');
    std::cout << "  " << left << row.help << "\n";
  }
  std::cout << "\nEnvironment: QUARVELO_PRINTER (file or |command, default |lp), QUARVELO_DRIVES\n"
               "(D=/mnt/data;E=/media/usb), NO_COLOR (start in monochrome).\n";
}

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "quarvelo: " << message << "\nTry 'quarvelo --help'.\n";
  std::exit(2);
}

std::string ReadAll(const std::string& file) {
  if (file == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read key file " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AddKeys(Options& options, const std::string& script) {
  qv::KeyScriptError error;
  const auto keys = qv::ParseKeyScript(script, &error);
  if (!error.message.empty()) Fail(error.message);
  options.keys.insert(options.keys.end(), keys.begin(), keys.end());
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  auto argument = [&](const std::string& name) -> std::string {
    if (i + 1 >= argc) Fail("option " + name + " needs an argument");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--keys") {
      AddKeys(options, argument(arg));
    } else if (arg == "--keys-file") {
      AddKeys(options, ReadAll(argument(arg)));
    } else if (arg == "--dump") {
      options.dumpFile = argument(arg);
    } else if (arg == "--screen-log") {
      options.screenLogFile = argument(arg);
    } else if (arg == "--help") {
      PrintHelp();
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "quarvelo 6.1 E\n";
      std::exit(0);
    } else {
      Fail("unknown option " + arg);
    }
  }
  for (; i < argc; ++i) options.tail += (options.tail.empty() ? "" : " ") + std::string(argv[i]);
  return options;
}

int RunToEnd(const Options& options) {
  const char* noColor = std::getenv("NO_COLOR");
  qv::StartOptions start{options.tail, noColor != nullptr && *noColor != '\0'};
  try {
    qv::RunProgram(start);
  } catch (const qv::ProgramExit& exit) {
    return exit.status;
  }
}

void WriteDump(const std::string& file) {
  const std::string dump = qv::TheScreen().DumpUtf8();
  if (file == "-") {
    std::cout << dump;
    return;
  }
  std::ofstream out(file, std::ios::binary);
  out << dump;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::ofstream screenLog;
  if (!options.screenLogFile.empty()) {
    screenLog.open(options.screenLogFile, std::ios::binary);
    if (!screenLog) Fail("cannot write screen log " + options.screenLogFile);
  }
  int status = 0;
  if (options.headless) {
    qv::HeadlessFrontEnd frontEnd(options.keys, screenLog.is_open() ? &screenLog : nullptr);
    qv::SetFrontEnd(&frontEnd);
    status = RunToEnd(options);
    qv::SetFrontEnd(nullptr);
  } else {
    auto frontEnd = qv::CreateTerminalFrontEnd(options.keys);
    qv::SetFrontEnd(frontEnd.get());
    status = RunToEnd(options);
    qv::SetFrontEnd(nullptr);
    frontEnd.reset();
    qv::RestoreTerminal();
  }
  if (!options.dumpFile.empty()) WriteDump(options.dumpFile);
  return status;
}
