"""Search and replace and flow text: the search list (batch command line), the direct
replacement of one and of twelve strings, and flow text, each beside the nearest standard tool.
Each runs on two sizes so that growth shows; a name without a size is the case as it was first
written, on 64 MiB (16 MiB for the longest lists). Where an anchor is slow (perl with long
alternations, sed -f with many lines, fmt) the second size is the smaller one."""

import itertools

from harness import Anchor, Case, Cmd, search_list, text
from harness import generators

# Perl with the list turned into one alternation, first alternative first: for exact case and
# no blank simulation the rule is ours (leftmost position, first entry in list order), but its
# optimiser does not keep it for large alternations (with about 400 entries or more
# "thackment" =~ /(...|a|...|hack|...)/ matches "a" at 2, not "hack" at 1), so our output is
# checked against reference() below instead.
ALTERNATION = r"""
open my $list, '<', $ARGV[0] or die "$ARGV[0]: $!";
my (@alternatives, %replacement);
while (my $line = <$list>) {
  $line =~ s/\r?\n\z//;
  next if $line eq '' or $line =~ /^rem /i;
  (my $search = substr($line, 0, 40)) =~ s/ +\z//;
  next if $search eq '' or exists $replacement{$search};
  $replacement{$search} = length($line) > 40 ? substr($line, 40) : '';
  push @alternatives, quotemeta $search;
}
my $pattern = join '|', @alternatives;
my $regex = qr/($pattern)/;
open my $in, '<:raw', $ARGV[1] or die "$ARGV[1]: $!";
open my $out, '>:raw', $ARGV[2] or die "$ARGV[2]: $!";
while (my $text = <$in>) {
  $text =~ s/$regex/$replacement{$1}/g;
  print $out $text;
}
"""

# The batch command line: list, source, output, no marker, exact case, no blank simulation.
PLAIN_TAIL = ["LIST.LST", "IN.TXT", "OUT.TXT", "0", "Y", "N"]
# Without case distinction and with the blank simulation.
FOLDED_TAIL = ["LIST.LST", "IN.TXT", "OUT.TXT", "0", "N", "Y"]

SED_SPECIAL = b"\\/.*[]^$&"


def _list_entries(count):
    """The (search, replacement) pairs of search_list(entries=count), as our program reads them."""
    lines = itertools.islice(generators._search_list_entries(1), count + 1)
    pairs = []
    for line in lines:
        line = line.rstrip(b"\r\n")
        if not line or line[:4].upper() == b"REM ":
            continue
        pairs.append((line[:40].rstrip(b" "), line[40:]))
    return pairs


def _escaped(text):
    return b"".join(b"\\" + bytes([c]) if c in SED_SPECIAL else bytes([c]) for c in text)


def _sed_script(pairs):
    """One literal s///g line per entry, in list order (sed applies them one after another)."""
    return b"".join(b"s/" + _escaped(s) + b"/" + _escaped(r) + b"/g\n" for s, r in pairs)


def reference(list_bytes, lines):
    """Our rule for exact case, no marker, no simulation: at each position not inside a hit the
    first entry in list order whose search text begins there."""
    first = {}
    for number, line in enumerate(list_bytes.split(b"\r\n")):
        if not line or line[:4].upper() == b"REM ":
            continue
        first.setdefault(line[:40].rstrip(b" "), (number, line[40:]))
    lengths = sorted({len(s) for s in first})
    out = []
    for line in lines:
        p, pieces = 0, []
        while p < len(line):
            found = None
            for length in lengths:
                entry = first.get(line[p : p + length]) if p + length <= len(line) else None
                if entry and (found is None or entry[0] < found[0][0]):
                    found = (entry, length)
            if found is None:
                pieces.append(line[p : p + 1])
                p += 1
            else:
                pieces.append(found[0][1])
                p += max(found[1], 1)
        out.append(b"".join(pieces))
    return out


def _checked_lines(count=2000):
    """A check that the first lines of OUT.TXT are those of reference()."""

    def check(work):
        source = (work / "IN.TXT").read_bytes().split(b"\r\n")[:count]
        ours = (work / "OUT.TXT").read_bytes().split(b"\r\n")[: len(source)]
        expected = reference((work / "LIST.LST").read_bytes(), source)
        for number, (got, want) in enumerate(zip(ours, expected), 1):
            if got != want:
                return f"OUT.TXT line {number} differs from the reference: {got[:60]!r}"
        return None

    return check


