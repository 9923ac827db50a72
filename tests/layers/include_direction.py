#!/usr/bin/env python3
"""Checks every #include of the shipped code against the targets' link graph: a file may include
the headers of its own folder and of the folders whose targets its target links, directly or
through what those pass on publicly. The graph is the one the build writes
(cmake/norvane_layers.cmake), so the direction of the layers is written in one place.

usage: include_direction.py [--quiet] ROOT GRAPH   check the tree at ROOT against GRAPH
       include_direction.py --self-test            show that an upward include is caught
"""
import os
import re
import sys
import tempfile

# Folders that hold no shipped code: their targets may include whatever they link or not.
UNCHECKED = ("tests/", "bench/", "fuzz/", "soak/")
EXTENSIONS = (".h", ".cpp", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class Target:
    def __init__(self, line):
        name, folder, links, passed, sources = line.rstrip("\n").split("|")
        self.name = name
        self.folder = folder
        self.links = [t for t in links.split(",") if t and "$<" not in t]
        self.passed = [t for t in passed.split(",") if t and "$<" not in t]
        self.sources = [s for s in sources.split(",") if s and "$<" not in s]


def read_graph(path):
    with open(path, encoding="utf-8") as f:
        targets = [Target(line) for line in f if line.strip()]
    return {t.name: t for t in targets}


def reach(targets, name):
    """The targets whose headers `name` sees: those it links and what they pass on publicly."""
    seen = set()
    todo = list(targets[name].links) + list(targets[name].passed)
    while todo:
        t = todo.pop()
        if t in seen or t not in targets:
            continue
        seen.add(t)
        todo.extend(targets[t].passed)
    return seen


def owner_folder(path, folders):
    """The deepest folder with targets that holds `path`, or None."""
    best = None
    for folder in folders:
        if folder and (path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def templates(root):
    """The names of the headers the build generates from templates of the tree
    (cmake/build_config.h.in, ...); build trees inside the checkout are passed over."""
    names = set()
    for dirpath, dirs, files in os.walk(root):
        if "CMakeCache.txt" in files:
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        names.update(f[:-3] for f in files if f.endswith(".h.in"))
    return names


def check(root, targets):
    by_folder = {}
    for t in targets.values():
        by_folder.setdefault(t.folder, []).append(t.name)
    folders = list(by_folder)
    reaches = {name: reach(targets, name) for name in targets}
    source_target = {}
    for t in targets.values():
        for s in t.sources:
            full = s if os.path.isabs(s) else os.path.join(root, t.folder, s)
            source_target[os.path.relpath(os.path.normpath(full), root)] = t.name

    problems = []
    generated = templates(root)
    for folder in sorted(folders):
        if not folder or folder.startswith(UNCHECKED) or folder + "/" in UNCHECKED:
            continue
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if owner_folder(rel, folders) != folder:
                    continue  # a deeper folder's file, checked with its own targets
                if rel in source_target:
                    mine = [source_target[rel]]
                else:
                    mine = by_folder[folder]
                seen = set().union(*(reaches[m] for m in mine))
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        if not os.path.isfile(os.path.join(root, header)):
                            if header not in generated:
                                problems.append(f"{rel}:{number}: includes \"{header}\", which "
                                                f"is no header of the tree")
                            continue
                        theirs = owner_folder(header, folders)
                        if theirs is None:
                            problems.append(f"{rel}:{number}: includes \"{header}\", which no "
                                            f"target's folder holds")
                        elif theirs != folder and not (set(by_folder[theirs]) & seen):
                            problems.append(
                                f"{rel}:{number}: layer {folder} may not include {header} "
                                f"(layer {theirs}): {' nor '.join(sorted(mine))} links none of "
                                f"{', '.join(sorted(by_folder[theirs]))}")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "protocol/lrc.cpp": '#include "protocol/lrc.h"\n#include "engine/worker.h"\n',
            "protocol/lrc.h": "",
            "engine/worker.cpp": '#include "protocol/lrc.h"\n',
            "engine/worker.h": "",
        }
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        graph = os.path.join(root, "graph.txt")
        with open(graph, "w") as f:
            f.write("proto|protocol|warnings||lrc.cpp\n")
            f.write("worker|engine/worker|proto|proto|worker.cpp\n")
        problems = check(root, read_graph(graph))
    expected = ["protocol/lrc.cpp:2: layer protocol may not include engine/worker.h "
                "(layer engine/worker): proto links none of worker"]
    if problems != expected:
        print("the check did not catch the upward include as expected:", problems)
        return 1
    print("caught:", problems[0])
    return 0


def main(argv):
    args = argv[1:]
    if args == ["--self-test"]:
        return self_test()
    quiet = bool(args) and args[0] == "--quiet"
    if quiet:
        args = args[1:]
    if len(args) != 2:
        print(__doc__)
        return 2
    problems = check(args[0], read_graph(args[1]))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the direction of the layers")
        return 1
    if not quiet:
        print("every include of the shipped code follows the direction of the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
