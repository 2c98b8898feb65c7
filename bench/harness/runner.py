"""Runs a case: prepares its work dir, warms up, then times ours, the anchors and cp in turn."""

import filecmp
import os
import shutil
import statistics
import time
from dataclasses import dataclass
from pathlib import Path

from .case import CP_COPY, CaseError, Cmd
from .measure import run_once


@dataclass
class Context:
    binary: Path
    run_dir: Path  # holds work/, keys/ and logs/ of this invocation
    scale: float
    runs: int = None  # overrides every case's runs when set


@dataclass
class Contestant:
    label: str
    commands: list  # argv-resolved (argv, stdin, stdout, status) tuples
    samples: list  # seconds of the timed runs
    peak_kib: int = None  # from the warm-up


def prepare(case, ctx):
    """Creates the work dir with inputs and helper files; returns (work_dir, our argv)."""
    work = ctx.run_dir / "work" / case.id
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    for name, source in case.inputs.items():
        _link(source.ensure(ctx.scale), work / name)
    for name, content in case.files.items():
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(work / name, mode) as out:
            out.write(content)
    key_file = None
    script = case.key_script()
    if script is not None:
        key_file = ctx.run_dir / "keys" / f"{case.id}.keys"
        key_file.parent.mkdir(parents=True, exist_ok=True)
        key_file.write_text(script, encoding="utf-8")
    binary = ctx.binary.parent / case.program if case.program else ctx.binary
    return work, [str(binary), *case.our_args(key_file)]


def _link(source, target):
    try:
        os.link(source, target)
    except OSError:
        os.symlink(source, target)


def environment(case):
    env = dict(os.environ)
    env["LC_ALL"] = "C"  # byte order and no locale tables, as our program compares bytes
    env.setdefault("QUARVELO_PRINTER", "/dev/null")
    env.update(case.env)
    return env


def clean(work, patterns):
    for pattern in patterns:
        for path in work.glob(pattern):
            if path.is_dir() and not path.is_symlink():
                shutil.rmtree(path)
            else:
                path.unlink()


def run_case(case, ctx):
    """Measures the case; returns its result record (see report.py). Raises CaseError."""
    work, ours = prepare(case, ctx)
    env = environment(case)
    contestants = _contestants(case, ours)
    logs = ctx.run_dir / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    inputs_before = _input_stamps(case, ctx)
    cwd = os.getcwd()
    allowed = os.sched_getaffinity(0)
    pinned = _least_busy(allowed, case.processors) if case.processors else None
    os.chdir(work)
    try:
        if pinned:
            os.sched_setaffinity(0, pinned)  # inherited by every command the case spawns
        _warm_up(case, work, contestants, env, logs)
        runs = ctx.runs or case.runs
        for _ in range(runs):
            for contestant in contestants:
                clean(work, case.deleted_before_runs())
                contestant.samples.append(_run(case, contestant, env, logs)[0])
        clean(work, case.deleted_before_runs())
    finally:
        os.chdir(cwd)
        os.sched_setaffinity(0, allowed)
    if _input_stamps(case, ctx) != inputs_before:
        for source in case.inputs.values():
            source.path(ctx.scale).unlink(missing_ok=True)
        raise CaseError("an input file was changed (its cached copy is deleted)")
    result = _result(case, ctx, contestants, ours)
    result["processors"] = sorted(pinned) if pinned else None
    return result


def _busy_times():
    """Per processor number: (busy, total) clock ticks since boot, from /proc/stat."""
    times = {}
    with open("/proc/stat") as stat:
        for line in stat:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit():
                ticks = [int(f) for f in fields]
                idle = ticks[3] + (ticks[4] if len(ticks) > 4 else 0)  # idle and iowait
                times[int(name[3:])] = (sum(ticks) - idle, sum(ticks))
    return times


def _least_busy(allowed, count, sample_s=0.5):
    """The count processors of allowed that were least busy over a short sample."""
    before = _busy_times()
    time.sleep(sample_s)
    after = _busy_times()

    def share(cpu):
        busy = after[cpu][0] - before[cpu][0]
        total = after[cpu][1] - before[cpu][1]
        return busy / total if total else 0.0

    known = [cpu for cpu in sorted(allowed) if cpu in before and cpu in after]
    return set(sorted(known, key=share)[:count]) or set(sorted(allowed)[:count])


def _contestants(case, ours):
    def resolved(cmd):
        return (cmd.resolved(), cmd.stdin, cmd.stdout, cmd.status)

    entries = [Contestant("ours", [(ours, None, None, case.status)], [])]
    for anchor in case.anchor_list():
        entries.append(Contestant(anchor.label, [resolved(c) for c in anchor.commands], []))
    source = case.cp_source()
    if source:
        entries.append(Contestant("cp", [resolved(Cmd(["cp", source, CP_COPY]))], []))
    return entries


