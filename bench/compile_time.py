#!/usr/bin/env python3
"""Measures how long g++ -O2 -c takes for this library's header and a small program against peers.

Each translation unit is compiled with and without -DNDEBUG, each way once to warm the file cache,
then timed over several runs; the table gives the means. The small program declares a signal with
an int result and one int argument, connects one member-function slot to it and emits once,
written for each library in turn. A library whose headers are not installed is left out of the
table. With --json, the means and the targets' ratios are also written there, for bench/report.py.

Usage: compile_time.py PAGE.md [--json TIMES.json] [--runs N] [--cpu N] [--compiler CXX]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

EMPTY = ""

INCLUDE_ONLY = '#include "event/event.h"\n'

EVENT_PROGRAM = """#include "event/event.h"

struct cCounter {
  int Add(int value) { return Total += value; }
  int Total = 0;
};

int Run(int value) {
  cCounter counter;
  event::cSignal<int, int> signal("Signal");
  event::cSlot<int, int> slot(&counter, &cCounter::Add, "Counter");
  signal.Connect(&slot, true);
  return signal.Invoke(value);
}
"""

SIGC_PROGRAM = """#include <sigc++/sigc++.h>

struct cCounter : sigc::trackable {
  int Add(int value) { return Total += value; }
  int Total = 0;
};

int Run(int value) {
  cCounter counter;
  sigc::signal<int(int)> signal;
  signal.connect(sigc::mem_fun(counter, &cCounter::Add));
  return signal(value);
}
"""

BOOST_PROGRAM = """#include <boost/signals2/signal.hpp>

struct cCounter {
  int Add(int value) { return Total += value; }
  int Total = 0;
};

int Run(int value) {
  cCounter counter;
  boost::signals2::signal<int(int)> signal;
  signal.connect([&counter](int argument) { return counter.Add(argument); });
  return *signal(value);
}
"""


def PkgConfigFlags(package):
    """The compile flags of @p package, or None when pkg-config does not know it."""
    if shutil.which("pkg-config") is None:
        return None
    result = subprocess.run(["pkg-config", "--cflags", package], capture_output=True, text=True,
                            check=False)
    return result.stdout.split() if result.returncode == 0 else None


# The two ways a unit is built: (key, flags, column heading).
MODES = [("assert", [], "ms, without -DNDEBUG"), ("ndebug", ["-DNDEBUG"], "ms, with -DNDEBUG")]

# (what, its unit, the unit it is held against, what that is, maximum of the first's time over
# the second's), each in every mode.
TARGETS = [
    ("the include alone", "include", "empty", "the empty unit", 2.5),
    ("the small program", "event", "sigc", "libsigc++ 3's small program", 0.8),
]


def Cases(compiler):
    """(key, label, source, extra flags) of every translation unit whose headers are present."""
    cases = [
        ("empty", "empty translation unit", EMPTY, []),
        ("include", "`#include \"event/event.h\"` alone", INCLUDE_ONLY, []),
        ("event", "event (this library): the small program", EVENT_PROGRAM, []),
    ]
    sigc = PkgConfigFlags("sigc++-3.0")
    if sigc is not None:
        cases.append(("sigc", "libsigc++ 3: the small program", SIGC_PROGRAM, sigc))
    if Compiles(compiler, "#include <boost/signals2/signal.hpp>\n", []):
        cases.append(("boost", "Boost.Signals2: the small program", BOOST_PROGRAM, []))
    return cases


def Command(compiler, source, flags, cpu):
    pinned = ["taskset", "-c", str(cpu)] if cpu is not None else []
    return pinned + [compiler, "-std=c++17", "-O2", "-c", "-I", ROOT] + flags + [
        source, "-o", os.devnull]


def Compiles(compiler, text, flags):
    with tempfile.TemporaryDirectory() as directory:
        source = os.path.join(directory, "probe.cpp")
        with open(source, "w", encoding="utf-8") as file:
            file.write(text)
        return subprocess.run(Command(compiler, source, flags, None), capture_output=True,
                              check=False).returncode == 0


def MeanMs(compiler, text, flags, runs, cpu):
    with tempfile.TemporaryDirectory() as directory:
        source = os.path.join(directory, "unit.cpp")
        with open(source, "w", encoding="utf-8") as file:
            file.write(text)
        command = Command(compiler, source, flags, cpu)
        subprocess.run(command, check=True)
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(command, check=True)
            times.append((time.perf_counter() - start) * 1000.0)
        return statistics.mean(times)


def Measure(compiler, runs, cpu):
    """(key, label, {mode: mean ms}) of every unit."""
    return [(key, label, {mode: MeanMs(compiler, text, flags + mode_flags, runs, cpu)
                          for mode, mode_flags, _ in MODES})
            for key, label, text, flags in Cases(compiler)]


def TargetRows(units):
    """(what, mode, against what, ratio, maximum) of every target whose units were measured."""
    means = {key: times for key, _, times in units}
    rows = []
    for label, unit, against, against_label, limit in TARGETS:
        if unit not in means or against not in means:
            continue
        for mode, _, _ in MODES:
            rows.append((label, mode, against_label, means[unit][mode] / means[against][mode],
                         limit))
    return rows


def ModeName(mode):
    return "with -DNDEBUG" if mode == "ndebug" else "without -DNDEBUG"


def Table(compiler, version, runs, cpu, units):
    empty = units[0][2]
    lines = [f"`{compiler} -std=c++17 -O2 -c` ({version}), each unit without and with -DNDEBUG, "
             f"mean of {runs} runs after one unmeasured run"
             + (f", pinned to CPU {cpu}" if cpu is not None else "") + ". The small program "
             "declares a signal with an int result and one int argument, connects one "
             "member-function slot and emits once.", "",
             "| translation unit | " + " | ".join(f"{heading} | over the empty unit"
                                                 for _, _, heading in MODES) + " |",
             "|---|" + "---|---|" * len(MODES)]
    for _, label, times in units:
        cells = [f"{times[mode]:.1f} | {times[mode] / empty[mode]:.2f}x" for mode, _, _ in MODES]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    lines += ["", "| target | measured | met |", "|---|---|---|"]
    for label, mode, against, ratio, limit in TargetRows(units):
        lines.append(f"| {label} at most {limit:.1f}x {against}, {ModeName(mode)} | {ratio:.2f}x | "
                     f"{'yes' if ratio <= limit else 'no'} |")
    return "\n".join(lines) + "\n"


def Json(compiler, version, units):
    return {"compiler": compiler, "version": version,
            "units": [{"key": key, "label": label, "ms": times} for key, label, times in units],
            "targets": [{"case": f"{label}, {ModeName(mode)}", "against": against,
                         "measured": ratio, "maximum": limit}
                        for label, mode, against, ratio, limit in TargetRows(units)]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", help="where the Markdown table goes; - for standard output")
    parser.add_argument("--json", default=None,
                        help="where the means and the targets' ratios go, for bench/report.py")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=None, help="pin every compilation to this CPU")
    parser.add_argument("--compiler", default="g++")
    args = parser.parse_args()
    version = subprocess.run([args.compiler, "--version"], capture_output=True, text=True,
                             check=True).stdout.splitlines()[0]
    units = Measure(args.compiler, args.runs, args.cpu)
    table = Table(args.compiler, version, args.runs, args.cpu, units)
    if args.json is not None:
        with open(args.json, "w", encoding="utf-8") as file:
            json.dump(Json(args.compiler, version, units), file, indent=2)
    if args.page == "-":
        print(table, end="")
    else:
        with open(args.page, "w", encoding="utf-8") as page:
            page.write(table)


if __name__ == "__main__":
    main()
