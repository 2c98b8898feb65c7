"""Code replacement (Menu II choice 3): a code table swapping two letters beside `tr`, a code
sequence replaced beside `sed`, and a running number put in place of a code sequence beside
`perl`, on a text of 20 and of 256 MiB."""

from harness import Case, Cmd, text

# Banner, main menu choice 7 (Menu II), choice 3.
START = ["<Space>", "7", "3"]
# The source, the copy's name, a key that accepts it, the confirmation.
FILES = ["k", "IN.TXT<CR>", "OUT.TXT<CR>", "a", "y"]
# "PRESS any KEY" after the hit count, Menu II back to the main menu, then quit.
QUIT = ["k", "9", "9x"]
THE = "3<CR>116<CR>104<CR>101<CR>y"  # the code string t h e, confirmed

# Every "the" becomes "<n>", n counting from 1.
NUMBERING = r"""BEGIN { $n = 1 } s/the/"<" . $n++ . ">"/ge"""


def size_cases(mib):
    inputs = {"IN.TXT": text(mib=mib)}
    return [
        Case(
            name=f"table_swap_{mib}mib",
            about="code table 65->66, 66->65 (A and B swapped); tr 'AB' 'BA'",
            inputs=inputs,
            keys=[*START, "1", "65<CR>66<CR>", "66<CR>65<CR>", "256<CR>", "y", *FILES, *QUIT],
            anchors=[Cmd(["tr", "AB", "BA"], stdin="IN.TXT", stdout="TR.OUT")],
            outputs=["OUT.TXT", "TR.OUT"],
            same=[("OUT.TXT", "TR.OUT")],
            packages=["coreutils"],
        ),
        Case(
            name=f"sequence_{mib}mib",
            about="the codes of 'the' replaced by those of 'THE'; sed s/the/THE/g",
            inputs=inputs,
            keys=[*START, "2", THE, "3<CR>84<CR>72<CR>69<CR>y", *FILES, *QUIT],
            anchors=[Cmd(["sed", "s/the/THE/g", "IN.TXT"], stdout="SED.OUT")],
            outputs=["OUT.TXT", "SED.OUT"],
            same=[("OUT.TXT", "SED.OUT")],
            packages=["sed"],
        ),
        Case(
            name=f"numbering_{mib}mib",
            about="every 'the' replaced by '<', a running number from 1 and '>'; perl s///ge",
            inputs=inputs,
            keys=[
                *START,
                "3",
                "k",  # "INPUT CODE of MARKER where to PUT NUMBERING!"
                THE,  # the search string
                "1<CR>60<CR>y",  # the text before the number: <
                "1<CR>62<CR>y",  # the text after the number: >
                "1<CR>",  # the first number
                "k",  # the summary of the numbering
                *FILES,
                *QUIT,
            ],
            anchors=[Cmd(["perl", "-pe", NUMBERING, "IN.TXT"], stdout="PERL.OUT")],
            outputs=["OUT.TXT", "PERL.OUT"],
            same=[("OUT.TXT", "PERL.OUT")],
            packages=["perl"],
        ),
    ]


CASES = [*size_cases(20), *size_cases(256)]