def _list_case(entries, mib, sed=True, tail=PLAIN_TAIL, name=None, about=None):
    anchors = [
        Anchor("perl alternation", [Cmd(["perl", "alternation.pl", "LIST.LST", "IN.TXT", "PERL.OUT"])])
    ]
    files = {"alternation.pl": ALTERNATION}
    outputs = ["OUT.TXT", "PERL.OUT"]
    if sed:
        anchors.append(Cmd(["sed", "-f", "list.sed", "IN.TXT"], stdout="SED.OUT"))
        files["list.sed"] = _sed_script(_list_entries(entries))
        outputs.append("SED.OUT")
    return Case(
        name=name or f"list_{entries}",
        about=about or f"search list of {entries} entries, batch command line, exact case",
        inputs={"IN.TXT": text(mib=mib), "LIST.LST": search_list(entries=entries)},
        tail=tail,
        anchors=anchors,
        files=files,
        outputs=outputs,
        check=_checked_lines(),
        packages=["perl", "sed"],
    )


# Keys of the direct replacement up to the first search text: banner, main menu 1, "D", no
# flow text, the source, the key after "ENTER now the FILE NAME", the copy and its yes.
DIRECT_START = ["<Space>", "1", "D", "n", "k", "IN.TXT<CR>", "k", "OUT.TXT<CR>", "a", "y"]
# Everywhere, not only the first hit, with case distinction, no verification, proceed; the key
# after the result, then quit.
DIRECT_END = ["y", "n", "y", "n", "y", "k", "9x"]

ONE_WORD = "people"
TWELVE_WORDS = ["people", "water", "little", "after", "under", "never",
                "house", "world", "great", "while", "father", "school"]


def _direct_case(name, words, mib=64, answers=None, flags="g", about=None):
    """answers: those of the option questions up to ALRIGHT to PROCEED (everywhere, exact case,
    every hit by default); flags: the sed s command's flags that do the same."""
    pairs = [f"{w}<CR>{w.upper()}<CR>" for w in words]
    if len(words) < 12:
        pairs.append("<CR>")  # an empty search text ends the entry before the twelfth
    sed = ["sed"] + [arg for w in words for arg in ("-e", f"s/{w}/{w.upper()}/{flags}")]
    return Case(
        name=name,
        about=about or f"direct replacement of {len(words)} string(s), exact case",
        inputs={"IN.TXT": text(mib=mib)},
        keys=DIRECT_START + pairs + (answers or DIRECT_END[:5]) + DIRECT_END[5:],
        anchors=[Cmd([*sed, "IN.TXT"], stdout="SED.OUT")],
        outputs=["OUT.TXT", "SED.OUT"],
        same=[("OUT.TXT", "SED.OUT")],
        packages=["sed"],
    )


def _direct_option_cases(mib):
    """The direct replacement's options: without case distinction, and only the first hit of a
    line."""
    return [
        _direct_case(f"direct_folded_{mib}mib", [ONE_WORD], mib, ["y", "n", "n", "n", "y"], "gI",
                     "direct replacement of 1 string without case distinction; sed s///gI"),
        _direct_case(f"direct_first_hit_{mib}mib", [ONE_WORD], mib, ["y", "y", "y", "n", "y"], "",
                     "direct replacement of 1 string, the next line after the first hit; sed s///"),
    ]


def _flow_text_written(work):
    data = (work / "OUT.TXT").read_bytes()
    if not data.endswith(b"\r\n\x1a") or len(data) < (work / "IN.TXT").stat().st_size // 2:
        return "OUT.TXT is not the flow text of IN.TXT"
    return None


def _flow_text_case(name, mib):
    return Case(
        name=name,
        about="flow text with the default options (fmt -w 2500, the nearest tool, fills lines)",
        inputs={"IN.TXT": text(mib=mib)},
        keys=["<Space>", "3", "y", "k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y", "k", "9x"],
        anchors=[Cmd(["fmt", "-w", "2500", "IN.TXT"], stdout="FMT.OUT")],
        outputs=["OUT.TXT", "FMT.OUT"],
        check=_flow_text_written,
        packages=["coreutils"],
    )


