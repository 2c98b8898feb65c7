"""Merge sort: the lines of a large file sorted in place, in memory and on disk, in both modes.

The driver copies the input and sorts the copy (the copy is in our time, not in sort's). Lines
are CR LF without control codes below CR, so `sort` in byte order gives exactly our file in
mode 1. In mode 0 lines that compare equal keep the eight-tape merge's order, which `sort -f`
does not make: the check there is that the lines are ours and in order.
"""

from harness import Case, sort_lines

# About ten million lines.
TEN_M_LINES = sort_lines(mib=176)


def sorted_folded(work):
    """OUT.TXT holds the lines of SORT.OUT (sort -f's result) in non-descending upper-case order."""
    ours = (work / "OUT.TXT").read_bytes().split(b"\r\n")
    theirs = (work / "SORT.OUT").read_bytes().split(b"\r\n")
    if sorted(ours) != sorted(theirs):
        return "OUT.TXT does not hold the lines of the input"
    keys = [line.upper() for line in ours]
    if any(a > b for a, b in zip(keys, keys[1:])):
        return "OUT.TXT is not in upper-case order"
    return None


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
    Case(
        name="mode0_disk_400mib",
        about="mode 0, 400 MiB beyond the default budget (tapes on disk); vs sort -f",
        inputs={"IN.TXT": sort_lines(mib=400)},
        program="merge_sort_file",
        args=["0", "IN.TXT", "OUT.TXT"],
        anchors=[["sort", "-f", "IN.TXT", "-o", "SORT.OUT"]],
        outputs=["OUT.TXT", "SORT.OUT", "WSORT.$*"],
        check=sorted_folded,
        packages=["coreutils"],
    ),
]