def _warm_up(case, work, contestants, env, logs):
    """One run of each through GNU time for the peak memory, without deleting the others'
    outputs, so that they can be compared afterwards. Ours also writes a screen log, whose key
    waits tell whether the script ended where the case says."""
    clean(work, case.deleted_before_runs())
    ours, *others = contestants
    screen_log = logs / f"{case.id}.screens"
    argv, stdin, stdout, status = ours.commands[0]
    logged_argv = argv if case.program else [argv[0], "--screen-log", str(screen_log), *argv[1:]]
    logged = Contestant(ours.label, [(logged_argv, stdin, stdout, status)], [])
    _, ours.peak_kib = _run(case, logged, env, logs, logs / "peak.txt")
    _check_ending(case, screen_log)
    for contestant in others:
        _, contestant.peak_kib = _run(case, contestant, env, logs, logs / "peak.txt")
    for ours_file, anchor_file in case.same:
        for name in (ours_file, anchor_file):
            if not (work / name).is_file():
                raise CaseError(f"{name} was not written")
        if not filecmp.cmp(work / ours_file, work / anchor_file, shallow=False):
            raise CaseError(f"{ours_file} differs from {anchor_file}")
    if case.check:
        problem = case.check(work)
        if problem:
            raise CaseError(problem)


def _check_ending(case, screen_log):
    keys = case.scripted_keys()
    if case.until is None or keys is None:
        return
    with open(screen_log, encoding="utf-8", errors="replace") as log:
        waits = sum(1 for line in log if line.startswith("=== wait "))
    if case.until == "exit" and waits > keys:
        raise CaseError(
            f"the key script ({keys} keys) ran out at key wait {waits}: the program did not end"
            f" by itself; see bench/run {case.id} --screens"
        )
    if case.until == "wait" and waits != keys + 1:
        raise CaseError(
            f"expected the script's {keys} keys to end at key wait {keys + 1}, the program"
            f" waited {waits} times; see bench/run {case.id} --screens"
        )


def _run(case, contestant, env, logs, memory_file=None):
    """Runs the contestant's commands in turn: their summed time and the largest peak."""
    total, peak = 0.0, None
    for index, (argv, stdin, stdout, status) in enumerate(contestant.commands):
        stderr = logs / f"{case.id}.{_slug(contestant.label)}.{index}.stderr"
        sample = run_once(argv, env, stdin, stdout, stderr, case.timeout, memory_file)
        if sample.timed_out:
            raise CaseError(f"{contestant.label}: no end after {case.timeout:g} s")
        if sample.status != status:
            raise CaseError(
                f"{contestant.label}: exit status {sample.status}, expected {status}"
                + _tail(stderr)
            )
        total += sample.seconds
        if sample.peak_kib is not None:
            peak = max(peak or 0, sample.peak_kib)
    return total, peak


def _tail(path, lines=5):
    try:
        text = path.read_text(errors="replace").strip().splitlines()[-lines:]
    except OSError:
        return ""
    return "".join(f"\n    {line}" for line in text)


def _slug(label):
    return "".join(c if c.isalnum() else "_" for c in label)[:40]


def _input_stamps(case, ctx):
    stamps = []
    for source in case.inputs.values():
        info = source.path(ctx.scale).stat()
        stamps.append((info.st_size, info.st_mtime_ns))
    return stamps


def _summary(contestant):
    times = contestant.samples
    return {
        "label": contestant.label,
        "median_s": statistics.median(times),
        "min_s": min(times),
        "max_s": max(times),
        "samples_s": times,
        "peak_mib": None if contestant.peak_kib is None else contestant.peak_kib / 1024,
    }


def _result(case, ctx, contestants, ours_argv):
    ours, *others = [_summary(c) for c in contestants]
    ours["argv"] = ours_argv
    cp = others.pop() if case.cp_source() else None
    for anchor in others:
        anchor["ratio"] = ours["median_s"] / anchor["median_s"]
    return {
        "case": case.id,
        "topic": case.topic,
        "name": case.name,
        "about": case.about,
        "inputs": {
            name: {
                "generator": source.generator,
                "size": source.actual_size(ctx.scale),
                "seed": source.seed,
                "file": source.path(ctx.scale).name,
                "bytes": source.path(ctx.scale).stat().st_size,
            }
            for name, source in case.inputs.items()
        },
        "runs": len(contestants[0].samples),
        "ours": ours,
        "anchors": others,
        "cp": cp,
        "ratio_cp": ours["median_s"] / cp["median_s"] if cp else None,
        "goal_ms": case.goal_ms,
        "goal_met": None if case.goal_ms is None else ours["median_s"] * 1000 < case.goal_ms,
        "error": None,
    }
