// The dialogues of the six line manipulations and the screen pieces they share. The frame
// (line_manipulations_dialog.cpp) draws the dialogue screen, calls one of these, and runs the
// files with what it settled.
#pragma once

#include <string>
#include <string_view>

#include "line_tools/line_manipulations.h"
#include "line_tools/table_tools.h"
#include "platform/streams.h"

namespace qv {

enum class DialogueEnd {
  kGoOn,
  kCancel,  // the cancelled message follows
  kSilent,  // the procedure ends at once
};

struct LineDialogue {
  DialogueEnd end = DialogueEnd::kGoOn;
  LineEdit edit;
};

LineDialogue AskTrim();
LineDialogue AskCopyPart();
LineDialogue AskCut();
LineDialogue AskInsert();
LineDialogue AskComplexEdit();
DialogueEnd AskTableTools(TableToolsOptions& options);

// The complex edit's end steps after "> handled!": a last text line and EOF signs for the copy.
void AskComplexEnd(ByteWriter& copy);
// The table step after "> CREATED!": asks, then writes the table of the copy. Requires: the
// source still open, so that the table file can never replace it.
void AskTable(const TableToolsOptions& options, const TableLayout& layout, int statusRow);

// The shared pieces, each on the current row from column col (with AskAt and PrintLineAt of
// the screen routines).
int ReadAt(int col, std::string_view prompt);  // ReadNumber's value
// prompt, a line typed in the warning colours, "<" and an empty line in the text colours.
std::string ReadTextAt(int col, std::string_view prompt);
// value limited to [low, high].
int Clamp(int value, int low, int high);

}  // namespace qv
