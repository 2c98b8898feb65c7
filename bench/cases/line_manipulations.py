"""Line manipulations (Menu II choice 2): trimming, copying a column range, cutting columns or
up to a mark into DELETE.ASC, inserting a text, the complex edit (also with TABs replaced, a
minimum length, a length range and marker lines) and the table tools, each on a text of 20 and
of 200 MiB beside the nearest standard tool.

The anchors read LF lines, so a CR stays in their lines as a character: where they could make
our bytes exactly (insert, complex edit) their output is compared with ours; elsewhere they do
nearly the same work (cut -c counts the CR of short lines as a column, sed trims before it).
"""

from harness import Anchor, Case, Cmd, records, shell, text

# Banner, main menu: Menu II, its choice 2.
START = ["<Space>", "7", "2"]
# "ALRIGHT to PROCEED", the source, the copy, a key that accepts its name, the confirmation.
FILES = ["y", "k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the result; Menu II and the main menu: quit; the closing screen.
QUIT = ["k", "9", "9x"]


def written(*names):
    def check(work_dir):
        for name in names:
            path = work_dir / name
            if not path.exists() or path.stat().st_size == 0:
                return f"{name} was not written"
        return None

    return check


def text_cases(mib):
    inputs = {"IN.TXT": text(mib=mib)}
    return [
        Case(
            name=f"trim_{mib}mib",
            about="remove blanks and codes below 32 at both ends, TABs to blanks (all defaults)",
            inputs=inputs,
            keys=[*START, "1", "y", "y", "y", *FILES, *QUIT],
            anchors=[
                Cmd(["sed", "-E", "s/^[ \t]+//;s/[ \t]+(\r?)$/\\1/", "IN.TXT"], stdout="SED.OUT")
            ],
            outputs=["OUT.TXT", "SED.OUT"],
            check=written("OUT.TXT"),
            packages=["sed"],
        ),
        Case(
            name=f"copy_40_{mib}mib",
            about="copy columns 1 to 40 of each line, not filled, not pasted (cut -c1-40)",
            inputs=inputs,
            keys=[*START, "2", "1<CR>", "40<CR>", "n", "n", *FILES, *QUIT],
            anchors=[Cmd(["cut", "-c1-40", "IN.TXT"], stdout="CUT.OUT")],
            outputs=["OUT.TXT", "CUT.OUT"],
            check=written("OUT.TXT"),
            packages=["coreutils"],
        ),
        Case(
            name=f"cut_columns_{mib}mib",
            about="cut columns 1 to 10 of each line into DELETE.ASC (cut twice: the rest and"
            " the columns)",
            inputs=inputs,
            keys=[*START, "3", "3", "1<CR>", "10<CR>", *FILES, *QUIT],
            anchors=[
                Anchor(
                    "cut -c11-, cut -c1-10",
                    [
                        Cmd(["cut", "-c11-", "IN.TXT"], stdout="CUT.OUT"),
                        Cmd(["cut", "-c1-10", "IN.TXT"], stdout="CUTD.OUT"),
                    ],
                )
            ],
            outputs=["OUT.TXT", "DELETE.ASC", "CUT.OUT", "CUTD.OUT"],
            check=written("OUT.TXT", "DELETE.ASC"),
        ),
        Case(
            name=f"insert_{mib}mib",
            about="insert a text at the start of every line, empty ones too (sed s/^/XY/)",
            inputs=inputs,
            keys=[*START, "4", "XY<CR>", "1<CR>", "y", *FILES, *QUIT],
            anchors=[Cmd(["sed", "s/^/XY/", "IN.TXT"], stdout="SED.OUT")],
            outputs=["OUT.TXT", "SED.OUT"],
            same=[("OUT.TXT", "SED.OUT")],
        ),
        Case(
            name=f"complex_{mib}mib",
            about="the complex edit: cut 2 characters at the start, add 4 blanks there",
            inputs=inputs,
            keys=[
                *START,
                "5",
                "n",  # REMOVE all SPACES at START of LINE
                "0<CR>",  # Maximum of SPACES to REMOVE at START of LINE
                "n",  # REMOVE all SPACES at END of LINE
                "n",  # REPLACE all <TAB> with <SPACE>
                "2<CR>",  # CUT SIGNS at START
                "0<CR>",  # CUT SIGNS at END
                "4<CR>",  # ADD SPACES at START
                "0<CR>",  # ADD SPACES at END
                "n",  # CREATE MINIMUM LINE LENGTH
                "n",  # OUTPUT Line ONLY if it has a certain LENGTH
                "y",  # OUTPUT EMPTY LINES also
                "n",  # INSERT new LINE with MARKER
                *FILES,
                "n",  # ADD TEXT to END of FILE
                "n",  # ADD <EOF> SIGN
                *QUIT,
            ],
            anchors=[Cmd(["sed", "-E", "s/^[^\r]{0,2}/    /", "IN.TXT"], stdout="SED.OUT")],
            outputs=["OUT.TXT", "SED.OUT"],
            same=[("OUT.TXT", "SED.OUT")],
        ),
    ]


def complex_keys(tabs=("n",), lengths=("n", "n"), markers=("n",)):
    """The complex edit's answers with nothing removed or cut at the ends: tabs are the answers
    from REPLACE all <TAB> on, lengths those of the minimum length and the length range,
    markers those from INSERT new LINE with MARKER on."""
    return [
        *START,
        "5",
        "n",  # REMOVE all SPACES at START of LINE
        "0<CR>",  # Maximum of SPACES to REMOVE at START of LINE
        "n",  # REMOVE all SPACES at END of LINE
        *tabs,
        "0<CR>", "0<CR>", "0<CR>", "0<CR>",  # CUT at START and END, ADD at START and END
        *lengths,
        "y",  # OUTPUT EMPTY LINES also
        *markers,
        *FILES,
        "n",  # ADD TEXT to END of FILE
        "n",  # ADD <EOF> SIGN
        *QUIT,
    ]


# Awk on CR LF lines: the line without its CR is l.
AWK_LINE = 'BEGIN { ORS = "\\r\\n" } { l = $0; sub(/\\r$/, "", l) } '


def complex_cases(mib):
    inputs = {"IN.TXT": text(mib=mib)}
    return [
        Case(
            name=f"tabs_{mib}mib",
            about="the complex edit: every TAB replaced by 4 blanks (sed s/TAB/4 blanks/g)",
            inputs=inputs,
            keys=complex_keys(tabs=["y", "4<CR>"]),
            anchors=[Cmd(["sed", "s/\t/    /g", "IN.TXT"], stdout="SED.OUT")],
            outputs=["OUT.TXT", "SED.OUT"],
            same=[("OUT.TXT", "SED.OUT")],
        ),
        Case(
            name=f"min_length_{mib}mib",
            about="the complex edit: lines filled with blanks to 80 columns (awk printf %-80s)",
            inputs=inputs,
            keys=complex_keys(lengths=["y", "80<CR>", "n"]),
            anchors=[shell(f"awk '{AWK_LINE}{{ printf \"%-80s\\r\\n\", l }}' IN.TXT >AWK.OUT")],
            outputs=["OUT.TXT", "AWK.OUT"],
            same=[("OUT.TXT", "AWK.OUT")],
            packages=["gawk"],
        ),
        Case(
            name=f"length_range_{mib}mib",
            about="the complex edit: the lines of 40 to 70 characters, the others left empty"
            " (awk length)",
            inputs=inputs,
            keys=complex_keys(lengths=["n", "y", "40<CR>", "70<CR>"]),
            anchors=[
                shell(
                    f"awk '{AWK_LINE}{{ print (length(l) >= 40 && length(l) <= 70) ? l : \"\" }}'"
                    " IN.TXT >AWK.OUT"
                )
            ],
            outputs=["OUT.TXT", "AWK.OUT"],
            same=[("OUT.TXT", "AWK.OUT")],
            packages=["gawk"],
        ),
        Case(
            name=f"marker_lines_{mib}mib",
            about="the complex edit: a line holding # after every 10 lines (awk NR % 10)",
            inputs=inputs,
            keys=complex_keys(markers=["y", "10<CR>", "35<CR>", "a"]),
            anchors=[
                shell(f"awk '{AWK_LINE}{{ print l }} NR % 10 == 0 {{ print \"#\" }}' IN.TXT"
                      " >AWK.OUT")
            ],
            outputs=["OUT.TXT", "AWK.OUT"],
            same=[("OUT.TXT", "AWK.OUT")],
            packages=["gawk"],
        ),
        Case(
            name=f"cut_to_mark_{mib}mib",
            about="cut from the start of each line to its first comma into DELETE.ASC (sed twice:"
            " the rest and the parts cut)",
            inputs=inputs,
            keys=[*START, "3", "1", "44<CR>", *FILES, *QUIT],
            anchors=[
                Anchor(
                    "sed s/^[^,]*,//, sed -n s/,.*/,/p",
                    [
                        Cmd(["sed", "s/^[^,]*,//", "IN.TXT"], stdout="SED.OUT"),
                        Cmd(["sed", "-n", "s/,.*/,/p", "IN.TXT"], stdout="SEDD.OUT"),
                    ],
                )
            ],
            outputs=["OUT.TXT", "DELETE.ASC", "SED.OUT", "SEDD.OUT"],
            check=written("OUT.TXT", "DELETE.ASC"),
        ),
    ]


def table_case(mib):
    return Case(
        name=f"table_{mib}mib",
        about="table tools on comma records, quotes respected, 8 marks a line, with the table"
        " (awk only joins the fields with |)",
        inputs={"IN.TXT": records(mib=mib)},
        keys=[*START, "6", "44<CR>", "y", "8<CR>", *FILES, "y", *QUIT],
        anchors=[shell("awk -F, -v OFS='|' '{$1=$1; print}' IN.TXT >AWK.OUT")],
        outputs=["OUT.TXT", "OUT.TBL", "AWK.OUT"],
        check=written("OUT.TXT", "OUT.TBL"),
        packages=["gawk"],
    )


CASES = [
    *text_cases(20),
    *text_cases(200),
    *complex_cases(20),
    *complex_cases(200),
    *(table_case(mib) for mib in (20, 64, 200)),
]
