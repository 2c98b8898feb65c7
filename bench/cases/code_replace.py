"""Code replacement (Menu II choice 3): a code table swapping two letters beside `tr`, and a
code sequence replaced beside `sed`, on a large text."""

from harness import Case, Cmd, text

TEXT = {"IN.TXT": text(mib=256)}

# Banner, main menu choice 7 (Menu II), choice 3.
START = ["<Space>", "7", "3"]
# The source, the copy's name, a key that accepts it, the confirmation.
FILES = ["k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the hit count, Menu II back to the main menu, then quit.
QUIT = ["k", "9", "9x"]

CASES = [
    Case(
        name="table_swap_256mib",
        about="code table 65->66, 66->65 (A and B swapped) on a 256 MiB text; tr 'AB' 'BA'",
        inputs=TEXT,
        keys=[*START, "1", "65<CR>66<CR>", "66<CR>65<CR>", "256<CR>", "y", *FILES, *QUIT],
        anchors=[Cmd(["tr", "AB", "BA"], stdin="IN.TXT", stdout="TR.OUT")],
        outputs=["OUT.TXT", "TR.OUT"],
        same=[("OUT.TXT", "TR.OUT")],
        packages=["coreutils"],
    ),
    Case(
        name="sequence_256mib",
        about="the codes of 'the' replaced by those of 'THE' on a 256 MiB text; sed s/the/THE/g",
        inputs=TEXT,
        keys=[
            *START,
            "2",
            "3<CR>116<CR>104<CR>101<CR>y",  # search string: t h e, confirmed
            "3<CR>84<CR>72<CR>69<CR>y",  # replacement: T H E, confirmed
            *FILES,
            *QUIT,
        ],
        anchors=[Cmd(["sed", "s/the/THE/g", "IN.TXT"], stdout="SED.OUT")],
        outputs=["OUT.TXT", "SED.OUT"],
        same=[("OUT.TXT", "SED.OUT")],
        packages=["sed"],
    ),
]
