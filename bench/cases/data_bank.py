"""Data-bank tools (Utilities choice 3) on a comma-delimited file of 200 MiB: delimited records
to fixed fields (lengths typed, or measured in a first pass), SDF positions to delimited records
and RANDOM records to delimited ones. The anchor is mawk -F, with printf into fixed fields; it
splits at every comma, also inside quotes, so its fields differ where a quoted name holds one:
the checks compare our record counts and lengths instead."""

from harness import Case, records

INPUT = {"IN.CSV": records(mib=200)}
# number, "name", "city", date, amount, code, "note"
LENGTHS = [8, 40, 20, 10, 9, 4, 60]
MAWK = (
    "mawk -F, '{printf \"%-8.8s;%-40.40s;%-20.20s;%-10.10s;%-9.9s;%-4.4s;%-60.60s\\r\\n\","
    "$1,$2,$3,$4,$5,$6,$7}' IN.CSV >AWK.OUT"
)


def codes(*values):
    """The keys of a code string: the count, each code, yes to "INPUT alright"."""
    return [f"{len(values)}<CR>", *[f"{v}<CR>" for v in values], "y"]


COMMA, SEMICOLON, CRLF, NONE = codes(44), codes(59), codes(13, 10), ["0<CR>"]
OLD_DELIMITERS = [*COMMA, "n", *CRLF, "n"]  # comma, no cleaning, CR LF, no presuming
NEW_DELIMITERS = [*SEMICOLON, *CRLF, "n"]  # semicolon, CR LF, none after the last field
FILES = ["k", "IN.CSV<CR>", "OUT.TXT<CR>", "a", "y", "k", "9", "9x"]


def fixed_records(record_length):
    """Every source line gave one record of record_length bytes and CR LF."""

    def check(work):
        lines = (work / "IN.CSV").read_bytes().count(b"\n")
        out = (work / "OUT.TXT").read_bytes().split(b"\r\n")
        if out[-1] != b"" or len(out) - 1 != lines:
            return f"{len(out) - 1} records for {lines} lines"
        lengths = {len(r) for r in out[:-1]} if record_length else {0}
        if record_length and lengths != {record_length}:
            return f"record lengths {sorted(lengths)[:5]}, not {record_length}"
        return None

    return check


FIELD_ENTRY = [key for length in LENGTHS for key in (f"{length}<CR>", "0")]

CASES = [
    Case(
        name="typed_200mib",
        about="choice 2: delimited to fixed fields of typed lengths; vs mawk -F, printf",
        inputs=INPUT,
        keys=["<Space>", "8", "3", "2", "7<CR>", *FIELD_ENTRY, "y", *OLD_DELIMITERS,
              *NEW_DELIMITERS, *FILES],
        anchors=[MAWK],
        outputs=["OUT.TXT", "AWK.OUT"],
        check=fixed_records(sum(LENGTHS) + len(LENGTHS) - 1),
        packages=["mawk"],
    ),
    Case(
        name="measured_200mib",
        about="choice 1: the field lengths measured in a first pass, then written",
        inputs=INPUT,
        keys=["<Space>", "8", "3", "1", "7<CR>", "y", *OLD_DELIMITERS, *NEW_DELIMITERS, *FILES],
        anchors=[MAWK],
        outputs=["OUT.TXT", "AWK.OUT"],
        check=fixed_records(None),
        packages=["mawk"],
    ),
    Case(
        name="sdf_200mib",
        about="choice 3: three fields by position to comma-delimited records",
        inputs=INPUT,
        keys=["<Space>", "8", "3", "3", "3<CR>", "8<CR>", "1<CR>", "30<CR>", "9<CR>",
              "20<CR>", "39<CR>", "y", *COMMA, "n", *CRLF, "n", *FILES],
        anchors=["mawk '{printf \"%s,%s,%s\\r\\n\",substr($0,1,8),substr($0,9,30),"
                 "substr($0,39,20)}' IN.CSV >AWK.OUT"],
        outputs=["OUT.TXT", "AWK.OUT"],
        check=fixed_records(None),
        packages=["mawk"],
    ),
    Case(
        name="random_200mib",
        about="choice 5: the bytes as RANDOM records of 50 + 50 to delimited records",
        inputs=INPUT,
        keys=["<Space>", "8", "3", "5", "2<CR>", "n", "50<CR>", "50<CR>", "y",
              *NEW_DELIMITERS, *FILES],
        outputs=["OUT.TXT"],
    ),
]
