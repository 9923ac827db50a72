#!/usr/bin/env python3
"""Reads the #include lines of the shipped code and fails on any include against the direction
of the layers: front ends -> worker -> protocol -> core and link.

usage: include_direction.py ROOT          check the tree at ROOT
       include_direction.py --self-test   show that an upward include is caught
"""
import os
import re
import sys
import tempfile

# Folders of shipped code, most specific first, and the layer each belongs to.
LAYERS = [
    ("app/qt/demo/", "desktop demo"),
    ("app/common/", "window rules"),
    ("app/qt/", "Qt front end"),
    ("app/win32/", "Win32 front end"),
    ("cli/", "command line"),
    ("records/", "records"),
    ("sim/", "simulated PLC"),
    ("engine/worker/", "worker"),
    ("protocol/", "protocol"),
    ("engine/core/", "core"),
    ("link/posix/", "link backend"),
    ("link/win32/", "link backend"),
    ("link/usb/", "link backend"),
    ("link/trace/", "link trace"),
    ("link/", "link interface"),
]

BOTTOM = {"link interface", "build configuration"}
ENGINE = BOTTOM | {"core", "protocol", "worker"}
FRONT = ENGINE | {"window rules", "link backend", "link trace", "records"}

# What each layer may include besides the standard library and the platform's headers.
ALLOWED = {
    "link interface": BOTTOM,
    "link backend": BOTTOM | {"link backend"},
    "link trace": BOTTOM | {"link trace"},
    "core": BOTTOM | {"core"},
    "protocol": BOTTOM | {"core", "protocol"},
    "worker": ENGINE,
    "records": ENGINE | {"records"},
    "window rules": ENGINE | {"window rules"},
    "Qt front end": FRONT | {"Qt front end"},
    "Win32 front end": FRONT | {"Win32 front end"},
    "command line": FRONT | {"command line"},
    "simulated PLC": BOTTOM | {"core", "worker", "simulated PLC"},
    "desktop demo": FRONT | {"Qt front end", "simulated PLC", "desktop demo"},
}

GENERATED = {"build_config.h", "resource_paths.h", "desktop_resource_paths.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    if path in GENERATED:
        return "build configuration"
    for prefix, layer in LAYERS:
        if path.startswith(prefix):
            return layer
    return None


def check(root):
    problems = []
    for prefix, layer in LAYERS:
        top = os.path.join(root, prefix)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".in")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                if layer_of(rel) != layer:
                    continue  # a more specific folder's file, checked under its own layer
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        target_layer = layer_of(target)
                        if target_layer is None:
                            problems.append(f"{rel}:{number}: includes \"{target}\", which is "
                                            f"no header of the shipped code")
                        elif target_layer not in ALLOWED[layer]:
                            problems.append(f"{rel}:{number}: the {layer} includes \"{target}\" "
                                            f"of the {target_layer}, against the direction")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "protocol"))
        os.makedirs(os.path.join(root, "engine/worker"))
        with open(os.path.join(root, "protocol/lrc.cpp"), "w") as f:
            f.write('#include "protocol/lrc.h"\n#include "engine/worker/update_worker.h"\n')
        with open(os.path.join(root, "engine/worker/update_worker.cpp"), "w") as f:
            f.write('#include "protocol/lrc.h"\n')
        problems = check(root)
    expected = ['protocol/lrc.cpp:2: the protocol includes "engine/worker/update_worker.h" of '
                'the worker, against the direction']
    if problems != expected:
        print("the check did not catch the upward include as expected:", problems)
        return 1
    print("caught:", problems[0])
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the direction of the layers")
        return 1
    print("every include of the shipped code follows the direction of the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
