// The program's entry: options of the front ends, then the program itself.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "platform/console.h"
#include "platform/headless_front_end.h"
#include "platform/keys.h"
#include "platform/terminal_front_end.h"
#include "platform/termination.h"
#include "shell/shell_state.h"

namespace {

// A key script is typed by hand or recorded from a session; a larger one is a mistake (a wrong
// file, a device), refused before it fills the memory.
constexpr std::size_t kMaxKeyScriptBytes = 1 << 20;

struct Options {
  bool headless = false;
  std::vector<qv::Key> keys;
  std::string dumpFile;
  std::string colorDumpFile;
  std::string screenLogFile;
  std::string recordFile;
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
    {"--keys-file", "FILE", "keys to type from a file (- for standard input), up to 1 MiB"},
    {"--dump", "FILE", "at the end, write the screen as 25 lines of UTF-8 (- for stdout)"},
    {"--dump-colors", "FILE", "the same with the colours as ANSI colour codes"},
    {"--screen-log", "FILE", "write the screen and the tones at every key wait"},
    {"--record", "FILE", "write the keys typed to FILE as a key script, a line per answer"},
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
  std::cout
      << "\nEnvironment: QUARVELO_PRINTER (file or |command, default |lp), QUARVELO_DRIVES\n"
         "(D=/mnt/data;E=/media/usb), QUARVELO_SORT_MEMORY (512M; default 1G), NO_COLOR.\n"
         "\n"
         "In the terminal (at least 80 x 25): Esc leaves an operation, 9 in the main menu\n"
         "quits, Ctrl-C ends the program at once (work files removed, status 130).\n"
         "Names are taken in capitals: a copy named out.txt is written as OUT.TXT; finding\n"
         "a file ignores case (in.txt opens In.txt).\n"
         "On the program's command line / starts a switch, so paths use \\ or a drive\n"
         "letter (C: is /):  quarvelo LIST.TXT 'C:\\TMP\\IN.TXT' OUT.TXT 35 N Y\n"
         "Text is code page 437, in files and as typed: a UTF-8 \"\u00e9\" in a file shows as\n"
         "two signs, an \"\u00e9\" typed is written as the one byte 130.\n"
         "/C=0 switches to the monochrome colour table (text screens keep their palette);\n"
         "NO_COLOR does the same and sends no colour to the terminal, only bold and reverse.\n"
         "\n"
         "Exit status: 0 done (a batch job made its copy), 1 a batch job made no copy,\n"
         "2 a bad option, key script or terminal, 130 Ctrl-C or SIGINT.\n";
}

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "quarvelo: " << message << "\nTry 'quarvelo --help'.\n";
  std::exit(2);
}

// The key script in FILE: a file, a pipe or standard input, not a directory, at most
// kMaxKeyScriptBytes.
std::string ReadKeyFile(const std::string& file) {
  std::ifstream opened;
  std::istream* in = &std::cin;
  if (file != "-") {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) Fail("cannot read key file " + file);
    if (S_ISDIR(st.st_mode)) Fail("key file " + file + " is a directory");
    opened.open(file, std::ios::binary);
    if (!opened) Fail("cannot read key file " + file);
    in = &opened;
  }
  std::string text(kMaxKeyScriptBytes + 1, '\0');
  in->read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in->bad()) Fail("cannot read key file " + file);
  text.resize(static_cast<std::size_t>(in->gcount()));
  if (text.size() > kMaxKeyScriptBytes) Fail("key file " + file + " is larger than 1 MiB");
  return text;
}

void AddKeys(Options& options, const std::string& script) {
  if (script.size() > kMaxKeyScriptBytes) Fail("key script larger than 1 MiB");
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
      AddKeys(options, ReadKeyFile(argument(arg)));
    } else if (arg == "--dump") {
      options.dumpFile = argument(arg);
    } else if (arg == "--dump-colors") {
      options.colorDumpFile = argument(arg);
    } else if (arg == "--screen-log") {
      options.screenLogFile = argument(arg);
    } else if (arg == "--record") {
      options.recordFile = argument(arg);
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
  int status = 0;
  try {
    qv::RunProgram(start);
  } catch (const qv::ProgramExit& exit) {
    status = exit.status;
  }
  // A batch job that made no copy goes on at the banner as the user expects on the screen;
  // the status still tells a calling script.
  return status == 0 && qv::Shell().batchFailed ? 1 : status;
}

// The screen dump's destination, opened before the run so that a name that cannot be written is
// refused at once; nullptr for standard output.
std::unique_ptr<std::ofstream> OpenDump(const std::string& file) {
  if (file == "-") return nullptr;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail("dump file " + file + " is a directory");
  }
  auto out = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::trunc);
  if (!*out) Fail("cannot write dump file " + file);
  return out;
}

// Status 2 when the dump could not be written whole (a full disk, a closed output).
int WriteDump(std::ostream& out, const std::string& file, const std::string& text) {
  out << text;
  out.flush();
  if (out) return 0;
  std::cerr << "quarvelo: cannot write dump file " << file << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  qv::InstallTerminationHandlers();
  const auto dump = options.dumpFile.empty() ? nullptr : OpenDump(options.dumpFile);
  const auto colorDump = options.colorDumpFile.empty() ? nullptr : OpenDump(options.colorDumpFile);
  std::ofstream screenLog;
  if (!options.screenLogFile.empty()) {
    screenLog.open(options.screenLogFile, std::ios::binary);
    if (!screenLog) Fail("cannot write screen log " + options.screenLogFile);
  }
  std::ofstream record;
  if (!options.recordFile.empty()) {
    record.open(options.recordFile, std::ios::binary);
    if (!record) Fail("cannot write key record " + options.recordFile);
    qv::RecordKeysTo(&record);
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
    qv::LeaveTerminal(qv::TheScreen());
    frontEnd.reset();
  }
  qv::RecordKeysTo(nullptr);
  const struct {
    std::ofstream* out;
    const std::string& file;
    std::string text;
  } dumps[] = {{dump.get(), options.dumpFile, qv::TheScreen().DumpUtf8()},
               {colorDump.get(), options.colorDumpFile, qv::TheScreen().DumpAnsi()}};
  for (const auto& d : dumps) {
    if (d.file.empty()) continue;
    const int dumpStatus = WriteDump(d.out ? *d.out : std::cout, d.file, d.text);
    if (dumpStatus != 0) return dumpStatus;
  }
  return status;
}
