"""Text manipulations (Menu II choice 1): upper, lower and first-letter case, the punctuation
correction, the consecutive-character limit, the bracket check, the equal-length patch and the
removal of unprintable characters in word mode, on a text of 20 and of 200 MiB (binary data for
the removal), beside tr, sed and perl."""

import re

from harness import Case, binary, shell, text

# Banner, Menu II, text manipulations.
START = ["<Space>", "7", "1"]
# No special characters, no sharp s, no trim, no indent.
PLAIN = ["n", "n", "n", "0<CR>"]
# The source, the copy's name, a key that accepts it, the confirmation.
FILES = ["k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the result; Menu II back to the main menu, then quit.
QUIT = ["k", "9", "9x"]

# The characters the patch presents: codes 32-122 and seven code-page letters.
PATCH_TEXT = rb"[ -z\x81\x84\x8e\x94\x99\x9a\xe1]"
# The removal's default word characters, every other byte a blank, blanks run together.
WORD_CHARACTERS = "tr -c 'A-Za-z0-9() -' ' ' <IN.TXT | tr -s ' ' >TR.OUT"
# The same with the signs and CR LF kept.
SIGN_CHARACTERS = "tr -c '\\r\\n!-~' ' ' <IN.TXT | tr -s ' ' >TR.OUT"

# Words start after a blank, a quote, a full stop, a hyphen or a TAB, as in choice 3 (perl: GNU
# sed's \u and \L take seconds for each MiB).
FIRST_UPPER = r"""while (<STDIN>) { $_ = lc; s/(^|[ '.\t-])([a-z])/$1\u$2/g; print; }"""
# Blanks before signs go, a blank after signs is added, blanks run together.
PUNCTUATION = r"""s/ +([.,;:!?])/\1/g; s/([.,;:!?])([^ .,;:!?])/\1 \2/g; s/  +/ /g"""


def same_size_plus_eof(work_dir):
    """The case conversions of plain text keep every byte and add the closing code 26."""
    source = (work_dir / "IN.TXT").stat().st_size
    out = work_dir / "OUT.TXT"
    if not out.exists():
        return "OUT.TXT was not written"
    if out.stat().st_size != source + 1:
        return f"OUT.TXT has {out.stat().st_size} bytes, not {source + 1}"
    with open(out, "rb") as f:
        f.seek(-3, 2)
        if f.read() != b"\r\n\x1a":
            return "OUT.TXT does not end with CR LF and code 26"
    return None


def limit_like_tr(work_dir):
    """With limit 1 for all characters the copy is tr -s of every byte, plus code 26."""
    ours = (work_dir / "OUT.TXT").read_bytes()
    theirs = (work_dir / "TR.OUT").read_bytes()
    if ours != theirs + b"\x1a":
        return "OUT.TXT is not TR.OUT followed by code 26"
    return None


def patched_at_first_piece(work_dir):
    """The copy is the source with its first piece (a run of at least 3 text characters, at
    most 80 of them) replaced by "X" and blanks: the same size, every other byte unchanged."""
    source = (work_dir / "IN.TXT").read_bytes()
    out = work_dir / "OUT.TXT"
    if not out.exists():
        return "OUT.TXT was not written"
    run = re.search(PATCH_TEXT + b"{3,}", source)
    start, length = run.start(), min(run.end() - run.start(), 80)
    expected = source[:start] + b"X".ljust(length) + source[start + length :]
    if out.read_bytes() != expected:
        return "OUT.TXT is not the source with its first piece patched"
    return None


def cleaned(work_dir):
    out = work_dir / "OUT.TXT"
    if not out.exists() or out.stat().st_size < (work_dir / "IN.TXT").stat().st_size // 20:
        return "OUT.TXT was not written"
    return None


def written(work_dir):
    out = work_dir / "OUT.TXT"
    if not out.exists() or out.stat().st_size < (work_dir / "IN.TXT").stat().st_size // 2:
        return "OUT.TXT was not written"
    return None


def size_cases(mib):
    TEXT = {"IN.TXT": text(mib=mib)}
    return [
        Case(
            name=f"upper_{mib}mib",
            about="choice 2, lower to upper case (tr a-z A-Z leaves the code-page letters)",
            inputs=TEXT,
            keys=[*START, "2", *PLAIN, "y", *FILES, *QUIT],
            anchors=["tr a-z A-Z <IN.TXT >TR.OUT"],
            outputs=["OUT.TXT", "TR.OUT"],
            check=same_size_plus_eof,
        ),
        Case(
            name=f"lower_{mib}mib",
            about="choice 1, upper to lower case, first letters changed too",
            inputs=TEXT,
            keys=[*START, "1", "n", *PLAIN, "y", *FILES, *QUIT],
            anchors=["tr A-Z a-z <IN.TXT >TR.OUT"],
            outputs=["OUT.TXT", "TR.OUT"],
            check=same_size_plus_eof,
        ),
        Case(
            name=f"first_upper_{mib}mib",
            about="choice 3, the first letter of every word upper case, the others lower",
            inputs=TEXT,
            keys=[*START, "3", "n", "n", "n", "n", "0<CR>", "y", *FILES, *QUIT],
            anchors=[shell("perl first_upper.pl <IN.TXT >PERL.OUT")],
            files={"first_upper.pl": FIRST_UPPER},
            outputs=["OUT.TXT", "PERL.OUT"],
            check=same_size_plus_eof,
            packages=["perl"],
        ),
        Case(
            name=f"punctuation_{mib}mib",
            about="choice 4, punctuation, capitals and blanks corrected (sed does a part of it)",
            inputs=TEXT,
            keys=[*START, "4", *PLAIN, "n", "y", *FILES, *QUIT],
            anchors=[shell(f"sed -E '{PUNCTUATION}' <IN.TXT >SED.OUT")],
            outputs=["OUT.TXT", "SED.OUT"],
            check=written,
            packages=["sed"],
        ),
        Case(
            name=f"limit_{mib}mib",
            about="choice 5, every run of equal bytes cut to 1 (tr -s of every byte)",
            inputs=TEXT,
            keys=[*START, "5", "1<CR>", "y", "n", "n", *FILES, "k", "9", "9x"],
            anchors=[shell("tr -s '\\000-\\377' <IN.TXT >TR.OUT")],
            outputs=["OUT.TXT", "TR.OUT"],
            check=limit_like_tr,
        ),
        Case(
            name=f"brackets_{mib}mib",
            about="choice 6, the brackets checked through the whole text (it has none); "
            "tr -cd keeps the brackets and wc counts them",
            inputs=TEXT,
            keys=[*START, "6", "n", "k", "IN.TXT<CR>", "k", "9", "9x"],
            anchors=[shell("tr -cd '()[]{}' <IN.TXT | wc -c >WC.OUT")],
            outputs=["WC.OUT"],
        ),
        Case(
            name=f"patch_{mib}mib",
            about="choice 8, the first piece replaced by X and blanks, then Q: the rest copied; "
            "cp and dd conv=notrunc patch the same place",
            inputs=TEXT,
            keys=[*START, "8", *FILES, "y", "X<CR>", "q", "k", "9", "9x"],
            anchors=[shell("cp IN.TXT DD.OUT && printf X | dd of=DD.OUT conv=notrunc status=none")],
            outputs=["OUT.TXT", "DD.OUT"],
            check=patched_at_first_piece,
        ),
        Case(
            name=f"unprintables_binary_{mib}mib",
            about="choice 7 with the defaults on binary data: words of 3 letters, digits, - and "
            "() and more, one blank between (tr makes words of any length)",
            inputs={"IN.TXT": binary(mib=mib)},
            keys=[*START, "7", "y", *FILES, "n", "k", "9", "9x"],
            anchors=[shell(WORD_CHARACTERS)],
            outputs=["OUT.TXT", "TR.OUT"],
            check=cleaned,
        ),
        Case(
            name=f"unprintables_text_{mib}mib",
            about="choice 7 on a text, signs allowed, words of 1 and more, CR LF kept; tr -c "
            "makes the removed bytes blanks, tr -s runs them together",
            inputs=TEXT,
            keys=[*START, "7", "n", "n", "y", "1", "y", "y", "y", "n", *FILES, "n", "k", "9", "9x"],
            anchors=[shell(SIGN_CHARACTERS)],
            outputs=["OUT.TXT", "TR.OUT"],
            check=cleaned,
        ),
    ]


CASES = [*size_cases(20), *size_cases(200)]
