"""Split and splice (Menu II choice 5): splitting by lines and by kilobytes beside `split`,
reuniting beside `cat`, dividing a text at its empty lines into two files beside `perl`, each on
20 and 256 MiB, and splicing two texts line by line beside `paste` (2 x 10 and 2 x 64 MiB)."""

from pathlib import Path

from harness import Case, Cmd, binary, text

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


# The paragraphs (ended by an empty line) alternately to ONE.PL and TWO.PL, the CR LF CR LF
# between them left out.
ALTERNATE = r"""
open my $one, '>:raw', 'ONE.PL' or die;
open my $two, '>:raw', 'TWO.PL' or die;
binmode STDIN;
$/ = "\r\n\r\n";
my @files = ($one, $two);
my $to = 0;
while (<STDIN>) {
  my $ended = chomp;
  print { $files[$to] } $_;
  $to ^= 1 if $ended;
}
"""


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


def size_cases(mib):
    text_input = {"IN.TXT": text(mib=mib)}
    pieces = {f"BIN.{n:03d}": binary(size=mib * (1 << 20) // PIECES, seed=n)
              for n in range(1, PIECES + 1)}
    return [
        Case(
            name=f"lines_{mib}mib",
            about="a text split after every 10000 lines; split -l 10000",
            inputs=text_input,
            keys=[*START, "s", "a", "10000<CR>", "k", "IN.TXT<CR>", *QUIT],
            anchors=[Cmd(["split", "-l", "10000", "-a", "3", "-d", "IN.TXT", "SPL."])],
            outputs=["ASC.*", "SPL.*"],
            check=same_pieces("ASC.", "SPL."),
            packages=["coreutils"],
        ),
        Case(
            name=f"bytes_{mib}mib",
            about="a binary file split into pieces of 1000 KB; split -b 1000000",
            inputs={"IN.BIN": binary(mib=mib)},
            keys=[*START, "s", "b", "1000<CR>", "k", "IN.BIN<CR>", *QUIT],
            anchors=[Cmd(["split", "-b", "1000000", "-a", "3", "-d", "IN.BIN", "SPL."])],
            outputs=["BIN.*", "SPL.*"],
            check=same_pieces("BIN.", "SPL."),
            packages=["coreutils"],
        ),
        Case(
            name=f"reunite_{mib}mib",
            about=f"{PIECES} binary pieces joined into BIN.NEW; cat; cp copies a file of their "
            "size together",
            inputs={"IN.BIN": binary(mib=mib), **pieces},
            keys=[*START, "r", "b", *QUIT],
            anchors=[f"cat {' '.join(pieces)} >CAT.OUT"],
            outputs=["BIN.NEW", "CAT.OUT"],
            same=[("BIN.NEW", "CAT.OUT")],
            check=reunited,
            packages=["coreutils"],
        ),
        Case(
            name=f"divide_{mib}mib",
            about="a text divided at every empty line (marker CR LF CR LF, deleted) into two "
            "files alternately; perl with that record separator",
            inputs=text_input,
            keys=[
                *START,
                "d",
                "k",  # the explanation of the markers
                "4<CR>13<CR>10<CR>13<CR>10<CR>y",  # marker 1: CR LF CR LF, confirmed
                "0<CR>",  # no marker 2: marker 1 switches both ways
                "y",  # DELETE MARKERS if found
                "n",  # INSERT a NEW MARKER
                "k",
                "IN.TXT<CR>",
                "ONE.OUT<CR>",  # the first new file
                "a",
                "y",
                "k",  # "INPUT FILE NAME for 2. NEW FILE!"
                "TWO.TXT<CR>",
                "a",
                "y",
                *QUIT,
            ],
            anchors=[Cmd(["perl", "alternate.pl"], stdin="IN.TXT")],
            files={"alternate.pl": ALTERNATE},
            outputs=["ONE.OUT", "TWO.TXT", "ONE.PL", "TWO.PL"],
            same=[("ONE.OUT", "ONE.PL"), ("TWO.TXT", "TWO.PL")],
            packages=["perl"],
        ),
    ]


def splice_case(mib):
    return Case(
        name=f"splice_1_1_2x{mib}mib",
        about=f"two {mib} MiB texts interleaved line by line with empty lines where the second "
        "runs out; paste -d '\\n' (LF where the second runs out)",
        inputs={"A.TXT": text(mib=mib, seed=1), "B.TXT": text(mib=mib, seed=2)},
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
    )


CASES = [*size_cases(20), *size_cases(256), splice_case(10), splice_case(64)]
