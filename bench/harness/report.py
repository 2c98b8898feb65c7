"""The printed table and the JSON lines file of a benchmark run."""

import json

from .generators import format_bytes

COLUMNS = [
    ("case", 26),
    ("input", 17),
    ("ours", 9),
    ("peak MiB", 8),
    ("anchor", 24),
    ("anchor t", 9),
    ("x anchor", 8),
    ("cp", 9),
    ("x cp", 6),
    ("goal", 14),
]


def format_seconds(seconds):
    if seconds is None:
        return "-"
    if seconds < 1:
        value = seconds * 1000
        return f"{value:.3g} ms" if value >= 1 else f"{value:.2f} ms"
    return f"{seconds:.3g} s"


def format_ratio(ratio):
    return "-" if ratio is None else f"{ratio:.2f}"


def _line(cells):
    parts = []
    for (_, width), cell in zip(COLUMNS, cells):
        text = str(cell)
        if len(text) > width:
            text = text[: width - 1] + "~"
        parts.append(text.ljust(width))
    return "  ".join(parts).rstrip()


def header():
    return _line([name for name, _ in COLUMNS]) + "\n" + "-" * sum(w + 2 for _, w in COLUMNS)


def _input_text(result):
    inputs = list(result["inputs"].values())
    if not inputs:
        return "-"
    first = inputs[0]
    text = f"{first['generator']} {format_bytes(first['bytes'])}"
    return text + (f" +{len(inputs) - 1}" if len(inputs) > 1 else "")


def _mib(value):
    return "-" if value is None else f"{value:.1f}"


def _goal_text(result):
    if result["goal_ms"] is None:
        return ""
    verdict = "ok" if result["goal_met"] else "MISSED"
    return f"< {result['goal_ms']:g} ms {verdict}"


def rows(result):
    """The table lines of one case: one line, plus one per further anchor."""
    if result["error"]:
        first, *more = result["error"].splitlines()
        width = COLUMNS[0][1]
        return [f"{result['case']:<{width}}  FAILED: {first}"] + ["    " + line for line in more]
    ours = result["ours"]
    cp = result["cp"]
    anchors = result["anchors"] or [None]
    lines = []
    for index, anchor in enumerate(anchors):
        first = index == 0
        lines.append(
            _line(
                [
                    result["case"] if first else "",
                    _input_text(result) if first else "",
                    format_seconds(ours["median_s"]) if first else "",
                    _mib(ours["peak_mib"]) if first else "",
                    anchor["label"] if anchor else "-",
                    format_seconds(anchor["median_s"]) if anchor else "-",
                    format_ratio(anchor["ratio"]) if anchor else "-",
                    format_seconds(cp["median_s"] if cp else None) if first else "",
                    format_ratio(result["ratio_cp"]) if first else "",
                    _goal_text(result) if first else "",
                ]
            )
        )
    return lines


def legend(runs):
    counted = f"{runs} timed runs" if runs else "each case's timed runs"
    return (
        f"Times are medians of {counted} after a warm-up. x anchor and x cp are our time\n"
        "divided by theirs (below 1: we are faster); peak MiB is our peak resident memory."
    )


class JsonLines:
    def __init__(self, path, run_info):
        self.path = path
        self.run_info = run_info
        path.parent.mkdir(parents=True, exist_ok=True)
        self.file = open(path, "w", encoding="utf-8")

    def write(self, result):
        self.file.write(json.dumps({**result, "run": self.run_info}) + "\n")
        self.file.flush()

    def close(self):
        self.file.close()
