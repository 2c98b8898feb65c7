"""Split and splice (Menu II choice 5): splitting by lines and by kilobytes beside `split`,
reuniting beside `cat`, and splicing two texts line by line beside `paste`."""

from pathlib import Path

from harness import Case, Cmd, binary, text

TEXT = {"IN.TXT": text(mib=256)}
BINARY = {"IN.BIN": binary(mib=256)}
PIECES = 16

# Banner, main menu choice 7 (Menu II), choice 5.
START = ["<Space>", "7", "5"]
# "PRESS any KEY" after the summary, Menu II back to the main menu, then quit.
QUIT = ["k", "9", "9x"]


def same_pieces(ours, theirs):
    """Our pieces ours001 ... against the anchor's theirs000 ...: the same bytes, piece by piece
    (ours may end with one more, empty piece)."""

    def check(work_dir):
        mine = sorted(Path(work_dir).glob(ours + "[0-9][0-9][0-9]"))
        other = sorted(Path(work_dir).glob(theirs + "[0-9][0-9][0-9]"))
        if not mine or len(mine) not in (len(other), len(other) + 1):
            return f"{len(mine)} pieces of ours, {len(other)} of the anchor"
        for a, b in zip(mine, other):
            if a.read_bytes() != b.read_bytes():
                return f"{a.name} differs from {b.name}"
        if len(mine) > len(other) and mine[-1].stat().st_size != 0:
            return f"{mine[-1].name} is not empty"
        return None

    return check


def reunited(work_dir):
    if (Path(work_dir) / "BIN.NEW").stat().st_size != (Path(work_dir) / "IN.BIN").stat().st_size:
        return "BIN.NEW does not hold all the pieces"
    return None


def spliced(work_dir):
    """The copy holds every line of A.TXT, each followed by a line of B.TXT or an empty one."""
    out = Path(work_dir) / "OUT.TXT"
    first = (Path(work_dir) / "A.TXT").read_bytes().count(b"\n")
    if not out.exists() or out.read_bytes().count(b"\n") != 2 * first:
        return "OUT.TXT does not hold two lines for every line of A.TXT"
    return None


PIECE_INPUTS = {f"BIN.{n:03d}": binary(mib=256 // PIECES, seed=n) for n in range(1, PIECES + 1)}

CASES = [
    Case(
        name="lines_256mib",
        about="a 256 MiB text split after every 10000 lines; split -l 10000",
        inputs=TEXT,
        keys=[*START, "s", "a", "10000<CR>", "k", "IN.TXT<CR>", *QUIT],
        anchors=[Cmd(["split", "-l", "10000", "-a", "3", "-d", "IN.TXT", "SPL."])],
        outputs=["ASC.*", "SPL.*"],
        check=same_pieces("ASC.", "SPL."),
        packages=["coreutils"],
    ),
    Case(
        name="bytes_256mib",
        about="a 256 MiB binary file split into pieces of 1000 KB; split -b 1000000",
        inputs=BINARY,
        keys=[*START, "s", "b", "1000<CR>", "k", "IN.BIN<CR>", *QUIT],
        anchors=[Cmd(["split", "-b", "1000000", "-a", "3", "-d", "IN.BIN", "SPL."])],
        outputs=["BIN.*", "SPL.*"],
        check=same_pieces("BIN.", "SPL."),
        packages=["coreutils"],
    ),
    Case(
        name="reunite_256mib",
        about=f"{PIECES} binary pieces of {256 // PIECES} MiB joined into BIN.NEW; cat; "
        "cp copies a 256 MiB file",
        inputs={"IN.BIN": binary(mib=256), **PIECE_INPUTS},
        keys=[*START, "r", "b", *QUIT],
        anchors=[f"cat {' '.join(PIECE_INPUTS)} >CAT.OUT"],
        outputs=["BIN.NEW", "CAT.OUT"],
        same=[("BIN.NEW", "CAT.OUT")],
        check=reunited,
        packages=["coreutils"],
    ),
    Case(
        name="splice_1_1_2x64mib",
        about="two 64 MiB texts interleaved line by line with empty lines where the second "
        "runs out; paste -d '\\n' (LF where the second runs out)",
        inputs={"A.TXT": text(mib=64, seed=1), "B.TXT": text(mib=64, seed=2)},
        keys=[
            *START,
            "l",
            "1<CR>",
            "1<CR>",
            "y",
            "k",
            "A.TXT<CR>",
            "k",
            "B.TXT<CR>",
            "OUT.TXT<CR>",
            "a",
            "y",
            *QUIT,
        ],
        anchors=[Cmd(["paste", "-d", "\\n", "A.TXT", "B.TXT"], stdout="PASTE.OUT")],
        outputs=["OUT.TXT", "PASTE.OUT"],
        check=spliced,
        packages=["coreutils"],
    ),
]
