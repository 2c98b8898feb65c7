"""Byte count and code table (Utilities choice 4): how often every byte value occurs in a large
binary file, written as COUNT.ASC (C), beside a plain C histogram loop over fread blocks that
writes the same file, built once with cc -O2 into bench/out/bin/; and the code table on the
screen (B) and on the printer (D, a file here), which read no input, beside awk printing a table
of the codes."""

import subprocess
from pathlib import Path

from harness import Anchor, Case, Cmd, binary, shell

HISTOGRAM_C = r"""
#include <stdio.h>
int main(int argc, char **argv) {
  static unsigned char block[1 << 20];
  unsigned long long counts[256] = {0};
  FILE *in = fopen(argv[1], "rb");
  FILE *out = fopen(argv[2], "wb");
  size_t got;
  if (!in || !out) return 1;
  while ((got = fread(block, 1, sizeof block, in)) > 0)
    for (size_t i = 0; i < got; ++i) ++counts[block[i]];
  fprintf(out, "ASCII CODE COUNT\r\nof FILE >%s<\r\nCODE *** COUNT\r\n", argv[1]);
  for (int v = 0; v < 256; ++v) fprintf(out, " %d \t %llu \r\n", v, counts[v]);
  return fclose(out) != 0;
}
"""


def histogram_program():
    """The anchor's binary, compiled when missing or older than this file."""
    bin_dir = Path(__file__).resolve().parent.parent / "out" / "bin"
    program = bin_dir / "count_bytes"
    source = bin_dir / "count_bytes.c"
    if not program.exists() or program.stat().st_mtime < Path(__file__).stat().st_mtime:
        bin_dir.mkdir(parents=True, exist_ok=True)
        source.write_text(HISTOGRAM_C)
        subprocess.run(["cc", "-O2", "-o", str(program), str(source)], check=True)
    return str(program)


def count_case(mib):
    return Case(
        name=f"count_{mib}mib",
        about="count of every byte value of a binary file; vs a C histogram",
        inputs={"IN.BIN": binary(mib=mib)},
        keys=[
            "<Space>",  # banner: any key
            "8",  # main menu: Utilities
            "4",  # Utilities: ASCII codes
            "c",  # CHOICE (A-D): count
            "k",  # CHOOSE the FILE for PROCESSING ! Continue with any KEY !
            "IN.BIN<CR>",  # the file-open dialog
            "k",  # PRESS any KEY after "RESULT in FILE >COUNT.ASC<"
            "9",  # Utilities: back to the main menu
            "9x",  # main menu: quit; closing screen: any key but Q
        ],
        anchors=[
            Anchor("C histogram (cc -O2)", [Cmd([histogram_program(), "IN.BIN", "HIST.OUT"])])
        ],
        outputs=["COUNT.ASC", "HIST.OUT"],
        same=[("COUNT.ASC", "HIST.OUT")],
        packages=["gcc"],
    )


# Utilities, choice 4, and a choice; after it Utilities back to the main menu, then quit.
TABLE_START = ["<Space>", "8", "4"]
TABLE_QUIT = ["9", "9x"]
AWK_TABLE = (
    "awk 'BEGIN { for (c = 32; c < 256; c++) printf \"%3d = %c  %s\", c, c,"
    " (c - 31) % 8 ? \"\" : \"\\r\\n\" }' >AWK.OUT"
)


def printed(work_dir):
    out = work_dir / "PRINT.OUT"
    if not out.exists() or out.stat().st_size < 224 * 5:
        return "PRINT.OUT does not hold the code table"
    return None


CASES = [
    count_case(20),
    count_case(200),
    Case(
        name="table_screen",
        about="the code table on the screen (B), then a key",
        keys=[*TABLE_START, "b", "k", *TABLE_QUIT],
        anchors=[shell(AWK_TABLE)],
        outputs=["AWK.OUT"],
        packages=["gawk"],
        runs=21,
    ),
    Case(
        name="table_printer",
        about="the code table to the printer (D), a file here",
        keys=[*TABLE_START, "d", "k", "k", *TABLE_QUIT],
        anchors=[shell(AWK_TABLE)],
        outputs=["AWK.OUT", "PRINT.OUT"],
        env={"QUARVELO_PRINTER": "PRINT.OUT"},
        check=printed,
        packages=["gawk"],
        runs=21,
    ),
]
