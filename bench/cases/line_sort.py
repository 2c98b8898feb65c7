"""Line sort (Utilities choice 2): the cleaned copy of a file of mixed-case lines with
duplicates, sorted with and without case distinction, beside sort in the C locale on one thread
and with its default threads. Leading blanks are kept (no removal), so that only blanks at line
ends and empty lines are cleaned; sort sorts the source as it stands.

Sizes: 20 MiB and 64 MiB, and 176 MiB (about 10 million lines) with case distinction, in memory;
then 20 MiB and 176 MiB with a memory budget far below the file's size (QUARVELO_SORT_MEMORY), so
that the sort runs on disk, beside sort with the same buffer size (-S)."""

import os
import shlex
import subprocess

from harness import Case, Cmd, sort_lines

def keys(distinguish_case):
    return [
        "<Space>",  # banner: any key
        "8",  # main menu: Utilities
        "2",  # Utilities: line sort
        "n",  # REMOVE all PRINTER CODES + SPACES at START of LINE
        "k",  # CHOOSE the FILE for PROCESSING ! Continue with any KEY !
        "IN.TXT<CR>",  # the file-open dialog
        "OUT.TXT<CR>",  # FILE NAME of NEW COPY
        "a",  # any key but Q or R accepts the name
        "y",  # Alright to Proceed ?
        "y",  # SORT the COPY now LINE by LINE
        "y" if distinguish_case else "n",  # DISTINGUISH between UPPER/lower CASE
        "k",  # PRESS any KEY after the result
        "9",  # Utilities: back to the main menu
        "9x",  # main menu: quit; closing screen: any key but Q
    ]


def cleaned_lines(work):
    """The source's lines without blanks at their ends, empty ones dropped."""
    lines = (line.rstrip(b" ") for line in (work / "IN.TXT").read_bytes().split(b"\r\n"))
    return [line for line in lines if line]


def sorted_lines(work):
    ours = (work / "OUT.TXT").read_bytes().split(b"\r\n")
    if ours[-1] != b"":
        return None
    ours.pop()
    return ours


def agrees_with_sort(work):
    """Independent check of mode 1: LC_ALL=C sort of the cleaned copy (LF lines) is ours."""
    clean = work / "CLEAN.LF"
    clean.write_bytes(b"".join(line + b"\n" for line in cleaned_lines(work)))
    theirs = subprocess.run(
        ["sort", str(clean)], capture_output=True, check=True, env={**os.environ, "LC_ALL": "C"}
    ).stdout.split(b"\n")[:-1]
    clean.unlink()
    ours = sorted_lines(work)
    if ours != theirs:
        return "ours differs from LC_ALL=C sort of the cleaned copy"
    return None


# Upper-case forms as the program folds them: a-z and the code-page 437 letter pairs.
_PAIRS = [(129, 154), (130, 144), (131, 182), (132, 142), (133, 183), (134, 143), (135, 128),
          (136, 210), (137, 211), (138, 212), (139, 216), (140, 215), (141, 222), (145, 146),
          (147, 226), (148, 153), (149, 227), (150, 234), (151, 235), (152, 89), (155, 157),
          (160, 181), (161, 214), (162, 224), (163, 233), (164, 165), (166, 65), (167, 79),
          (198, 199), (228, 229), (231, 232), (236, 237)]
_UPPER = bytearray(range(256))
for _c in range(ord("a"), ord("z") + 1):
    _UPPER[_c] = _c - 32
for _small, _capital in _PAIRS:
    _UPPER[_small] = _capital
_UPPER = bytes(_UPPER)


def folded_in_order(work):
    """Mode 0: the cleaned lines, every one kept, in the order of their upper-case forms."""
    ours = sorted_lines(work)
    if ours is None or sorted(ours) != sorted(cleaned_lines(work)):
        return "ours does not hold the cleaned lines"
    folded = [line.translate(_UPPER) for line in ours]
    if any(a > b for a, b in zip(folded, folded[1:])):
        return "ours is not in the order of the upper-case forms"
    return None


def sort_case(distinguish_case, mib, budget_mib=None):
    """The sort of a file of mib MiB; with budget_mib, on disk with that memory budget."""
    option = [] if distinguish_case else ["-f"]
    buffer = [] if budget_mib is None else ["-S", f"{budget_mib}M"]
    sort = ["sort", *option, *buffer]
    kind = "case" if distinguish_case else "folded"
    where = "" if budget_mib is None else f"_disk{budget_mib}m"
    how = "distinguishing case" if distinguish_case else "without case distinction"
    about = f"cleaned copy, then sorted {how}"
    if budget_mib is not None:
        about += f", memory budget {budget_mib} MiB"
    return Case(
        name=f"{kind}{where}_{mib}mib",
        about=f"{about}; vs {shlex.join(sort)} --parallel=1 and with its threads",
        inputs={"IN.TXT": sort_lines(mib=mib)},
        keys=keys(distinguish_case),
        anchors=[
            Cmd([*sort, "--parallel=1", "-o", "SORT.OUT", "IN.TXT"]),
            Cmd([*sort, "-o", "SORT.OUT", "IN.TXT"]),
        ],
        outputs=["OUT.TXT", "SORT.OUT", "WSORT.$*"],
        check=agrees_with_sort if distinguish_case else folded_in_order,
        packages=["coreutils"],
        env={} if budget_mib is None else {"QUARVELO_SORT_MEMORY": f"{budget_mib}M"},
    )


CASES = [
    *(sort_case(distinguish, mib) for mib in (20, 64) for distinguish in (True, False)),
    sort_case(True, 176),
    *(sort_case(distinguish, mib, budget) for mib, budget in ((20, 4), (176, 32))
      for distinguish in (True, False)),
]
