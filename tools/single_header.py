#!/usr/bin/env python3
"""Writes single_include/event.h, the whole library in one header, from the headers in event/.

Every header of event/ goes in, each after the headers it includes, with its own include guard and
its own #include "..." lines taken out. The standard headers that a header includes outside any
#if are gathered once at the top; one included only under a condition stays where it is, unless
the top has it. event/version.h, which the builds generate from cmake/version.h.in, is written in
with the version of project() in the top CMakeLists.txt. The headers are found when the script
runs, so a new one needs no change here.

    python3 tools/single_header.py          # write single_include/event.h
    python3 tools/single_header.py --check  # exit 1 when the committed file is not what it writes
"""
import argparse
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE_DIR = ROOT / "event"
OUTPUT = ROOT / "single_include" / "event.h"
SCRIPT = "tools/single_header.py"
GUARD = "EVENT_SINGLE_HEADER_H"

LOCAL_INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"\s*#\s*include\s+<([^>]+)>")
OPENS_BLOCK = re.compile(r"\s*#\s*if")
CLOSES_BLOCK = re.compile(r"\s*#\s*endif")
GUARD_OPEN = re.compile(r"#ifndef (\w+)$")
PROJECT_VERSION = re.compile(r"project\(\s*event\s+VERSION\s+(\d+)\.(\d+)\.(\d+)")


class GeneratorError(Exception):
    """A header or a build file is not in the shape this script reads."""


class Header:
    """One header of the library: its body without guard and local includes, and what it needs."""

    def __init__(self, name, text):
        self.name = name
        self.local = set()
        self.system = set()
        self.lines = []
        self._Read(text.splitlines())

    def _Read(self, lines):
        # The guard is the first preprocessor line and its #endif the last line; the comment above
        # it says what the header is for and stays.
        first = next((i for i, line in enumerate(lines) if line.startswith("#")), None)
        guard = GUARD_OPEN.match(lines[first]) if first is not None else None
        while lines and not lines[-1].strip():
            lines.pop()
        if (guard is None or lines[first + 1] != "#define " + guard.group(1)
                or not CLOSES_BLOCK.match(lines[-1])):
            raise GeneratorError(f"event/{self.name} has no include guard around all of it")
        self.lines = lines[:first]
        depth = 0
        for line in lines[first + 2:-1]:
            local = LOCAL_INCLUDE.match(line)
            system = SYSTEM_INCLUDE.match(line)
            if local:
                # A header included only under a condition comes earlier unconditionally: every
                # header compiles on its own, so taking it in does no harm.
                self.local.add(local.group(1))
                continue
            if system and depth == 0:
                self.system.add(system.group(1))
                continue
            if OPENS_BLOCK.match(line):
                depth += 1
            elif CLOSES_BLOCK.match(line):
                depth -= 1
            self.lines.append(line)
        if depth != 0:
            raise GeneratorError(f"event/{self.name} leaves an #if open")


def IncludedHeader(line):
    """The standard header that line includes, or None."""
    included = SYSTEM_INCLUDE.match(line)
    return included.group(1) if included else None


def ProjectVersion():
    found = PROJECT_VERSION.search((ROOT / "CMakeLists.txt").read_text(encoding="utf-8"))
    if not found:
        raise GeneratorError("CMakeLists.txt has no project(event VERSION x.y.z)")
    return found.groups()


def VersionHeader(version):
    text = (ROOT / "cmake" / "version.h.in").read_text(encoding="utf-8")
    for part, value in zip(("MAJOR", "MINOR", "PATCH"), version):
        text = text.replace(f"@event_VERSION_{part}@", value)
    if re.search(r"@\w+@", text):
        raise GeneratorError("cmake/version.h.in names a variable this script does not know")
    return text


def ReadHeaders(version):
    headers = {path.name: Header(path.name, path.read_text(encoding="utf-8"))
               for path in sorted(SOURCE_DIR.glob("*.h"))}
    headers["version.h"] = Header("version.h", VersionHeader(version))
    return headers


def DependencyOrder(headers):
    """Each header after those it includes; ties in name order, so the output never moves."""
    order, state = [], {}

    def Visit(name, includer):
        if name not in headers:
            raise GeneratorError(f"event/{includer} includes \"{name}\", which event/ lacks")
        if state.get(name) == "done":
            return
        if state.get(name) == "open":
            raise GeneratorError(f"event/{name} includes itself through event/{includer}")
        state[name] = "open"
        for dependency in sorted(headers[name].local):
            Visit(dependency, name)
        state[name] = "done"
        order.append(headers[name])

    for name in sorted(headers):
        Visit(name, name)
    return order


def Banner(version):
    notice = (ROOT / "LICENSE").read_text(encoding="utf-8").strip().splitlines()
    return [
        f"// The event library {'.'.join(version)} in one header: signals, slots and the queue.",
        f"// Generated by {SCRIPT} from the headers in event/; do not edit it by hand, change",
        f"// event/ and run `python3 {SCRIPT}` instead.",
        "//",
        *[("// " + line).rstrip() for line in notice],
    ]


def SingleHeader():
    version = ProjectVersion()
    order = DependencyOrder(ReadHeaders(version))
    system = sorted(set().union(*(header.system for header in order)))
    out = Banner(version) + ["#ifndef " + GUARD, "#define " + GUARD, ""]
    out += [f"#include <{name}>" for name in system]
    for header in order:
        origin = ", from cmake/version.h.in" if header.name == "version.h" else ""
        out += ["", f"// ---- event/{header.name}{origin}"]
        # A standard header that one header includes under a condition and another without one is
        # at the top already.
        out += [line for line in header.lines if IncludedHeader(line) not in system]
    out += ["", "#endif", ""]
    # Taking lines out can leave blank lines side by side; one is enough.
    return re.sub(r"\n{3,}", "\n\n", "\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed file instead of writing it")
    arguments = parser.parse_args()
    try:
        text = SingleHeader()
    except GeneratorError as error:
        print(f"{SCRIPT}: {error}", file=sys.stderr)
        return 2
    if arguments.check:
        current = OUTPUT.read_text(encoding="utf-8") if OUTPUT.exists() else ""
        if current != text:
            print(f"single_include/event.h is not up to date with event/: run python3 {SCRIPT}",
                  file=sys.stderr)
            return 1
        return 0
    OUTPUT.parent.mkdir(exist_ok=True)
    OUTPUT.write_text(text, encoding="utf-8", newline="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
