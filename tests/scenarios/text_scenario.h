// A scenario that checks texts on the screen by the text alone, its length taken from it.
#pragma once

#include <string>

#include "scenarios/scenario.h"

namespace qv::testing {

class TextScenario : public Scenario {
 protected:
  // The text (ASCII) stands at (row, col).
  void ExpectText(int row, int col, const std::string& text) {
    EXPECT_EQ(Text(row, col, static_cast<int>(text.size())), text) << "at row " << row;
  }
};

}  // namespace qv::testing
