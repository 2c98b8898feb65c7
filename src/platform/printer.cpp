#include "platform/printer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/files.h"

namespace qv {
namespace {

class PipeOutput : public OutputChannel {
 public:
  explicit PipeOutput(const std::string& command) {
    // A print command that dies must be an error, not a signal that ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    // What the command says ("request id is ...") must not garble the screen.
    const std::string quiet = "(" + command + ") >/dev/null 2>&1";
    pipe_ = ::popen(quiet.c_str(), "w");
    if (pipe_ == nullptr) RaiseError(kErrDeviceFault);
  }
  ~PipeOutput() override {
    if (pipe_ != nullptr) ::pclose(pipe_);
  }
  void Write(const char* data, std::size_t n) override {
    if (pipe_ == nullptr || std::fwrite(data, 1, n, pipe_) != n) RaiseError(kErrDeviceFault);
  }
  void Close() override {
    if (pipe_ == nullptr) return;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    if (status != 0) RaiseError(kErrDeviceFault);
  }

 private:
  FILE* pipe_ = nullptr;
};

// Any failure of the file behind the printer is the printer's.
class PrinterFile : public OutputChannel {
 public:
  explicit PrinterFile(const std::string& path) {
    try {
      file_ = OpenHostOutput(path, true);
    } catch (const RuntimeError&) {
      RaiseError(kErrDeviceFault);
    }
  }
  void Write(const char* data, std::size_t n) override {
    try {
      file_->Write(data, n);
    } catch (const RuntimeError&) {
      RaiseError(kErrDeviceFault);
    }
  }
  void Close() override { file_->Close(); }

 private:
  std::unique_ptr<OutputChannel> file_;
};

}  // namespace

std::string PrinterDestination() {
  const char* env = std::getenv("QUARVELO_PRINTER");
  return env != nullptr && *env != '\0' ? std::string(env) : std::string("|lp");
}

std::unique_ptr<ByteWriter> OpenPrinter() {
  const std::string destination = PrinterDestination();
  if (destination.front() == '|') {
    return std::make_unique<ByteWriter>(std::make_unique<PipeOutput>(destination.substr(1)),
                                        1 << 16);
  }
  return std::make_unique<ByteWriter>(std::make_unique<PrinterFile>(destination), 1 << 16);
}

}  // namespace qv
