#!/usr/bin/env python3
"""Runs a table of command-line runs against two builds and says where their output differs.

usage: compare-runs.py OLD_BUILD NEW_BUILD [CASE...]

Each build is a build folder with cli/norvane-fwupdate-cli and sim/norvane-plcsim. A case runs
the command line (with its own home, state folder and scratch folder), against one or two
simulated PLCs of the same build where it names them, and keeps its exit status, stdout, stderr
and the history it wrote. What differs from run to run anyway (times, elapsed seconds, the
scratch folder, the pseudo-terminal's number) is masked before the two are compared. Exit status
0 when every case gives the same output; 1 lists the cases that differ, with a diff each.
"""
import concurrent.futures
import difflib
import os
import re
import subprocess
import sys
import tempfile
import time

HISTORY_FIXTURE = (
    '{"start":"2026-12-01T08:00:00Z","end":"2026-12-01T08:01:10Z","program":"norvane-fwupdate-cli",'
    '"programVersion":"1.0.0","model":"BT600","port":"/dev/ttyUSB0","image":"BT600_a.bin",'
    '"imageBytes":2076672,"imageSha256":"' + "ab" * 32 + '","result":"success","message":'
    '"Firmware update is SUCCESSFUL!, please REPLUG the USB cable","elapsedSeconds":70,'
    '"exchangeFailures":0}\n'
    '{"start":"2026-12-01T09:00:00Z","end":"2026-12-01T09:00:20Z","program":"norvane-fwupdate",'
    '"programVersion":"1.0.0","model":"TN5","port":"COM3","image":"TN5_b.bin",'
    '"imageBytes":1000,"imageSha256":"' + "cd" * 32 + '","result":"failure","message":'
    '"NO RESPONSE @ State 1","elapsedSeconds":20,"exchangeFailures":6}\n')

# name: (command-line arguments, simulated PLCs (a list of argument lists), stdin)
# "{port}", "{port2}": the simulated PLCs' terminals; "{history}": the case's history fixture.
CASES = {
    "help": (["--help"], [], None),
    "version": (["--version"], [], None),
    "list-models": (["--list-models"], [], None),
    "unknown-option": (["--bogus"], [], None),
    "port-twice": (["--port", "/dev/null", "--port", "/dev/null"], [], None),
    "unknown-model": (["--model", "NOPE", "--port", "/dev/null"], [], None),
    "serial-without-port": (["--model", "TN5"], [], None),
    "control-characters": (["--port", "a\x01b"], [], None),
    "history": (["--history", "--history-file", "{history}"], [], None),
    "history-json": (["--history", "--json", "--history-file", "{history}"], [], None),
    "pin-refused": (["--port", "{port}", "--yes", "--expect-sha256", "0" * 64], [[]], None),
    "update-bt600": (["--port", "{port}", "--yes"], [[]], None),
    "update-bt600-json": (["--port", "{port}", "--yes", "--json"], [[]], None),
    "update-tn5": (["--model", "TN5", "--port", "{port}", "--yes"], [["--model", "TN5"]], None),
    "no-key": (["--port", "{port}"], [[]], ""),
    "silent": (["--port", "{port}", "--yes"], [["--silent"]], None),
    "run-mode": (["--port", "{port}", "--yes"], [["--run-mode"]], None),
    "app-id-exception": (["--port", "{port}", "--yes"], [["--fault", "app-id:exception=2/2"]],
                         None),
    "flash-error": (["--port", "{port}", "--yes"], [["--flash-error", "5"]], None),
    "identify": (["--port", "{port}", "--identify"], [[]], None),
    "identify-json": (["--port", "{port}", "--identify", "--json"], [[]], None),
    "two-at-once": (["--port", "{port}", "--port", "{port2}", "--yes"], [[], []], None),
    "two-at-once-json": (["--port", "{port}", "--port", "{port2}", "--yes", "--json"], [[], []],
                         None),
}

