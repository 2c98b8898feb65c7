"""The printed table, the JSON lines file of a benchmark run, and its Markdown form."""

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


MARKDOWN_COLUMNS = ["case", "size", "ours", "peak MiB", "anchor", "its time", "x anchor", "x cp",
                    "goal"]


def machine():
    """The CPU model, the number of CPUs and the memory of this machine, as run_info keeps them."""
    model = None
    with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.partition(":")[2].strip()
                break
    memory_kib = None
    with open("/proc/meminfo", encoding="utf-8") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                memory_kib = int(line.split()[1])
                break
    return {
        "cpu_model": model,
        "memory_gib": None if memory_kib is None else round(memory_kib / (1 << 20), 1),
    }


MARKDOWN_LABEL = 60  # longer anchor commands are cut, as in the printed table


def _markdown_cell(text):
    return str(text).replace("|", "\\|")


def _markdown_label(label):
    if len(label) > MARKDOWN_LABEL:
        label = label[: MARKDOWN_LABEL - 1] + "…"
    return f"`{label}`"


def _markdown_row(cells):
    return "| " + " | ".join(_markdown_cell(c) for c in cells) + " |"


def _machine_line(results):
    """The line above the table: where and when the results were measured. Results files
    written before the CPU model and the memory were kept get this machine's."""
    run = {**machine(), **{k: v for k, v in results[0].get("run", {}).items() if v is not None}}
    cpus = run.get("cpus")
    model = run.get("cpu_model") or "unknown CPU"
    memory = run.get("memory_gib")
    parts = [model, f"{cpus} cores" if cpus else None,
             f"{memory:g} GiB memory" if memory else None]
    text = "Measured on " + ", ".join(p for p in parts if p)
    started = run.get("started", "")
    if started:
        text += f", {started.replace('T', ' ')}"
    load = run.get("loadavg")
    if load:
        text += f" (load average {load[0]:.1f} at the start)"
    counts = sorted({r["runs"] for r in results if r.get("runs")})
    if counts:
        runs = f"{counts[0]}" if len(counts) == 1 else f"{counts[0]} to {counts[-1]}"
        text += f"; medians of {runs} timed run{'' if counts == [1] else 's'}"
    scale = run.get("scale", 1)
    if scale != 1:
        text += f", inputs at scale {scale:g}"
    return text + "."


def _size_text(result):
    inputs = list(result["inputs"].values())
    return format_bytes(inputs[0]["bytes"]) if inputs else "-"


def markdown(results):
    """The results of a run (the records of its JSON lines file) as a Markdown table, with the
    machine and the date in a line above it."""
    if not results:
        return []
    lines = [_machine_line(results), "", _markdown_row(MARKDOWN_COLUMNS),
             "|" + "---|" * len(MARKDOWN_COLUMNS)]
    for result in results:
        if result.get("error"):
            first = result["error"].splitlines()[0]
            lines.append(_markdown_row([result["case"], "FAILED: " + first] + [""] * 7))
            continue
        ours = result["ours"]
        for index, anchor in enumerate(result["anchors"] or [None]):
            first = index == 0
            lines.append(_markdown_row([
                result["case"] if first else "",
                _size_text(result) if first else "",
                format_seconds(ours["median_s"]) if first else "",
                _mib(ours["peak_mib"]) if first else "",
                _markdown_label(anchor["label"]) if anchor else "-",
                format_seconds(anchor["median_s"]) if anchor else "-",
                format_ratio(anchor["ratio"]) if anchor else "-",
                format_ratio(result["ratio_cp"]) if first else "",
                _goal_text(result) if first else "",
            ]))
    return lines


def read_json_lines(path):
    with open(path, encoding="utf-8") as results:
        return [json.loads(line) for line in results if line.strip()]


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
