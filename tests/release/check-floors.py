#!/usr/bin/python3
"""Fails when a source file includes a floor above its own, a stage includes
another stage or the window, or the window reaches a stage other than through
its table of pages. The floors are those of docs/architecture.md, whose table
this script reads:   check-floors.py SOURCE-ROOT"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
doc = (root / "docs/architecture.md").read_text(encoding="utf-8")
# Rows of the floors table: "| 5 | `shell/` | ... |"; a path with a file pattern
# ("database/database_stage.*") names the files of a folder that stand on another floor.
floors = []
for number, paths in re.findall(r"^\|\s*(\d)\s*\|\s*([^|]+)\|", doc, re.M):
    for path in re.findall(r"`([^`]+)`", paths):
        floors.append((path.rstrip("/"), int(number)))
if not floors:
    sys.exit("FAIL: no floors table in docs/architecture.md")
STAGE_FLOOR = 4
TABLE = "shell/page_table_win32.cpp"


def place(rel):
    """(floor, group) of a path below src/: the most specific row that matches."""
    best = None
    for pattern, floor in floors:
        if "*" in pattern:
            hit = re.fullmatch(re.escape(pattern).replace(r"\*", ".*"), rel)
        else:
            hit = rel == pattern or rel.startswith(pattern + "/")
        if hit and (best is None or len(pattern) > len(best[0])):
            best = (pattern, floor)
    return (best[1], best[0]) if best else (None, None)


failures = []
src = root / "src"
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".c"):
        continue
    rel = path.relative_to(src).as_posix()
    floor, group = place(rel)
    if floor is None:
        failures.append("%s is on no floor of docs/architecture.md" % rel)
        continue
    for included in re.findall(r'^\s*#\s*include\s+"([^"]+)"', path.read_text(errors="replace"), re.M):
        if not (src / included).exists():
            continue
        their_floor, their_group = place(included)
        if their_floor is None:
            continue
        if their_floor > floor:
            failures.append("%s (floor %d) includes %s (floor %d)" % (rel, floor, included, their_floor))
        elif their_floor == STAGE_FLOOR and floor == STAGE_FLOOR and their_group != group:
            failures.append("%s includes another stage's %s" % (rel, included))
        elif their_floor == STAGE_FLOOR and floor > STAGE_FLOOR and rel != TABLE:
            failures.append("%s reaches the stage %s other than through %s" % (rel, included, TABLE))
for f in failures:
    print("FAIL: " + f)
print("floors: %d files checked, %d failures" % (sum(1 for p in src.rglob("*") if p.suffix in (".h", ".cpp", ".c")),
                                                len(failures)))
sys.exit(1 if failures else 0)
