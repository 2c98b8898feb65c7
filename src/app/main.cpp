// The program's entry: options of the front ends, then the program itself. Standard output,
// standard error and the key file go through stdio: the C++ streams set up their locales when
// the first one is made, which would cost every start a good part of its time.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  std::fputs(
      "Usage: quarvelo [options] [--] [command-line tail ...]\n\n"
      "QUAR-VELO, the tool box for text and binary files.\n"
      "The tail is the program's command line: /S=0 (tones off), /C=0 (monochrome),\n"
      "or LIST IN OUT MARKER CASE SIMULATION [CONDITION] for a batch replacement.\n\n"
      "Options:\n",
      stdout);
  for (const OptionRow& row : kOptions) {
    std::string left =
        std::string(row.name) + (row.argument ? std::string(" ") + row.argument : "");
    left.resize(20, ' ');
    std::printf("  %s%s\n", left.c_str(), row.help);
  }
  std::fputs(
      "\nEnvironment: QUARVELO_PRINTER (file or |command, default |lp), QUARVELO_DRIVES\n"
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
      "2 a bad option, key script or terminal, 130 Ctrl-C or SIGINT.\n",
      stdout);
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quarvelo: %s\nTry 'quarvelo --help'.\n", message.c_str());
  std::exit(2);
}

// The key script in FILE: a file, a pipe or standard input, not a directory, at most
// kMaxKeyScriptBytes.
std::string ReadKeyFile(const std::string& file) {
  std::FILE* in = stdin;
  if (file != "-") {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) Fail("cannot read key file " + file);
    if (S_ISDIR(st.st_mode)) Fail("key file " + file + " is a directory");
    in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) Fail("cannot read key file " + file);
  }
  // Read a piece at a time: a buffer of the largest size would cost more than the start itself.
  std::string text;
  char piece[4096];
  while (text.size() <= kMaxKeyScriptBytes) {
    const std::size_t got = std::fread(piece, 1, sizeof piece, in);
    text.append(piece, got);
    if (got < sizeof piece) break;
  }
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) Fail("cannot read key file " + file);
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
      std::fputs("quarvelo 6.1 E\n", stdout);
      std::exit(0);
    } else {
      Fail("unknown option " + arg);
    }
  }
  for (; i < argc; ++i) {
    if (!options.tail.empty()) options.tail += ' ';
    options.tail += argv[i];
  }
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
// refused at once; standard output for "-".
std::FILE* OpenDump(const std::string& file) {
  if (file == "-") return stdout;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail("dump file " + file + " is a directory");
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) Fail("cannot write dump file " + file);
  return out;
}

// Status 2 when the dump could not be written whole (a full disk, a closed output).
int WriteDump(std::FILE* out, const std::string& file, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const bool closed = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
  if (written && closed) return 0;
  std::fprintf(stderr, "quarvelo: cannot write dump file %s\n", file.c_str());
  return 2;
}

// A file stream for the screen log or the key record, made only when asked for.
std::unique_ptr<std::ofstream> OpenLog(const std::string& file, const char* what) {
  if (file.empty()) return nullptr;
  auto out = std::make_unique<std::ofstream>(file, std::ios::binary);
  if (!*out) Fail(std::string("cannot write ") + what + " " + file);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  qv::InstallTerminationHandlers();
  std::FILE* dump = options.dumpFile.empty() ? nullptr : OpenDump(options.dumpFile);
  std::FILE* colorDump = options.colorDumpFile.empty() ? nullptr : OpenDump(options.colorDumpFile);
  const auto screenLog = OpenLog(options.screenLogFile, "screen log");
  const auto record = OpenLog(options.recordFile, "key record");
  if (record) qv::RecordKeysTo(record.get());
  int status = 0;
  if (options.headless) {
    qv::HeadlessFrontEnd frontEnd(options.keys, screenLog.get());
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
  if (dump != nullptr) {
    const int dumpStatus = WriteDump(dump, options.dumpFile, qv::TheScreen().DumpUtf8());
    if (dumpStatus != 0) return dumpStatus;
  }
  if (colorDump != nullptr) {
    const int dumpStatus = WriteDump(colorDump, options.colorDumpFile, qv::TheScreen().DumpAnsi());
    if (dumpStatus != 0) return dumpStatus;
  }
  return status;
}
