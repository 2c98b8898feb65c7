"""The benchmark harness: generators, case definitions, runner and report (see ../README.md)."""

from .case import Anchor, Case, Cmd, shell
from .generators import binary, records, search_list, sort_lines, text

__all__ = [
    "Anchor",
    "Case",
    "Cmd",
    "shell",
    "binary",
    "records",
    "search_list",
    "sort_lines",
    "text",
]
