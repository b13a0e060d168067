#!/usr/bin/env python3
"""Refuses an include that runs the wrong way between the floors of src/.

    scripts/check-includes.py [SRC_DIR]        (default: the repository's src/)

Every `#include "..."` in a source file under SRC_DIR must name its file from SRC_DIR
("core/format/NotebookFormat.h"), and may go only down a floor or stay on it:

    core  widget-free, the lowest floor: includes only core
    gui   widgets and dialogs by subject: core and gui
    app   the program's shell: core, gui and app
    cli   the command-line program: core and cli

Nor may two folders include each other, directly or round a longer cycle (folders are the directories
that hold the files, e.g. core/notebook and core/xml). Includes in angle brackets are libraries' and are
not looked at. Exit status: 0 when every include is right, 1 when any is refused (each is listed on
standard error), 2 when SRC_DIR cannot be read.
"""

import os
import re
import sys

# The floors and which floors each may include.
ALLOWED = {
    "core": {"core"},
    "gui": {"core", "gui"},
    "app": {"core", "gui", "app"},
    "cli": {"core", "cli"},
}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Made by the build (moc, uic, rcc), never found in the tree.
GENERATED = re.compile(r'(^|/)(moc_[^/]*|ui_[^/]*|qrc_[^/]*|[^/]*\.moc)$')


def floor_of(path):
    return path.split("/", 1)[0]


def folder_of(path):
    return os.path.dirname(path) or "."


def read_includes(src, rel):
    """(line number, included name) of every quoted include of one file."""
    found = []
    with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, start=1):
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1)))
    return found


def source_files(src):
    for top, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(top, name), src).replace(os.sep, "/")


def cycles(edges):
    """The strongly connected groups of more than one folder (Tarjan), each as a list of folders."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    groups = []
    counter = [0]

    def visit(node):
        # Iterative, so a deep tree cannot exhaust Python's recursion limit.
        work = [(node, iter(sorted(edges.get(node, ()))))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[current] = min(low[current], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def cycle_path(edges, group):
    """One cycle through the first folder of a group: [a, b, ..., a]."""
    members = set(group)
    start = group[0]
    paths = [[start]]
    seen = {start}
    while paths:
        path = paths.pop(0)
        for child in sorted(edges.get(path[-1], ())):
            if child == start:
                return path + [start]
            if child in members and child not in seen:
                seen.add(child)
                paths.append(path + [child])
    return group + [start]


def check(src):
    """The refusals, one line each, and the counts of files and includes read."""
    refusals = []
    edges = {}
    example = {}
    files = 0
    includes = 0
    for rel in source_files(src):
        files += 1
        floor = floor_of(rel)
        if floor not in ALLOWED or "/" not in rel:
            refusals.append(f"{rel}: not on a floor (src/{'|'.join(ALLOWED)}/...)")
            continue
        for number, name in read_includes(src, rel):
            includes += 1
            where = f"{rel}:{number}: \"{name}\""
            if GENERATED.search(name):
                continue
            if ".." in name.split("/") or name.startswith("/"):
                refusals.append(f"{where}: name the file from src/, without \"..\"")
                continue
            if not os.path.isfile(os.path.join(src, name)):
                beside = os.path.join(src, folder_of(rel), name)
                if os.path.isfile(beside):
                    hint = os.path.relpath(beside, src).replace(os.sep, "/")
                    refusals.append(f"{where}: name the file from src/: \"{hint}\"")
                else:
                    refusals.append(f"{where}: no such file under src/")
                continue
            target = floor_of(name)
            if target not in ALLOWED.get(floor, ()):
                refusals.append(f"{where}: {floor} may include only {', '.join(sorted(ALLOWED[floor]))}")
                continue
            source_folder = folder_of(rel)
            target_folder = folder_of(name)
            if source_folder != target_folder:
                edges.setdefault(source_folder, set()).add(target_folder)
                example.setdefault((source_folder, target_folder), where)
    for group in cycles(edges):
        path = cycle_path(edges, group)
        steps = "; ".join(example[(a, b)] for a, b in zip(path, path[1:]))
        if len(group) == 2:
            refusals.append(f"{group[0]} and {group[1]} include each other: {steps}")
        else:
            refusals.append(f"folders include each other round a cycle {' -> '.join(path)}: {steps}")
    return refusals, files, includes


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1] in ("-h", "--help")):
        print(__doc__.strip(), file=sys.stderr if len(argv) > 2 else sys.stdout)
        return 2 if len(argv) > 2 else 0
    src = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(src):
        print(f"check-includes: {src} is not a folder", file=sys.stderr)
        return 2
    refusals, files, includes = check(src)
    for refusal in refusals:
        print(refusal, file=sys.stderr)
    if refusals:
        print(f"check-includes: {len(refusals)} wrong-way include(s) or cycle(s) in {files} files", file=sys.stderr)
        return 1
    print(f"check-includes: {includes} includes in {files} files, none up a floor, no folders in a cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
