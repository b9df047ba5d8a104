#!/usr/bin/env python3
"""Checks every #include "..." of the sources against the layer table.

    scripts/check_layers.py [--root DIR]

Reads the table under "## Layers" in DIR/docs/ARCHITECTURE.md (DIR: the
source tree, by default the one this script is in), the same table the
build reads, and every .cpp, .h and .inc file of DIR's git index (or, where
DIR is not a git work tree, of the folder itself).  Prints one line a fault,
"file:line: ...", and exits with 1 when there is any: an include that the
including file's layer may not use, or a source file outside every layer.
tests/, bench/ and art/ stand above the table and may include anything.
"""

import argparse
import pathlib
import re
import subprocess
import sys

ABOVE_THE_TABLE = ("tests/", "bench/", "art/")
SOURCE_SUFFIXES = (".cpp", ".h", ".inc")
ROW = re.compile(r"^\| `([a-z]+)` \|([^|]*)\|[^|]*\|([^|]*)\|$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def backticked(text):
    return re.findall(r"`([^`]+)`", text)


def read_table(root):
    """The layers, bottom up: a list of (name, folders, allowed entries)."""
    text = (root / "docs/ARCHITECTURE.md").read_text(encoding="utf-8")
    start = text.find("\n## Layers\n")
    if start < 0:
        sys.exit("docs/ARCHITECTURE.md: no '## Layers' section")
    layers = []
    for line in text[start:].splitlines():
        match = ROW.match(line)
        if match:
            layers.append((match[1], backticked(match[2]), backticked(match[3])))
    if not layers:
        sys.exit("docs/ARCHITECTURE.md: the layer table has no rows")
    return layers


def in_entry(path, entry):
    """True when `path` is the header `entry`, or lies directly in the folder `entry`."""
    if entry.endswith("/"):
        return path.startswith(entry) and "/" not in path[len(entry):]
    return path == entry


def owner(path, layers):
    """The layer whose folders hold `path` (the longest match), or None."""
    best, best_length = None, -1
    for name, folders, _ in layers:
        for folder in folders:
            if in_entry(path, folder) and len(folder) > best_length:
                best, best_length = name, len(folder)
    return best


def sources(root):
    try:
        listed = subprocess.run(["git", "-C", str(root), "ls-files"], check=True,
                                capture_output=True, text=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        listed = [str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()]
    return sorted(p for p in listed if p.endswith(SOURCE_SUFFIXES)
                  and not p.startswith(ABOVE_THE_TABLE) and (root / p).is_file())


def faults(root):
    layers = read_table(root)
    rows = {name: (folders, allows) for name, folders, allows in layers}
    for path in sources(root):
        layer = owner(path, layers)
        if layer is None:
            yield f"{path}:1: lies in no layer of the table in docs/ARCHITECTURE.md"
            continue
        folders, allows = rows[layer]
        lines = (root / path).read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match[1]
            if "/" not in header and (root / path).with_name(header).exists():
                header = str(pathlib.PurePosixPath(path).with_name(header))
            if any(in_entry(header, entry) for entry in folders + allows):
                continue
            theirs = owner(header, layers)
            held = f"layer '{theirs}'" if theirs else "no layer"
            yield (f'{path}:{number}: includes "{match[1]}" ({held}), which layer '
                   f"'{layer}' may not include (docs/ARCHITECTURE.md, \"## Layers\")")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    root = parser.parse_args().root.resolve()
    found = list(faults(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layer table", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