# The list replacement uses every processor for a large source; on one it must still reach this
# speed (bytes of source per second) on the 64 MiB source. The smaller size shows the growth and
# has no goal: the start-up and the reading of the list weigh more there.
ONE_PROCESSOR_GOAL = 150e6


def _one_processor_list_case(entries, mib, goal=False):
    about = f"search list of {entries:,} entries, exact case, on one processor"
    if goal:
        about += f" (goal {ONE_PROCESSOR_GOAL / 1e6:.0f} MB/s at scale 1)"
    case = _list_case(entries, mib, sed=False, name=f"list_{entries}_one_processor_{mib}mib",
                      about=about)
    case.processors = 1
    if goal:
        case.goal_ms = round(mib * (1 << 20) / ONE_PROCESSOR_GOAL * 1000)
    return case


def _ours_only_list_case(name, entries, mib, tail, checked_lines=None, about=None):
    """A search-list case whose anchors would run for minutes: our time alone."""
    folded = tail is FOLDED_TAIL
    return Case(
        name=name,
        about=about or f"search list of {entries:,} entries, batch command line, "
        + ("without case distinction, blanks simulated" if folded else "exact case"),
        inputs={"IN.TXT": text(mib=mib), "LIST.LST": search_list(entries=entries)},
        tail=tail,
        outputs=["OUT.TXT"],
        check=_checked_lines(checked_lines) if checked_lines else None,
    )


CASES = [
    _list_case(1, 64),
    _list_case(10, 64),
    _list_case(100, 64),
    _list_case(1000, 64, sed=False),
    _one_processor_list_case(1000, 64, goal=True),
    _list_case(1000, 4, name="list_1000_sed",
               about="search list of 1,000 entries beside sed -f (a small input: sed is slow)"),
    _list_case(10000, 16, sed=False),
    # Perl's alternation of 100,000 texts runs at a few KiB/s here: beside it a small input,
    # and our speed on a large one alone.
    _list_case(100000, 0.0625, sed=False, name="list_100000_perl",
               about="search list of 100,000 entries beside perl, on a 64 KiB source"),
    _ours_only_list_case("list_100000", 100000, 16, PLAIN_TAIL, checked_lines=200),
    _ours_only_list_case("list_1000_folded", 1000, 64, FOLDED_TAIL),
    _ours_only_list_case("list_100000_folded", 100000, 16, FOLDED_TAIL),
    Case(
        name="list_load_100000",
        about="loading a 100,000-entry list: start-up to exit on a 4 KiB source",
        inputs={"IN.TXT": text(kib=4, scaled=False), "LIST.LST": search_list(entries=100000)},
        tail=PLAIN_TAIL,
        anchors=[Cmd(["perl", "alternation.pl", "LIST.LST", "IN.TXT", "PERL.OUT"])],
        files={"alternation.pl": ALTERNATION},
        outputs=["OUT.TXT", "PERL.OUT"],
        check=_checked_lines(),
        packages=["perl"],
        goal_ms=200,
    ),
    _direct_case("direct_one", [ONE_WORD]),
    _direct_case("direct_twelve", TWELVE_WORDS),
    _flow_text_case("flow_text", 64),
    # The second size of each.
    _list_case(1, 200, name="list_1_200mib"),
    _list_case(10, 200, name="list_10_200mib"),
    _list_case(100, 200, sed=False, name="list_100_200mib"),
    _list_case(1000, 20, sed=False, name="list_1000_20mib"),
    _one_processor_list_case(1000, 20),
    _list_case(10000, 4, sed=False, name="list_10000_4mib"),
    _ours_only_list_case("list_100000_160mib", 100000, 160, PLAIN_TAIL, checked_lines=200),
    _ours_only_list_case("list_1000_folded_200mib", 1000, 200, FOLDED_TAIL),
    _ours_only_list_case("list_100000_folded_160mib", 100000, 160, FOLDED_TAIL),
    _direct_case("direct_one_200mib", [ONE_WORD], 200),
    _direct_case("direct_twelve_200mib", TWELVE_WORDS, 200),
    _flow_text_case("flow_text_20mib", 20),
    *_direct_option_cases(20),
    *_direct_option_cases(200),
]
