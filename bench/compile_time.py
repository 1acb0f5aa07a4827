#!/usr/bin/env python3
"""Measures how long g++ -O2 -c takes for this library's header and a small program against peers.

Each translation unit is compiled once to warm the file cache, then timed over several runs; the
table gives the mean. The small program declares a signal with an int result and one int argument,
connects one member-function slot to it and emits once, written for each library in turn. A
library whose headers are not installed is left out of the table.

Usage: compile_time.py PAGE.md [--runs N] [--cpu N] [--compiler CXX]
"""

import argparse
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


def Cases(compiler):
    """(label, source, extra flags) of every translation unit whose headers are present."""
    cases = [
        ("empty translation unit", EMPTY, []),
        ("`#include \"event/event.h\"` alone", INCLUDE_ONLY, []),
        ("event (this library): the small program", EVENT_PROGRAM, []),
    ]
    sigc = PkgConfigFlags("sigc++-3.0")
    if sigc is not None:
        cases.append(("libsigc++ 3: the small program", SIGC_PROGRAM, sigc))
    if Compiles(compiler, "#include <boost/signals2/signal.hpp>\n", []):
        cases.append(("Boost.Signals2: the small program", BOOST_PROGRAM, []))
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


def Table(compiler, runs, cpu):
    means = [(label, MeanMs(compiler, text, flags, runs, cpu)) for label, text, flags in
             Cases(compiler)]
    empty = means[0][1]
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True,
                             check=True).stdout.splitlines()[0]
    lines = [f"`{compiler} -std=c++17 -O2 -c` ({version}), mean of {runs} runs after one "
             "unmeasured run"
             + (f", pinned to CPU {cpu}" if cpu is not None else "") + ". The small program "
             "declares a signal with an int result and one int argument, connects one "
             "member-function slot and emits once.", "",
             "| translation unit | ms | over the empty unit |", "|---|---|---|"]
    for label, mean in means:
        lines.append(f"| {label} | {mean:.1f} | {mean / empty:.2f}x |")
    ours = dict(means)
    include = ours["`#include \"event/event.h\"` alone"]
    program = ours["event (this library): the small program"]
    lines += ["", "| target | measured | met |", "|---|---|---|",
              f"| the include alone at most 2.0x the empty unit | {include / empty:.2f}x | "
              f"{'yes' if include <= 2.0 * empty else 'no'} |"]
    sigc = ours.get("libsigc++ 3: the small program")
    if sigc is not None:
        lines.append(f"| the small program at most 0.5x libsigc++ 3's | {program / sigc:.2f}x | "
                     f"{'yes' if program <= 0.5 * sigc else 'no'} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", help="where the Markdown table goes; - for standard output")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=None, help="pin every compilation to this CPU")
    parser.add_argument("--compiler", default="g++")
    args = parser.parse_args()
    table = Table(args.compiler, args.runs, args.cpu)
    if args.page == "-":
        print(table, end="")
    else:
        with open(args.page, "w", encoding="utf-8") as page:
            page.write(table)


if __name__ == "__main__":
    main()
