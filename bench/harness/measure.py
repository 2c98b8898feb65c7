"""Runs one command and measures it: wall time and exit status, or its peak resident memory.

For time the child is started with posix_spawn and reaped with waitpid: no shell and no helper
process in the measurement. The peak memory cannot come from that child's ru_maxrss: a child of
this process inherits our own high-water mark at exec, which is larger than many of the programs
measured. GNU time runs the command as its grandchild, from a small process, so memory is measured
in a separate run through /usr/bin/time (its own start-up would distort the times).
"""

import os
import re
import signal
import time
from dataclasses import dataclass


GNU_TIME = "/usr/bin/time"


@dataclass
class Sample:
    seconds: float
    status: int  # the exit status, or 128 + signal number
    timed_out: bool = False
    peak_kib: int = None  # only with memory_file




def run_once(argv, env, stdin=None, stdout=None, stderr=None, timeout=None, memory_file=None):
    """Runs argv (argv[0] an absolute path) in the current directory.

    stdin, stdout and stderr are paths (None: /dev/null); stdout is created or replaced. With
    memory_file the run goes through GNU time, which writes the peak there; its time is no sample.
    """
    if memory_file:
        argv = [GNU_TIME, "-f", "%M", "-o", str(memory_file), *argv]
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin or os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, stderr or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    pid = None
    timed_out = False

    def on_alarm(_signum, _frame):
        nonlocal timed_out
        timed_out = True
        if pid is not None:
            os.kill(pid, signal.SIGKILL)

    # The timer is set before the clock starts, so that arming it costs the sample nothing.
    previous = signal.signal(signal.SIGALRM, on_alarm)
    signal.setitimer(signal.ITIMER_REAL, timeout or 0)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        _, wait_status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    if os.WIFSIGNALED(wait_status):
        status = 128 + os.WTERMSIG(wait_status)
    else:
        status = os.WEXITSTATUS(wait_status)
    sample = Sample(seconds, status, timed_out)
    if memory_file and not timed_out:
        numbers = re.findall(r"\d+", memory_file.read_text())
        sample.peak_kib = int(numbers[-1]) if numbers else None
    return sample
