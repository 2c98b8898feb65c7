"""Space-to-TAB compression (Utilities choice 1): the automatic compression of a large text,
beside unexpand -a. unexpand keeps blanks at line ends and turns single blanks before a stop into
TABs, so the outputs differ; the check expands both sides' TABs instead. The generated text has
TABs but no runs of blanks: the copy is as long as the source, every byte still examined."""

from harness import Case, Cmd, text

KEYS = [
    "<Space>",  # banner: any key
    "8",  # main menu: Utilities
    "1",  # Utilities: space-to-TAB compression
    "y",  # Automatic ASCII FILE COMPRESSION
    "y",  # ALRIGHT to PROCEED
    "k",  # CHOOSE the FILE for PROCESSING ! Continue with any KEY !
    "IN.TXT<CR>",  # the file-open dialog
    "OUT.TXT<CR>",  # FILE NAME of NEW COPY
    "a",  # any key but Q or R accepts the name
    "y",  # Alright to Proceed ?
    "k",  # PRESS any KEY after the result
    "9",  # Utilities: back to the main menu
    "9x",  # main menu: quit; closing screen: any key but Q
]


def looks_the_same(work):
    """Each line of ours, its TABs expanded to 8-column stops, is the source line expanded and
    without blanks at its end; and ours is not longer."""
    source = (work / "IN.TXT").read_bytes()
    ours = (work / "OUT.TXT").read_bytes()
    if len(ours) > len(source):
        return "the copy is longer than the source"
    theirs = source.split(b"\r\n")
    mine = ours.split(b"\r\n")
    if theirs[-1] == b"":
        theirs.pop()
    if mine[-1] != b"":
        return "the copy does not end with CR LF"
    mine.pop()
    if len(mine) != len(theirs):
        return f"{len(mine)} lines, the source has {len(theirs)}"
    for number, (a, b) in enumerate(zip(mine, theirs), 1):
        if a.expandtabs(8) != b.expandtabs(8).rstrip(b" "):
            return f"line {number} differs: {a[:60]!r} for {b[:60]!r}"
    return None


def automatic_case(mib):
    return Case(
        name=f"automatic_{mib}mib",
        about="automatic compression of a text; vs unexpand -a",
        inputs={"IN.TXT": text(mib=mib)},
        keys=KEYS,
        anchors=[Cmd(["unexpand", "-a"], stdin="IN.TXT", stdout="UNEXPAND.OUT")],
        outputs=["OUT.TXT", "UNEXPAND.OUT"],
        check=looks_the_same,
        packages=["coreutils"],
    )


CASES = [automatic_case(20), automatic_case(200)]
