// The printer: a byte sink whose destination is QUARVELO_PRINTER, a file to append to or
// "|command" to pipe to (default "|lp"). A destination that cannot be opened or written raises
// error 25 ("PRINTER not ready").
#pragma once

#include <memory>
#include <string>

#include "platform/streams.h"

namespace qv {

// The destination of this run's printer.
std::string PrinterDestination();

// Opens the printer; Close() the writer to finish the print job (a failing command is error 25).
std::unique_ptr<ByteWriter> OpenPrinter();

}  // namespace qv
