#!/usr/bin/env python3
"""Checks the tree against the order of its layers (cmake/norvane_layers.cmake).

The layers are folders, ranked lowest first; folders of one rank share it. A target may link a
target of its own layer or of a layer of lower rank, nothing else, and the targets' link graph
has no cycle. A file may include the headers of its own folder and of the layers below whose
targets its target links, directly or through what those pass on publicly: an include of a layer
of equal or higher rank, or of a layer the target does not link, is refused. A refusal reads
"layer X may not use Y".

usage: layer_check.py [--quiet] [--links-only] ROOT GRAPH   check the tree at ROOT against GRAPH
       layer_check.py --self-test          show that an upward link, an upward include and a
                                           cycle are refused
"""
import os
import re
import sys
import tempfile

# Folders that hold no shipped code: their targets may include any header of a layer below
# without linking its target (a test reads a constant, a benchmark a table).
UNLINKED_INCLUDES = ("tests", "bench", "fuzz", "soak")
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
    """The ranks ({layer: rank}) and the targets ({name: Target}) the build wrote."""
    ranks, targets = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            if line.startswith("rank|"):
                _, rank, layers = line.rstrip("\n").split("|")
                for layer in layers.split():
                    ranks[layer] = int(rank)
            else:
                t = Target(line)
                targets[t.name] = t
    return ranks, targets


def layer_of(folder, ranks):
    """The deepest layer that holds `folder` (a folder of its own or below it), or None."""
    best = None
    for layer in ranks:
        if (folder == layer or folder.startswith(layer + "/")) and (
                best is None or len(layer) > len(best)):
            best = layer
    return best


def may_use(mine, theirs, ranks):
    return mine == theirs or ranks[theirs] < ranks[mine]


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


def check_links(ranks, targets):
    problems = []
    for t in sorted(targets.values(), key=lambda t: t.name):
        if t.folder == "":
            continue  # the root's interface targets (compiler warnings)
        mine = layer_of(t.folder, ranks)
        if mine is None:
            problems.append(f"{t.folder}: the folder of {t.name} is in no layer: give it its "
                            f"rank in cmake/norvane_layers.cmake")
            continue
        for used in sorted(set(t.links + t.passed)):
            if used not in targets or targets[used].folder == "":
                continue  # outside the tree (Qt, GoogleTest, libudev) or the root's warnings
            theirs = layer_of(targets[used].folder, ranks)
            if theirs is not None and not may_use(mine, theirs, ranks):
                problems.append(f"layer {mine} may not use {theirs}: {t.name} links {used}")
    # A cycle, also one inside a layer: the targets visited depth first, each edge once.
    state, stack = {}, []

    def visit(name):
        state[name] = "open"
        stack.append(name)
        for used in sorted(set(targets[name].links + targets[name].passed)):
            if used not in targets:
                continue
            if state.get(used) == "open":
                cycle = stack[stack.index(used):] + [used]
                problems.append("the targets link in a cycle: " + " -> ".join(cycle))
            elif used not in state:
                visit(used)
        stack.pop()
        state[name] = "done"

    for name in sorted(targets):
        if name not in state:
            visit(name)
    return problems


def owner_folder(path, folders):
    """The deepest folder with targets that holds `path`, or None."""
    best = None
    for folder in folders:
        if folder and path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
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


def check_includes(root, ranks, targets):
    by_folder = {}
    for t in targets.values():
        by_folder.setdefault(t.folder, []).append(t.name)
    folders = [f for f in by_folder if f]
    reaches = {name: reach(targets, name) for name in targets}
    source_target = {}
    for t in targets.values():
        for s in t.sources:
            full = s if os.path.isabs(s) else os.path.join(root, t.folder, s)
            source_target[os.path.relpath(os.path.normpath(full), root)] = t.name

    problems = []
    generated = templates(root)
    for folder in sorted(folders):
        mine_layer = layer_of(folder, ranks)
        if mine_layer is None:
            continue  # check_links names it
        unlinked = mine_layer.split("/")[0] in UNLINKED_INCLUDES
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if owner_folder(rel, folders) != folder:
                    continue  # a deeper folder's file, checked with its own targets
                mine = [source_target[rel]] if rel in source_target else by_folder[folder]
                seen = set().union(*(reaches[m] for m in mine))
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        where = f"{rel}:{number}"
                        if os.path.isfile(os.path.join(dirpath, header)):
                            continue  # a header beside the file, of its own folder
                        if not os.path.isfile(os.path.join(root, header)):
                            if header not in generated:
                                problems.append(f"{where}: includes \"{header}\", which is no "
                                                f"header of the tree")
                            continue
                        theirs = owner_folder(header, folders)
                        if theirs is None:
                            if unlinked:
                                continue  # another platform's folder, not built here
                            problems.append(f"{where}: includes \"{header}\", which no "
                                            f"target's folder holds")
                            continue
                        if theirs == folder:
                            continue
                        their_layer = layer_of(theirs, ranks)
                        if their_layer is None:
                            continue  # check_links names it
                        if not may_use(mine_layer, their_layer, ranks):
                            problems.append(f"{where}: layer {mine_layer} may not use "
                                            f"{their_layer} (it includes {header})")
                        elif not unlinked and not (set(by_folder[theirs]) & seen):
                            problems.append(
                                f"{where}: layer {mine_layer} may not use {their_layer} here: "
                                f"{' nor '.join(sorted(mine))} links none of "
                                f"{', '.join(sorted(by_folder[theirs]))} (it includes {header})")
    return problems


def self_test():
    """Plants an upward link, an upward include and a cycle in a tree of three layers."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "protocol/lrc.cpp": '#include "protocol/lrc.h"\n#include "engine/worker.h"\n',
            "protocol/lrc.h": "",
            "engine/worker.cpp": '#include "protocol/lrc.h"\n#include "core/table.h"\n',
            "engine/worker.h": "",
            "core/table.h": "",
        }
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        graph = os.path.join(root, "graph.txt")
        with open(graph, "w") as f:
            f.write("rank|0|core\nrank|1|protocol\nrank|2|engine\n")
            f.write("table|core|||\n")
            f.write("proto|protocol|worker||lrc.cpp\n")        # planted: protocol links engine
            f.write("worker|engine|proto|proto|worker.cpp\n")  # engine reaches core through none
        ranks, targets = read_graph(graph)
        problems = check_links(ranks, targets) + check_includes(root, ranks, targets)
    expected = [
        "layer protocol may not use engine: proto links worker",
        "the targets link in a cycle: proto -> worker -> proto",
        "engine/worker.cpp:2: layer engine may not use core here: worker links none of table "
        "(it includes core/table.h)",
        "protocol/lrc.cpp:2: layer protocol may not use engine (it includes engine/worker.h)",
    ]
    if problems != expected:
        print("the check did not refuse what was planted as expected:")
        for p in problems:
            print("  got:", p)
        for p in expected:
            print("  expected:", p)
        return 1
    for p in problems:
        print("refused:", p)
    return 0


def main(argv):
    args = argv[1:]
    if args == ["--self-test"]:
        return self_test()
    quiet = "--quiet" in args
    links_only = "--links-only" in args
    args = [a for a in args if a not in ("--quiet", "--links-only")]
    if len(args) != 2:
        print(__doc__)
        return 2
    ranks, targets = read_graph(args[1])
    problems = check_links(ranks, targets)
    if not links_only:
        problems += check_includes(args[0], ranks, targets)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} use(s) against the order of the layers "
              f"(cmake/norvane_layers.cmake)")
        return 1
    if not quiet:
        print("every link and include follows the order of the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
