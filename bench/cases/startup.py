"""Start-up: how long a user waits for the banner, and for a whole session that only quits."""

from harness import Case

CASES = [
    Case(
        name="banner",
        about="start-up to the banner's key wait, headless",
        args=["--headless", "--keys", ""],
        until="wait",
        anchors=[["true"]],
        goal_ms=5,
        runs=51,
    ),
    Case(
        name="to_exit",
        about="start-up, banner, main menu, 9, closing screen, exit",
        keys=[
            "<Space>",  # the banner: any key
            "9",  # main menu: quit
            "x",  # closing screen: any key but Q ends the program
        ],
        anchors=[["true"]],
        runs=51,
    ),
]
