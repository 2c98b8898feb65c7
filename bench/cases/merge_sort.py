"""Merge sort: the lines of a large file sorted in place, in memory and on disk, in both modes.

The driver copies the input and sorts the copy (the copy is in our time, not in sort's). Lines
are CR LF without control codes below CR, so `sort` in byte order gives exactly our file in
mode 1. In mode 0 lines that compare equal keep the eight-tape merge's order, which `sort -f`
does not make: the check there is that the lines are the input's and in order.
"""

from harness import Case, sort_lines

# About ten million lines.
TEN_M_LINES = sort_lines(mib=176)


# The program's upper-case table: a-z and the code-page letters with a capital.
LETTER_PAIRS = [
    (129, 154), (130, 144), (131, 182), (132, 142), (133, 183), (134, 143), (135, 128), (136, 210),
    (137, 211), (138, 212), (139, 216), (140, 215), (141, 222), (145, 146), (147, 226), (148, 153),
    (149, 227), (150, 234), (151, 235), (152, 89), (155, 157), (160, 181), (161, 214), (162, 224),
    (163, 233), (164, 165), (166, 65), (167, 79), (198, 199), (228, 229), (231, 232), (236, 237),
]
UPPER = bytearray(range(256))
for c in range(ord("a"), ord("z") + 1):
    UPPER[c] = c - 32
for small, capital in LETTER_PAIRS:
    UPPER[small] = capital
UPPER = bytes(UPPER)


def _line_sum(lines):
    """An order-free checksum of lines: the sum of their hashes."""
    return sum(hash(line) for line in lines) & (2**64 - 1)


def sorted_folded(work):
    """OUT.TXT holds the lines of IN.TXT in non-descending upper-case order."""
    ours = (work / "OUT.TXT").read_bytes().split(b"\r\n")
    source = (work / "IN.TXT").read_bytes().split(b"\r\n")
    if len(ours) != len(source) or _line_sum(ours) != _line_sum(source):
        return "OUT.TXT does not hold the lines of IN.TXT"
    previous = b""
    for line in ours[:-1]:
        key = line.translate(UPPER)
        if key < previous:
            return f"OUT.TXT is not in upper-case order at {line!r}"
        previous = key
    return None



def _mode0_case(name, mib, budget, about):
    """A sort without case distinction beside sort -f, with the same memory budget if any."""
    budget_args = ["-S", budget] if budget else []
    return Case(
        name=name,
        about=about,
        inputs={"IN.TXT": sort_lines(mib=mib)},
        program="merge_sort_file",
        args=["0", "IN.TXT", "OUT.TXT"],
        env={"QUARVELO_SORT_MEMORY": budget} if budget else {},
        anchors=[["sort", "-f", *budget_args, "IN.TXT", "-o", "SORT.OUT"]],
        outputs=["OUT.TXT", "SORT.OUT", "WSORT.$*"],
        check=sorted_folded,
        packages=["coreutils"],
    )

CASES = [
    Case(
        name="memory_10m_lines",
        about="mode 1, 10 M lines within the default budget; vs sort with its default threads",
        inputs={"IN.TXT": TEN_M_LINES},
        program="merge_sort_file",
        args=["1", "IN.TXT", "OUT.TXT"],
        anchors=[["sort", "IN.TXT", "-o", "SORT.OUT"]],
        outputs=["OUT.TXT", "SORT.OUT", "WSORT.$*"],
        same=[("OUT.TXT", "SORT.OUT")],
        packages=["coreutils"],
    ),
    Case(
        name="disk_10m_lines_256mib",
        about="mode 1, 10 M lines through the tapes with a 256 MiB budget; vs sort -S 256M, 1 thread",
        inputs={"IN.TXT": TEN_M_LINES},
        program="merge_sort_file",
        args=["1", "IN.TXT", "OUT.TXT"],
        env={"QUARVELO_SORT_MEMORY": "256M"},
        anchors=[["sort", "-S", "256M", "--parallel=1", "IN.TXT", "-o", "SORT.OUT"]],
        outputs=["OUT.TXT", "SORT.OUT", "WSORT.$*"],
        same=[("OUT.TXT", "SORT.OUT")],
        packages=["coreutils"],
    ),
    _mode0_case("mode0_disk_400mib", 400, None,
                "mode 0, 400 MiB beyond the default budget (tapes on disk); vs sort -f"),
    _mode0_case("mode0_disk_100mib_256mib", 100, "256M",
                "mode 0, 100 MiB with a 256 MiB budget (the order of equal lines found from the "
                "ranks alone); vs sort -f -S 256M"),
    _mode0_case("mode0_disk_400mib_640mib", 400, "640M",
                "mode 0, 400 MiB with a 640 MiB budget (ranked chunk by chunk, written in parts "
                "through the tapes); vs sort -f -S 640M"),
]
