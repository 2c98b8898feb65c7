"""Text manipulations (Menu II choice 1): upper, lower and first-letter case, the punctuation
correction and the consecutive-character limit on a 200 MiB text, beside tr and sed."""

from harness import Case, shell, text

TEXT = {"IN.TXT": text(mib=200)}

# Banner, Menu II, text manipulations.
START = ["<Space>", "7", "1"]
# No special characters, no sharp s, no trim, no indent.
PLAIN = ["n", "n", "n", "0<CR>"]
# The source, the copy's name, a key that accepts it, the confirmation.
FILES = ["k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the result; Menu II back to the main menu, then quit.
QUIT = ["k", "9", "9x"]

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


def written(work_dir):
    out = work_dir / "OUT.TXT"
    if not out.exists() or out.stat().st_size < (work_dir / "IN.TXT").stat().st_size // 2:
        return "OUT.TXT was not written"
    return None


CASES = [
    Case(
        name="upper_200mib",
        about="choice 2, lower to upper case (tr a-z A-Z leaves the code-page letters)",
        inputs=TEXT,
        keys=[*START, "2", *PLAIN, "y", *FILES, *QUIT],
        anchors=["tr a-z A-Z <IN.TXT >TR.OUT"],
        outputs=["OUT.TXT", "TR.OUT"],
        check=same_size_plus_eof,
    ),
    Case(
        name="lower_200mib",
        about="choice 1, upper to lower case, first letters changed too",
        inputs=TEXT,
        keys=[*START, "1", "n", *PLAIN, "y", *FILES, *QUIT],
        anchors=["tr A-Z a-z <IN.TXT >TR.OUT"],
        outputs=["OUT.TXT", "TR.OUT"],
        check=same_size_plus_eof,
    ),
    Case(
        name="first_upper_200mib",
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
        name="punctuation_200mib",
        about="choice 4, punctuation, capitals and blanks corrected (sed does a part of it)",
        inputs=TEXT,
        keys=[*START, "4", *PLAIN, "n", "y", *FILES, *QUIT],
        anchors=[shell(f"sed -E '{PUNCTUATION}' <IN.TXT >SED.OUT")],
        outputs=["OUT.TXT", "SED.OUT"],
        check=written,
        packages=["sed"],
    ),
    Case(
        name="limit_200mib",
        about="choice 5, every run of equal bytes cut to 1 (tr -s of every byte)",
        inputs=TEXT,
        keys=[*START, "5", "1<CR>", "y", "n", "n", *FILES, "k", "9", "9x"],
        anchors=[shell("tr -s '\\000-\\377' <IN.TXT >TR.OUT")],
        outputs=["OUT.TXT", "TR.OUT"],
        check=limit_like_tr,
    ),
]
