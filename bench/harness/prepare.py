"""Installs the Debian packages a run needs (as root) and builds the release preset."""

import fcntl
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
BUILD_PACKAGES = ["cmake", "ninja-build", "g++", "libncurses-dev"]
# The harness's own programs: cp, the physical limit every case is compared with, and GNU
# time for the peak memory.
BASE_PACKAGES = ["coreutils", "time"]


def _installed(package):
    result = subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True
    )
    return result.returncode == 0 and "install ok installed" in result.stdout


def ensure_packages(packages):
    """Installs missing packages when root; otherwise names them and returns False."""
    missing = [p for p in dict.fromkeys(packages) if not _installed(p)]
    if not missing:
        return True
    if os.geteuid() != 0:
        print(f"Please install: sudo apt-get install {' '.join(missing)}", file=sys.stderr)
        return False
    print(f"Installing: {' '.join(missing)}", file=sys.stderr)
    env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
    subprocess.run(["apt-get", "update", "-qq"], check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(
        ["apt-get", "install", "-y", "-qq", *missing], check=True, env=env, stdout=subprocess.DEVNULL
    )
    return True


def build_release(lock_dir):
    """cmake --preset release && cmake --build --preset release, one builder at a time."""
    lock_dir.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    with open(lock_dir / ".build.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for command in (
            ["cmake", "--preset", "release"],
            ["cmake", "--build", "--preset", "release"],
        ):
            result = subprocess.run(
                command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
            )
            if result.returncode != 0:
                print(result.stdout[-6000:], file=sys.stderr)
                print(f"failed: {' '.join(command)}", file=sys.stderr)
                return False
    print(f"built build-release/quarvelo ({time.monotonic() - started:.1f} s)")
    return True
