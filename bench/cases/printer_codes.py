"""Printer-code elimination (Menu II choice 4): the codes below 32 but TAB, LF, FF, CR and 26
removed from a large text and from binary data, beside tr -d of the same codes."""

from harness import Case, Cmd, binary, text

# The codes the "other codes" option takes: 0-31 but 9, 10, 12, 13 and 26.
OTHER_CODES = "\\000-\\010\\013\\016-\\031\\033-\\037"

KEYS = [
    "<Space>",  # banner: any key
    "7",  # main menu: Menu II
    "4",  # Menu II: printer codes
    "y",  # ELIMINATE/REPLACE ALL ASCII CODES < 32 EXCEPT 9,10,12,13,26
    "0<CR>",  # INPUT (0-255/1000): eliminate
    "n",  # ELIMINATE <TAB> [CODE 9] or REPLACE with <SPACES>
    "n",  # ELIMINATE LINE FEED <LF>
    "n",  # ELIMINATE CARRIAGE RETURN <CR>
    "n",  # ELIMINATE all EMPTY LINES
    "n",  # ELIMINATE more than ONE consecutive EMPTY LINE
    "n",  # ELIMINATE all FORM FEED Signs
    "n",  # ELIMINATE all END-of-FILE Signs
    "n",  # REPLACE CODE 26 <EOF> with <CR>+<LF>
    "n",  # TRANSFORM old WORDSTAR to ASCII FORMAT
    "k",  # CHOOSE the FILE for PROCESSING ! Continue with any KEY !
    "IN.TXT<CR>",  # the file-open dialog
    "OUT.TXT<CR>",  # FILE NAME of NEW COPY
    "a",  # any key but Q or R accepts the name
    "y",  # Alright to Proceed ?
    "n",  # CLOSE FILE with <EOF> [CODE 26]
    "k",  # PRESS any KEY after the result
    "9",  # Menu II: back to the main menu
    "9x",  # main menu: quit; closing screen: any key but Q
]


def elimination_case(kind, make_input, mib, about):
    return Case(
        name=f"{kind}_{mib}mib",
        about=about,
        inputs={"IN.TXT": make_input(mib=mib)},
        keys=KEYS,
        anchors=[Cmd(["tr", "-d", OTHER_CODES], stdin="IN.TXT", stdout="TR.OUT")],
        outputs=["OUT.TXT", "TR.OUT"],
        same=[("OUT.TXT", "TR.OUT")],
        packages=["coreutils"],
    )


TEXT_ABOUT = "other control codes eliminated from a text; vs tr -d of the same codes"
BINARY_ABOUT = "the same on binary data, where codes below 32 are frequent"

CASES = [
    *(elimination_case("text", text, mib, TEXT_ABOUT) for mib in (20, 200)),
    *(elimination_case("binary", binary, mib, BINARY_ABOUT) for mib in (20, 200)),
]
