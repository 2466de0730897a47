#!/usr/bin/env python3
"""Checks the include rules of src/ against the layer order in the README.

The README's Layout section lists the layers in a fenced block, lowest first:
a folder includes only itself and the folders on lower lines, so no two
folders include each other. With --modules (the list the build writes), each
module must also link every module whose headers it includes.
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".inc", ".in"}


def read_layers(readme):
    """The layers of the Layout section's fenced block, lowest first."""
    text = Path(readme).read_text(encoding="utf-8")
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.MULTILINE | re.DOTALL)
    if not section:
        raise SystemExit(f"{readme}: no '## Layout' section")
    block = re.search(r"^```\n(.*?)^```", section.group(1), re.MULTILINE | re.DOTALL)
    if not block:
        raise SystemExit(f"{readme}: the Layout section has no fenced block of layers")
    layers = [line.split() for line in block.group(1).splitlines() if line.strip()]
    rank = {}
    for level, folders in enumerate(layers):
        for folder in folders:
            if folder in rank:
                raise SystemExit(f"{readme}: {folder} is listed twice in the layers")
            rank[folder] = level
    return rank


def unit_of(path, rank):
    """The listed folder a path under src/ belongs to: its longest listed prefix."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in rank:
            return folder
    return None


def includes_of(file):
    return INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace"))


def source_files(src):
    return sorted(p for p in src.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)


def check_layers(src, rank):
    """Problems with includes that go up or sideways, and unlisted folders."""
    problems = []
    top_folders = {p.name for p in src.iterdir() if p.is_dir()}
    for file in source_files(src):
        rel = file.relative_to(src).as_posix()
        unit = unit_of(rel, rank)
        if unit is None:
            problems.append(f"src/{rel} is in no layer of the README's Layout section")
            continue
        for inc in includes_of(file):
            if "/" not in inc or inc.split("/")[0] not in top_folders:
                continue  # beside the file, or not of src/
            target = unit_of(inc, rank)
            if target is None or target == unit:
                continue
            if rank[target] >= rank[unit]:
                where = "beside it" if rank[target] == rank[unit] else "above it"
                problems.append(f"src/{rel} includes {inc}: {target} is {where} ({unit} may include only lower layers)")
    return problems


def read_modules(path, src):
    """module -> (folder, source files under src/, linked modules)."""
    modules = {}
    current = None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        kind, _, value = line.partition(" ")
        if kind == "module":
            name, _, folder = value.partition(" ")
            current = modules[name] = (Path(folder), set(), set())
        elif kind == "source":
            file = Path(value) if Path(value).is_absolute() else current[0] / value
            try:
                current[1].add(file.resolve().relative_to(src.resolve()).as_posix())
            except ValueError:
                pass  # made by the build
        elif kind == "link":
            current[2].add(value)
    return modules


def check_modules(src, modules):
    """Problems with modules that include the headers of a module they do not link."""
    owner = {}  # source file -> its module
    by_folder = {}  # folder -> modules with sources there
    for name, (_, sources, _) in modules.items():
        for s in sources:
            owner[s] = name
            by_folder.setdefault(s.rpartition("/")[0], set()).add(name)

    def owners(rel):
        """The modules a file under src/ belongs to: the one building it or its
        namesake source, else every module of its folder."""
        if rel in owner:
            return {owner[rel]}
        folder, _, name = rel.rpartition("/")
        stem = name.rsplit(".", 1)[0]
        for s, m in owner.items():
            s_folder, _, s_name = s.rpartition("/")
            if s_folder == folder and s_name.rsplit(".", 1)[0] in (stem, stem + "_posix", stem + "_windows"):
                return {m}
        return by_folder.get(folder, set())

    problems = []
    for file in source_files(src):
        rel = file.relative_to(src).as_posix()
        mine = owners(rel)
        if not mine:
            continue
        for inc in includes_of(file):
            if not (src / inc).is_file():
                continue
            theirs = owners(inc)
            if not theirs or any(theirs & ({m} | modules[m][2]) for m in mine):
                continue
            problems.append(f"src/{rel} ({', '.join(sorted(mine))}) includes {inc} "
                            f"but links none of {', '.join(sorted(theirs))}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--src", required=True)
    parser.add_argument("--modules", help="the module list the build writes (modules.txt)")
    args = parser.parse_args()
    src = Path(args.src)
    problems = check_layers(src, read_layers(args.readme))
    if args.modules:
        problems += check_modules(src, read_modules(args.modules, src))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
