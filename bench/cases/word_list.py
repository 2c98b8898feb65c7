"""Word list: every word of a large text, sorted, counted and written with its frequency."""

import re

from harness import Case, shell, text

# Words of letters A-Z and a-z, folded to upper case, sorted and counted: the same words as
# ours with minimal length 1 and no special characters, digits or hyphen removal.
PIPELINE = "tr -cs 'A-Za-z' '\\n' <IN.TXT | tr a-z A-Z | LC_ALL=C sort | uniq -c >UNIQ.OUT"

RECORD = re.compile(rb"^(.{30}) #\s*\d+ :\s*(\d+)\r$")


def counts_agree(work):
    """Our list with frequency holds the pipeline's words and counts (words shorter than 30;
    longer ones are cut to the word field)."""
    ours = {}
    for line in (work / "OUT.TXT").read_bytes().split(b"\n"):
        match = RECORD.match(line)
        if match:
            word = match.group(1).rstrip(b" ")
            if len(word) < 30:
                ours[word] = int(match.group(2))
    theirs = {}
    for line in (work / "UNIQ.OUT").read_bytes().splitlines():
        count, _, word = line.strip().partition(b" ")
        if word and len(word) < 30:
            theirs[word] = int(count)
    if not ours:
        return "no counted words in OUT.TXT"
    if ours != theirs:
        differing = sorted(set(ours.items()) ^ set(theirs.items()))[:5]
        return f"counts differ from the pipeline's: {differing}"
    return None


# From the banner to the closing screen: a word list of IN.TXT, sorted and counted, to OUT.TXT
# with frequency.
KEYS = [
        "<Space>",  # banner: any key
        "2",  # main menu: word list
        "a",  # INPUT FILE TYPE: ASCII
        "n",  # REMOVE HYPHEN at END of LINE
        "n",  # REMOVE END-of-FILE SIGN
        "n",  # Do NOT match UPPER/lower CASE: no, fold to upper case
        "n",  # Allow SPECIAL CHARACTERS
        "n",  # Allow also NUMBERS
        "n",  # Allow an ADDITIONAL character
        "n",  # TRANSFORM old WORDSTAR to ASCII FORMAT
        "1",  # MINIMAL LENGTH of WORDS
        "<CR>",  # MAXIMAL WORD LENGTH: none given, 9999
        "n",  # SELECTED WORDS only
        "n",  # ADD LINE/PAGE NUMBERS
        "n",  # EXCLUDE Text between MARKERS
        "n",  # USE NEGATIVE LIST
        "k",  # CHOOSE the FILE for PROCESSING ! Continue with any KEY !
        "IN.TXT<CR>",  # the file-open dialog
        "y",  # SHOW LISTING: sort and count
        "n",  # SHOW SORTED WORDS on SCREEN
        "y",  # COPY SORTED LIST without DOUBLES to NEW FILE
        "y",  # Also OUTPUT FREQUENCY of WORDS
        "OUT.TXT<CR>",  # FILE NAME of NEW COPY
        "a",  # any key but Q or R accepts the name
        "y",  # Alright to Proceed ?
        "n",  # SORTED LIST ... to PRINTER
        "k",  # PRESS any KEY after the output
        "n",  # DELETE ASCII FILE <WORDLIST.ASC>: keep it
        "9x",  # main menu: quit; closing screen: any key but Q
    ]

OUTPUTS = ["OUT.TXT", "UNIQ.OUT", "WORDLIST.ASC", "QUA-VEL.TMP", "WSORT.$*"]


def frequency_case(mib, anchored=True, budget=None, about=""):
    """The word list with frequency of a text of mib MiB, against the pipeline when anchored
    (at 1 GiB it would take minutes a run), with QUARVELO_SORT_MEMORY set to budget if given."""
    name = f"frequency_{mib}mib" if mib < 1024 else f"frequency_{mib // 1024}gib"
    if budget:
        name += f"_budget_{budget.lower()}"
    return Case(
        name=name,
        about=about or "scan, word-list file, sort, collapse, output file with frequency",
        inputs={"IN.TXT": text(mib=mib)},
        keys=KEYS,
        anchors=[PIPELINE] if anchored else [],
        outputs=OUTPUTS,
        check=counts_agree if anchored else None,
        env={"QUARVELO_SORT_MEMORY": budget} if budget else {},
        packages=["coreutils"],
        runs=5,
    )


# The listing shown on the screen: the browser's header (any key), the last page, Space to
# leave, the key after "Procedure cancelled".
BROWSE = ["k", "<End>", "<Space>", "k"]
LISTING = KEYS.index("y")  # SHOW LISTING
ON_SCREEN = LISTING + 1  # SHOW SORTED WORDS on SCREEN
WITH_FREQUENCY = ON_SCREEN + 2  # Also OUTPUT FREQUENCY of WORDS
# Words folded to upper case, sorted, each once.
UNIQUE_PIPELINE = "tr -cs 'A-Za-z' '\\n' <IN.TXT | tr a-z A-Z | LC_ALL=C sort -u >SORT.OUT"
# The words counted by length (the statistics screen shows the counts of each length).
LENGTH_PIPELINE = "tr -cs 'A-Za-z' '\\n' <IN.TXT | awk '{ n[length]++ } END { for (l in n) print l, n[l] }' >AWK.OUT"


def words_written(work):
    out = work / "OUT.TXT"
    if not out.exists() or out.stat().st_size == 0:
        return "OUT.TXT was not written"
    return None


def variant_cases(mib):
    """The word list's other ways out, each on a text of mib MiB."""
    inputs = {"IN.TXT": text(mib=mib)}
    browse_keys = [*KEYS[:ON_SCREEN], "y", *BROWSE, *KEYS[ON_SCREEN + 1 :]]
    plain_keys = [*KEYS[:WITH_FREQUENCY], "n", *KEYS[WITH_FREQUENCY + 1 :]]
    statistics_keys = [*KEYS[:LISTING], "n", "n", "9x"]
    return [
        Case(
            name=f"browse_{mib}mib",
            about="as frequency, with the counted list shown on the screen first (End, Space)",
            inputs=inputs,
            keys=browse_keys,
            anchors=[PIPELINE],
            outputs=OUTPUTS,
            check=counts_agree,
            packages=["coreutils"],
        ),
        Case(
            name=f"without_frequency_{mib}mib",
            about="the sorted list of distinct words without their counts; tr|sort -u",
            inputs=inputs,
            keys=plain_keys,
            anchors=[UNIQUE_PIPELINE],
            outputs=[*OUTPUTS, "SORT.OUT"],
            check=words_written,
            packages=["coreutils"],
        ),
        Case(
            name=f"statistics_{mib}mib",
            about="the scan and its statistics screen only, no listing; tr|awk counts the "
            "words by length",
            inputs=inputs,
            keys=statistics_keys,
            anchors=[shell(LENGTH_PIPELINE)],
            outputs=[*OUTPUTS, "AWK.OUT"],
            packages=["gawk"],
        ),
    ]


CASES = [
    *variant_cases(20),
    *variant_cases(200),
    frequency_case(20, about="20 MiB; vs tr|sort|uniq"),
    frequency_case(100, about="100 MiB, the base of the growth to 1 GiB; vs tr|sort|uniq"),
    frequency_case(200, about="200 MiB; vs tr|sort|uniq"),
    # The word-list file of 1 GiB of text passes the default 1 GiB budget: sorted on disk.
    frequency_case(1024, anchored=False, about="1 GiB, the word-list file sorted on disk"),
    frequency_case(1024, anchored=False, budget="8G", about="1 GiB, sorted in memory (8 GiB)"),
]
