// The file slots' dialogs: the source-file choice (through the file-open dialog), the copy-name
// dialog with its check of the name, ending on the control-center screen.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Shows the previous names, lets the user choose the source; sets lastSourceName and sourceName
// (empty when cancelled).
void ChooseSourceFile();

// Asks for the copy's name until it is accepted, repeated or cancelled. On success copyName is
// set and the control-center screen stands with the cursor on its last row behind
// "[>Q< to QUIT]": that row is the caller's status row. Empty copyName: cancelled or refused.
void AskCopyName();

// Normalises a typed name into copyName (empty when refused): upper case, forbidden characters
// removed, at most 8 characters after the path, extension of at most 3 ("ASC" when none).
// name is rewritten; drives lists the accepted drive letters. Also normalises sourceName.
void CheckFileName(std::string& name, std::string_view drives);

// The accepted drive letters of the copy-name dialog.
inline constexpr std::string_view kCopyDrives = "ABCDEFGHIKLMNOP";

}  // namespace qv
