"""File output: the viewer's line count, keys and search on a large file, the hex dump, the
reformatting copy and the cleaning of binary files (main-menu choice 4).

The viewer and hex-dump cases end at a key wait, so their time is start-up, the file dialogs and
the work up to that screen. The cost of one key or of the search alone is the difference between
two cases on the same input: keys_1gib minus count_1gib, search_1gib minus count_1gib,
hex_pages_1gib minus hex_first_1gib.
"""

from harness import Case, Cmd, binary, shell, text

BIG = {"IN.TXT": text(mib=1024)}
TEXT = {"IN.TXT": text(mib=256)}
BINARY = {"IN.BIN": binary(mib=256)}

# Banner, main menu choice 4.
START = ["<Space>", "4"]
# The fast method: any key but a choice, then the source file.
QUICK_LISTING = [*START, "<Space>", "k", "IN.TXT<CR>"]
# A word that the text generator never makes, so that the search reads the whole file.
ABSENT = "zqxwvjq"
# One hundred keys that each move the window and redraw it.
MOVES = ["<PageDown><PageDown><End><PageUp><Up><Up><Home><Down><PageDown><End>"] * 10
# The ASCII dialogue with its defaults but the line length: no numbers, no braces, codes left
# out, leading blanks kept; then the range question (no), the EOF stop (yes) and READY (a key).
PLAIN_80 = ["n", "n", "n", "n", "y", "n", "y", "k"]
PLAIN_60 = ["n", "n", "n", "n", "n", "60<CR>", "n", "y", "k"]
# A new file copy: the copy's name, a key that accepts it, the confirmation.
NEW_COPY = ["OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the result, then quit.
QUIT = ["k", "9x"]
# The control codes that the listing mode removes (it keeps LF and CR).
CONTROL_CODES = "'\\000-\\011\\013\\014\\016-\\037'"


def copy_written(work_dir):
    out = work_dir / "OUT.TXT"
    if not out.exists() or out.stat().st_size == 0:
        return "OUT.TXT was not written"
    return None


CASES = [
    Case(
        name="count_1gib",
        about="quick listing of a 1 GiB text: the line count and the first screen",
        inputs=BIG,
        keys=QUICK_LISTING,
        until="wait",
        anchors=[Cmd(["wc", "-l", "IN.TXT"], stdout="WC.OUT")],
        outputs=["WC.OUT"],
        packages=["coreutils"],
    ),
    Case(
        name="keys_1gib",
        about="as count_1gib, then 100 paging keys, each redrawing the window",
        inputs=BIG,
        keys=[*QUICK_LISTING, *MOVES],
        until="wait",
        anchors=[Cmd(["wc", "-l", "IN.TXT"], stdout="WC.OUT")],
        outputs=["WC.OUT"],
    ),
    Case(
        name="search_1gib",
        about="as count_1gib, then F3 for a word that is nowhere: the whole file is searched",
        inputs=BIG,
        keys=[*QUICK_LISTING, "<F3>", f"{ABSENT}<CR>"],
        until="wait",
        anchors=[
            Cmd(["grep", "-c", ABSENT, "IN.TXT"], stdout="GREP.OUT", status=1),
            Cmd(["grep", "-ci", ABSENT, "IN.TXT"], stdout="GREPI.OUT", status=1),
        ],
        outputs=["GREP.OUT", "GREPI.OUT"],
        packages=["grep"],
    ),
    Case(
        name="hex_first_1gib",
        about="hex dump of a 1 GiB file: legend, file dialog, the first page",
        inputs=BIG,
        keys=[*START, "6", "k", "IN.TXT<CR>"],
        until="wait",
        anchors=[shell("head -c 384 IN.TXT | xxd >XXD.OUT")],
        outputs=["XXD.OUT"],
        packages=["xxd"],
    ),
    Case(
        name="hex_last_1gib",
        about="hex dump of a 1 GiB file, then End: the last page",
        inputs=BIG,
        keys=[*START, "6", "k", "IN.TXT<CR>", "<End>"],
        until="wait",
        anchors=[shell("tail -c 384 IN.TXT | xxd >XXD.OUT")],
        outputs=["XXD.OUT"],
        goal_ms=50,
    ),
    Case(
        name="hex_pages_1gib",
        about="as hex_first_1gib, then 200 pages forward",
        inputs=BIG,
        keys=[*START, "6", "k", "IN.TXT<CR>", *(["<PageDown>" * 20] * 10)],
        until="wait",
        anchors=[shell("head -c 76800 IN.TXT | xxd >XXD.OUT")],
        outputs=["XXD.OUT"],
    ),
    Case(
        name="reformat_256mib",
        about="a formatted new copy, line length 80 (fold -s breaks at blanks only)",
        inputs=TEXT,
        keys=[*START, "3", "a", "k", "IN.TXT<CR>", *NEW_COPY, *PLAIN_80, *QUIT],
        anchors=[Cmd(["fold", "-s", "-w", "80", "IN.TXT"], stdout="FOLD.OUT")],
        outputs=["OUT.TXT", "FOLD.OUT"],
        check=copy_written,
    ),
    Case(
        name="reformat_w60_256mib",
        about="a formatted new copy, line length 60, against fold -s -w 60",
        inputs=TEXT,
        keys=[*START, "3", "a", "k", "IN.TXT<CR>", *NEW_COPY, *PLAIN_60, *QUIT],
        anchors=[Cmd(["fold", "-s", "-w", "60", "IN.TXT"], stdout="FOLD.OUT")],
        outputs=["OUT.TXT", "FOLD.OUT"],
        check=copy_written,
    ),
    Case(
        name="clean_binary_256mib",
        about="a BINARY file to a new file with the defaults: unprintables removed, gaps marked",
        inputs=BINARY,
        keys=[*START, "3", "b", "n", "k", "IN.BIN<CR>", *NEW_COPY, *QUIT],
        anchors=[shell(f"tr -d {CONTROL_CODES} <IN.BIN >TR.OUT")],
        outputs=["OUT.TXT", "TR.OUT"],
        check=copy_written,
    ),
    Case(
        name="clean_text_256mib",
        about="a text handled as BINARY to a new file: almost every byte is kept",
        inputs=TEXT,
        keys=[*START, "3", "b", "n", "k", "IN.TXT<CR>", *NEW_COPY, *QUIT],
        anchors=[shell(f"tr -d {CONTROL_CODES} <IN.TXT >TR.OUT")],
        outputs=["OUT.TXT", "TR.OUT"],
        check=copy_written,
    ),
]
