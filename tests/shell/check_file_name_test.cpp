/*
 * Feeds typed names to CheckFileName and reads the outcome from the shared Shell() state: the
 * copy's name, or empty text on refusal, and the tidied source name.
 */
#include <gtest/gtest.h>

#include "shell/file_naming.h"
#include "shell/shell_state.h"

namespace qv {
namespace {

TEST(CheckFileName, NormalisesOrRefusesTypedNames) {
  struct Case {
    const char* typed;
    const char* copyName;  // "" when refused
  };
  // In the eighth case the first dot starts the extension, though it stands in a directory: of
  // 0\FILE.TXT the backslash goes and 0FI stays.
  const Case cases[] = {
      {"c:\\data\\new copy.text", "C:\\DATA\\NEWCOPY.TEX"},
      {"report", "REPORT.ASC"},
      {"j:x.txt", "JX.TXT"},
      {"a:\\\\\\\\x", "A:\\X.ASC"},
      {"verylongname.txt", "VERYLONG.TXT"},
      {"c:", ""},
      {"c:\\dir\\", ""},
      {"C:\\V1.0\\FILE.TXT", "C:\\V1.0FI"},
      {"", ""},
      {".", ""},
      {"  out.asc  ", "OUT.ASC"},
      {"a*b?c<d>e|f+g'h`i\"j;k,l.t;x", "ABCDEFGH.TX"},
      {"x:y:z", "XYZ.ASC"},
      {"p:\\sub\\name", "P:\\SUB\\NAME.ASC"},
      {"\\\\root\\file.txt", "\\ROOT\\FILE.TXT"},
      {"dir\\abcdefghij.k", "DIR\\ABCDEFGH.K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Shell().sourceName = "  in.txt ";
    std::string name = c.typed;
    CheckFileName(name, kCopyDrives);
    EXPECT_EQ(Shell().copyName, c.copyName);
    EXPECT_EQ(Shell().sourceName, "IN.TXT");
  }
}

}  // namespace
}  // namespace qv
