"""Word list: every word of a large text, sorted, counted and written with its frequency."""

import re

from harness import Case, text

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


def frequency_case(mib):
    return Case(
        name=f"frequency_{mib}mib",
        about="scan, word-list file, sort, collapse, output file with frequency; vs tr|sort|uniq",
        inputs={"IN.TXT": text(mib=mib)},
        keys=[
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
        ],
        anchors=[PIPELINE],
        outputs=["OUT.TXT", "UNIQ.OUT", "WORDLIST.ASC", "QUA-VEL.TMP", "WSORT.$*"],
        check=counts_agree,
        packages=["coreutils"],
        runs=5,
    )


CASES = [frequency_case(20), frequency_case(200)]
