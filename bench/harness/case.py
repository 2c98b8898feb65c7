"""What a benchmark case is, and how bench/cases/<topic>.py files are found.

A case runs our program once per sample (headless, with a key script or a command-line tail)
against one or more anchors (standard tools doing the same job on the same input) and against
`cp` of its first input. README.md explains the fields with examples.
"""

import importlib.util
import re
import shlex
import shutil
from dataclasses import dataclass, field
from pathlib import Path

from .generators import Input

CASES_DIR = Path(__file__).resolve().parent.parent / "cases"
CP_COPY = "BENCH-CP.OUT"


@dataclass
class Cmd:
    """One command; argv[0] is looked up in PATH. stdin/stdout name files in the work dir."""

    argv: list
    stdin: str = None
    stdout: str = None
    status: int = 0  # the exit status that counts as success

    def resolved(self):
        """argv with argv[0] made absolute; raises CaseError when the program is missing."""
        program = shutil.which(self.argv[0])
        if program is None:
            raise CaseError(f"program not found: {self.argv[0]}")
        return [program, *self.argv[1:]]

    def label(self):
        text = shlex.join(self.argv)
        if self.stdin:
            text += f" <{self.stdin}"
        if self.stdout:
            text += f" >{self.stdout}"
        return text


def shell(command, status=0):
    """A command line for /bin/sh (for pipes); the shell's own start-up is part of its time."""
    return Cmd(["sh", "-c", command], status=status)


@dataclass
class Anchor:
    """A standard tool doing the case's job: its commands run one after another, timed as one."""

    label: str
    commands: list


@dataclass
class Case:
    name: str
    about: str = ""
    # Work-dir name -> generated input. The work dir holds these (hard links into bench/data/),
    # `files`, and the outputs; our program and the anchors run in it.
    inputs: dict = field(default_factory=dict)
    # The key script (key notation); a list is written one item per line (line ends are ignored
    # by the program, so one screen per item reads well). None: no --keys-file.
    keys: object = None
    # The command-line tail after "--", e.g. ["LIST.LST", "IN.TXT", "OUT.TXT", "35", "N", "Y"].
    tail: list = field(default_factory=list)
    # Our arguments in full instead of keys/tail (the binary is put in front).
    args: list = None
    # A driver of one engine (bench/drivers/<program>.cpp, built next to our program) run with
    # `args` instead of our program: for an engine that no menu reaches yet. No screen log.
    program: str = None
    # Each an Anchor, a Cmd, an argv list or a shell string.
    anchors: list = field(default_factory=list)
    # Files (names or glob patterns in the work dir) deleted before every run of anything.
    outputs: list = field(default_factory=list)
    # Fixed helper files written into the work dir (name -> str or bytes), e.g. a sed script.
    files: dict = field(default_factory=dict)
    # The input that `cp` copies; default the first input; none when the case has no input.
    cp_input: str = None
    # Pairs of work-dir files that must be byte-equal after the warm-up (ours vs the anchor's).
    same: list = field(default_factory=list)
    # Extra check after the warm-up: function(work_dir: Path) -> error text or None.
    check: object = None
    packages: list = field(default_factory=list)  # Debian packages the anchors need
    env: dict = field(default_factory=dict)
    # Every command of the case runs on this many processors (the least busy ones the harness
    # may use, chosen when the case starts), e.g. 1 for a program that otherwise uses threads.
    processors: int = None
    runs: int = 5  # timed runs of each command (after one warm-up); at least 5
    goal_ms: float = None  # our median must stay below this
    timeout: float = 600.0  # seconds per single run
    status: int = 0  # our expected exit status
    # How our run must end: "exit" the program ends by itself (Terminate, a batch run) with no
    # key wait after the script's last key; "wait" the script is used up at a key wait (the run
    # ends there with status 0); None no check (an Esc taken between processing steps is a
    # key without a wait, which the check cannot tell).
    until: str = "exit"
    topic: str = ""  # set by the loader from the file name

    @property
    def id(self):
        return f"{self.topic}.{self.name}"

    def anchor_list(self):
        return [_as_anchor(a) for a in self.anchors]

    def cp_source(self):
        if self.cp_input:
            return self.cp_input
        return next(iter(self.inputs), None)

    def deleted_before_runs(self):
        extra = [CP_COPY] if self.cp_source() else []
        return [*self.outputs, *extra]

    def key_script(self):
        if self.keys is None:
            return None
        if isinstance(self.keys, str):
            return self.keys
        return "\n".join(self.keys) + "\n"

    def scripted_keys(self):
        """The number of keys the script holds, or None when it is not known here."""
        if self.args is None:
            return count_keys(self.key_script() or "")
        scripts = [v for k, v in zip(self.args, self.args[1:]) if k == "--keys"]
        if "--keys-file" in self.args or not scripts:
            return None
        return sum(count_keys(s) for s in scripts)

    def our_args(self, key_file):
        if self.args is not None:
            return list(self.args)
        args = ["--headless"]
        if key_file is not None:
            args += ["--keys-file", str(key_file)]
        if self.tail:
            args += ["--", *self.tail]
        return args


def count_keys(script):
    """Keys in the key notation: a <name> is one key, every other character one; line ends none."""
    return len(re.findall(r"<[^<>\s]+>|[^\r\n]", script))


class CaseError(Exception):
    """A case that cannot run or whose results are wrong."""


def _as_anchor(anchor):
    if isinstance(anchor, Anchor):
        return anchor
    if isinstance(anchor, str):
        anchor = shell(anchor)
    elif isinstance(anchor, (list, tuple)):
        anchor = Cmd(list(anchor))
    if not isinstance(anchor, Cmd):
        raise CaseError(f"not an anchor: {anchor!r}")
    label = anchor.argv[2] if anchor.argv[:2] == ["sh", "-c"] else anchor.label()
    return Anchor(label, [anchor])


def load_cases():
    """Every case of bench/cases/*.py in file and list order."""
    cases = []
    for path in sorted(CASES_DIR.glob("*.py")):
        spec = importlib.util.spec_from_file_location(f"bench_cases_{path.stem}", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        topic_cases = getattr(module, "CASES", None)
        if not isinstance(topic_cases, list):
            raise CaseError(f"{path.name} defines no CASES list")
        for case in topic_cases:
            case.topic = path.stem
            _validate(case)
            cases.append(case)
    ids = [c.id for c in cases]
    duplicates = sorted({i for i in ids if ids.count(i) > 1})
    if duplicates:
        raise CaseError(f"duplicate case names: {', '.join(duplicates)}")
    return cases


def _validate(case):
    for name, source in case.inputs.items():
        if not isinstance(source, Input):
            raise CaseError(f"{case.id}: input {name} is not a generator input")
    if case.cp_input and case.cp_input not in case.inputs:
        raise CaseError(f"{case.id}: cp_input {case.cp_input} is not an input")
    if case.until not in ("exit", "wait", None):
        raise CaseError(f"{case.id}: until must be 'exit', 'wait' or None")
    if case.program and (case.args is None or case.keys is not None or case.tail):
        raise CaseError(f"{case.id}: a program takes args, not keys or a tail")
    if case.runs < 5:
        raise CaseError(f"{case.id}: runs must be at least 5")
    for anchor in case.anchor_list():
        if not anchor.commands:
            raise CaseError(f"{case.id}: anchor {anchor.label} has no command")
