"""Data-bank tools (Utilities choice 3) on comma-delimited files of 20 and 200 MiB: delimited
records to fixed fields (lengths typed, or measured in a first pass), SDF positions to delimited
records, SDF fields re-arranged, RANDOM records to delimited ones, and delimiters changed. The
anchor is mawk -F, with printf into fixed fields; it splits at every comma, also inside quotes,
so its fields differ where a quoted name holds one: the checks compare our record counts and
lengths instead. Where mawk or perl makes our bytes exactly, they are compared."""

from harness import Case, Cmd, records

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


# Records of 100 bytes to two fields joined by a semicolon; the CR LF that ends the file is not
# part of the last record, which has only the fields it reaches.
RANDOM_RECORDS = (
    'binmode STDIN; $/ = \\100; while (<STDIN>) { s/\\r\\n\\z// if length($_) < 100;'
    ' print substr($_, 0, 50); print ";", substr($_, 50) if length($_) > 50; print "\\r\\n" }'
)

FIELD_ENTRY = [key for length in LENGTHS for key in (f"{length}<CR>", "0")]

def data_bank_cases(mib):
    inputs = {"IN.CSV": records(mib=mib)}
    return [
        Case(
            name=f"typed_{mib}mib",
            about="choice 2: delimited to fixed fields of typed lengths; vs mawk -F, printf",
            inputs=inputs,
            keys=["<Space>", "8", "3", "2", "7<CR>", *FIELD_ENTRY, "y", *OLD_DELIMITERS,
                  *NEW_DELIMITERS, *FILES],
            anchors=[MAWK],
            outputs=["OUT.TXT", "AWK.OUT"],
            check=fixed_records(sum(LENGTHS) + len(LENGTHS) - 1),
            packages=["mawk"],
        ),
        Case(
            name=f"measured_{mib}mib",
            about="choice 1: the field lengths measured in a first pass, then written",
            inputs=inputs,
            keys=["<Space>", "8", "3", "1", "7<CR>", "y", *OLD_DELIMITERS, *NEW_DELIMITERS, *FILES],
            anchors=[MAWK],
            outputs=["OUT.TXT", "AWK.OUT"],
            check=fixed_records(None),
            packages=["mawk"],
        ),
        Case(
            name=f"sdf_{mib}mib",
            about="choice 3: three fields by position to comma-delimited records",
            inputs=inputs,
            keys=["<Space>", "8", "3", "3", "3<CR>", "8<CR>", "1<CR>", "30<CR>", "9<CR>",
                  "20<CR>", "39<CR>", "y", *COMMA, "n", *CRLF, "n", *FILES],
            anchors=["mawk '{printf \"%s,%s,%s\\r\\n\",substr($0,1,8),substr($0,9,30),"
                     "substr($0,39,20)}' IN.CSV >AWK.OUT"],
            outputs=["OUT.TXT", "AWK.OUT"],
            check=fixed_records(None),
            packages=["mawk"],
        ),
        Case(
            name=f"rearranged_{mib}mib",
            about="choice 4: three fields of fixed length taken from positions in each line",
            inputs=inputs,
            keys=["<Space>", "8", "3", "4", "3<CR>", "20<CR>", "9<CR>", "20<CR>", "8<CR>", "1<CR>",
                  "8<CR>", "10<CR>", "39<CR>", "10<CR>", "y", *NONE, *CRLF, *FILES],
            anchors=["mawk '{sub(/\\r$/,\"\");printf \"%-20.20s%-8.8s%-10.10s\\r\\n\","
                     "substr($0,9,20),substr($0,1,8),substr($0,39,10)}' IN.CSV >AWK.OUT"],
            outputs=["OUT.TXT", "AWK.OUT"],
            same=[("OUT.TXT", "AWK.OUT")],
            packages=["mawk"],
        ),
        Case(
            name=f"delimiters_{mib}mib",
            about="choice 6: comma-delimited records to semicolon-delimited ones (mawk -F, keeps"
            " the quotes and splits at commas inside them)",
            inputs=inputs,
            keys=["<Space>", "8", "3", "6", "7<CR>", "y", *OLD_DELIMITERS, *NEW_DELIMITERS, *FILES],
            anchors=["mawk -F, -v OFS=';' '{$1=$1; print}' IN.CSV >AWK.OUT"],
            outputs=["OUT.TXT", "AWK.OUT"],
            check=fixed_records(None),
            packages=["mawk"],
        ),
        Case(
            name=f"random_{mib}mib",
            about="choice 5: the bytes as RANDOM records of 50 + 50 to delimited records",
            inputs=inputs,
            keys=["<Space>", "8", "3", "5", "2<CR>", "n", "50<CR>", "50<CR>", "y",
                  *NEW_DELIMITERS, *FILES],
            anchors=[Cmd(["perl", "-e", RANDOM_RECORDS], stdin="IN.CSV", stdout="PERL.OUT")],
            outputs=["OUT.TXT", "PERL.OUT"],
            same=[("OUT.TXT", "PERL.OUT")],
            packages=["perl"],
        ),
    ]


CASES = [*data_bank_cases(20), *data_bank_cases(200)]
