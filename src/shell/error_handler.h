// The one handler of run-time errors: the message for the error code on row 25, a tone and a
// key. The main menu then continues at its after-error entry.
#pragma once

#include <string>

namespace qv {

// The message of an error code ("Program ERROR # 62 " for codes outside the table).
std::string ErrorMessage(int code);

// Shows the error and waits for a key; errorCount + 1, all files closed.
void ErrorHandler(int code);

}  // namespace qv