MASKS = [
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:?\d\d)?"), "<TIME>"),
    (re.compile(r"\b\d\d:\d\d:\d\d\b"), "<CLOCK>"),
    (re.compile(r"/dev/pts/\d+"), "/dev/pts/N"),
    (re.compile(r'("elapsed(Seconds)?":\s*)\d+(\.\d+)?'), r"\1<N>"),
    (re.compile(r"\b\d+(\.\d+)? ?s\b"), "<N>s"),
    (re.compile(r"Elapsed:? *\d+"), "Elapsed <N>"),
]


# A status line taken while the blocks go: which percentages are shown depends on the timing.
TRANSFER_STATUS = re.compile(r'^.*(Programming +[1-9]\d? %|"phase":"Programming","progress":[1-9]\d?,).*\n',
                             re.M)


def mask(text, scratch):
    text = text.replace(scratch, "<SCRATCH>")
    text = TRANSFER_STATUS.sub("", text)
    for pattern, replacement in MASKS:
        text = pattern.sub(replacement, text)
    return text


def start_plc(build, args, scratch, index):
    out = open(os.path.join(scratch, f"plc{index}.out"), "w+")
    proc = subprocess.Popen([os.path.join(build, "sim", "norvane-plcsim"), "--quiet", *args],
                            stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        out.seek(0)
        first = out.readline().strip()
        if first.startswith("/dev/"):
            return proc, first
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("the simulated PLC gave no terminal")


def run_case(build, name):
    argv, plcs, stdin = CASES[name]
    with tempfile.TemporaryDirectory(prefix="compare-") as scratch:
        history = os.path.join(scratch, "fixture.jsonl")
        with open(history, "w") as f:
            f.write(HISTORY_FIXTURE)
        started = [start_plc(build, args, scratch, i) for i, args in enumerate(plcs)]
        ports = [p for _, p in started]
        words = [a.format(port=ports[0] if ports else "", port2=ports[1] if len(ports) > 1 else "",
                          history=history) for a in argv]
        env = dict(os.environ, HOME=scratch, XDG_STATE_HOME=os.path.join(scratch, "state"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"), TMPDIR=scratch, LC_ALL="C.UTF-8")
        env.pop("NORVANE_EXPECT_SHA256", None)
        try:
            done = subprocess.run([os.path.join(build, "cli", "norvane-fwupdate-cli"), *words],
                                  input=stdin if stdin is not None else None,
                                  stdin=None if stdin is not None else subprocess.DEVNULL,
                                  capture_output=True, text=True, errors="replace", env=env,
                                  timeout=240)
            status, out, err = done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired:
            status, out, err = "timed out", "", ""
        finally:
            for proc, _ in started:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        record = ""
        for dirpath, _, files in os.walk(os.path.join(scratch, "state")):
            for f in sorted(files):
                with open(os.path.join(dirpath, f), errors="replace") as h:
                    record += f"--- {f}\n" + h.read()
        for i, port in enumerate(ports):
            out = out.replace(port, f"<PLC{i}>")
            err = err.replace(port, f"<PLC{i}>")
            record = record.replace(port, f"<PLC{i}>")
        if len(ports) > 1:
            # PLCs at once: the order in which their lines interleave depends on the timing.
            out, err, record = ("".join(sorted(t.splitlines(True))) for t in (out, err, record))
        text = f"exit {status}\n--- stdout\n{out}--- stderr\n{err}{record}"
        return mask(text, scratch)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    old, new = argv[1], argv[2]
    names = argv[3:] or list(CASES)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = {(b, n): pool.submit(run_case, b, n) for b in (old, new) for n in names}
        differing = []
        for n in names:
            a, b = results[(old, n)].result(), results[(new, n)].result()
            if a != b:
                differing.append(n)
                print(f"== {n} differs")
                sys.stdout.writelines(difflib.unified_diff(
                    a.splitlines(True), b.splitlines(True), "old", "new"))
    print(f"{len(names) - len(differing)} of {len(names)} runs give the same output"
          + (f"; differ: {' '.join(differing)}" if differing else ""))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
