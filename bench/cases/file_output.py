"""File output: the viewer's line count, keys and search on a large file, the hex dump, the
reformatting copy, the printout (QUARVELO_PRINTER names a file in the work dir) and the cleaning
of binary files (main-menu choice 4).

The viewer and hex-dump cases end at a key wait, so their time is start-up, the file dialogs and
the work up to that screen. The cost of one key or of the search alone is the difference between
two cases on the same input: keys_1gib minus count_1gib, search_1gib minus count_1gib,
hex_pages_1gib minus hex_first_1gib. They run on 200 MiB and on 1 GiB, the copies on 20 MiB and
on 256 MiB, so that growth shows.
"""

from harness import Case, Cmd, binary, shell, text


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


def viewer_cases(mib):
    """The viewer and the hex dump on a text of mib MiB."""
    inputs = {"IN.TXT": text(mib=mib)}
    size = f"{mib // 1024}gib" if mib % 1024 == 0 else f"{mib}mib"
    return [
        Case(
            name=f"count_{size}",
            about="quick listing of a text: the line count and the first screen",
            inputs=inputs,
            keys=QUICK_LISTING,
            until="wait",
            anchors=[Cmd(["wc", "-l", "IN.TXT"], stdout="WC.OUT")],
            outputs=["WC.OUT"],
            packages=["coreutils"],
        ),
        Case(
            name=f"keys_{size}",
            about=f"as count_{size}, then 100 paging keys, each redrawing the window",
            inputs=inputs,
            keys=[*QUICK_LISTING, *MOVES],
            until="wait",
            anchors=[Cmd(["wc", "-l", "IN.TXT"], stdout="WC.OUT")],
            outputs=["WC.OUT"],
        ),
        Case(
            name=f"search_{size}",
            about=f"as count_{size}, then F3 for a word that is nowhere: the whole file is"
            " searched",
            inputs=inputs,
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
            name=f"hex_first_{size}",
            about="hex dump of a text: legend, file dialog, the first page",
            inputs=inputs,
            keys=[*START, "6", "k", "IN.TXT<CR>"],
            until="wait",
            anchors=[shell("head -c 384 IN.TXT | xxd >XXD.OUT")],
            outputs=["XXD.OUT"],
            packages=["xxd"],
        ),
        Case(
            name=f"hex_last_{size}",
            about="hex dump of a text, then End: the last page",
            inputs=inputs,
            keys=[*START, "6", "k", "IN.TXT<CR>", "<End>"],
            until="wait",
            anchors=[shell("tail -c 384 IN.TXT | xxd >XXD.OUT")],
            outputs=["XXD.OUT"],
            goal_ms=50,
        ),
        Case(
            name=f"hex_pages_{size}",
            about=f"as hex_first_{size}, then 200 pages forward",
            inputs=inputs,
            keys=[*START, "6", "k", "IN.TXT<CR>", *(["<PageDown>" * 20] * 10)],
            until="wait",
            anchors=[shell("head -c 76800 IN.TXT | xxd >XXD.OUT")],
            outputs=["XXD.OUT"],
        ),
    ]


def copy_cases(mib):
    """The reformatting copy and the cleaning of binary files on mib MiB."""
    text_input = {"IN.TXT": text(mib=mib)}
    binary_input = {"IN.BIN": binary(mib=mib)}
    return [
        Case(
            name=f"reformat_{mib}mib",
            about="a formatted new copy, line length 80 (fold -s breaks at blanks only)",
            inputs=text_input,
            keys=[*START, "3", "a", "k", "IN.TXT<CR>", *NEW_COPY, *PLAIN_80, *QUIT],
            anchors=[Cmd(["fold", "-s", "-w", "80", "IN.TXT"], stdout="FOLD.OUT")],
            outputs=["OUT.TXT", "FOLD.OUT"],
            check=copy_written,
        ),
        Case(
            name=f"reformat_w60_{mib}mib",
            about="a formatted new copy, line length 60, against fold -s -w 60",
            inputs=text_input,
            keys=[*START, "3", "a", "k", "IN.TXT<CR>", *NEW_COPY, *PLAIN_60, *QUIT],
            anchors=[Cmd(["fold", "-s", "-w", "60", "IN.TXT"], stdout="FOLD.OUT")],
            outputs=["OUT.TXT", "FOLD.OUT"],
            check=copy_written,
        ),
        Case(
            name=f"print_{mib}mib",
            about="a text to the printer (a file here), line length 80, no title; vs fold -s -w 80",
            inputs=text_input,
            keys=[*START, "2", "a", "k", "IN.TXT<CR>", *PLAIN_80, "n", "k", *QUIT],
            anchors=[Cmd(["fold", "-s", "-w", "80", "IN.TXT"], stdout="FOLD.OUT")],
            outputs=["PRINT.OUT", "FOLD.OUT"],
            env={"QUARVELO_PRINTER": "PRINT.OUT"},
            check=printed,
        ),
        Case(
            name=f"clean_binary_{mib}mib",
            about="a BINARY file to a new file with the defaults: unprintables removed, gaps"
            " marked",
            inputs=binary_input,
            keys=[*START, "3", "b", "n", "k", "IN.BIN<CR>", *NEW_COPY, *QUIT],
            anchors=[shell(f"tr -d {CONTROL_CODES} <IN.BIN >TR.OUT")],
            outputs=["OUT.TXT", "TR.OUT"],
            check=copy_written,
        ),
        Case(
            name=f"clean_text_{mib}mib",
            about="a text handled as BINARY to a new file: almost every byte is kept",
            inputs=text_input,
            keys=[*START, "3", "b", "n", "k", "IN.TXT<CR>", *NEW_COPY, *QUIT],
            anchors=[shell(f"tr -d {CONTROL_CODES} <IN.TXT >TR.OUT")],
            outputs=["OUT.TXT", "TR.OUT"],
            check=copy_written,
        ),
    ]


def printed(work_dir):
    out = work_dir / "PRINT.OUT"
    if not out.exists() or out.stat().st_size < (work_dir / "IN.TXT").stat().st_size // 2:
        return "PRINT.OUT does not hold the printout"
    return None


CASES = [*viewer_cases(200), *viewer_cases(1024), *copy_cases(20), *copy_cases(256)]
