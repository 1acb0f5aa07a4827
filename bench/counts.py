#!/usr/bin/env python3
"""Counts that do not move between runs or machines: instructions, allocations, bytes.

Builds small programs with g++ -O2 -DNDEBUG and runs them under `valgrind --tool=callgrind`:

- instructions of an emission: the program runs the emission 1000 and 2000 times, and the
  difference of the two totals divided by 1000 is one emission (at 64 slots, divided by 64 again,
  one slot's part); a plain loop of virtual calls and libsigc++ 3 are the anchors;
- allocations of one emission of a 40-character `std::string` by value to 8 slots whose handlers
  take `const std::string&`, counted by a replaced `operator new` the same way;
- `sizeof` of the signals and a slot;
- instructions of constructing and destroying an empty `cSignal<int, int>`;
- the compiler's own instructions (callgrind on `g++ -O2 -c`, children traced) for an empty unit,
  the include alone and the small program of bench/compile_time.py against libsigc++'s.

A peer whose headers are not installed is left out. Writes a Markdown table, and with --json the
figures, for bench/report.py.

Usage: counts.py TABLE.md [--json COUNTS.json] [--compiler CXX] [--jobs N] [--no-compile]
"""

import argparse
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import tempfile

import compile_time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

SLOTS = 64

# What every emission program shares: the handler's work, the summing combiner, and a main that
# runs Setup() once and Emit() as often as its argument says, so that only Emit differs between
# two runs.
PRELUDE = r"""#include <cstdlib>
struct cWork {
  int Add(int value) { return Total += value; }
  int Total = 0;
};
inline bool Sum(int* running, int result) {
  *running += result;
  return true;
}
volatile int gValue = 1;
volatile int gSink = 0;
void Setup(int slots);
int Emit(int value);
int main(int argc, char** argv) {
  const int emissions = std::atoi(argv[1]);
  Setup(std::atoi(argv[2]));
  for (int i = 0; i < emissions; ++i) {
    gSink = Emit(gValue);
  }
  return 0;
}
"""

EVENT_SLOTS = r"""#include <deque>
#include "event/event.h"
cWork gWork;
event::cSignal<int, int> gSignal("Signal");
std::deque<event::cSlot<int, int>> gSlots;
void Setup(int slots) {
  for (int i = 0; i < slots; ++i) {
    gSlots.emplace_back({{binding}}, "Slot");
    gSignal.Connect(&gSlots.back(), true);
  }
  {{combiner}};
}
int Emit(int value) { return gSignal.Invoke(value); }
"""

EVENT_CALLABLE = r"""#include <deque>
#include "event/event.h"
cWork gWork;
struct cAdd {
  int operator()(int value) const { return mp_Work->Add(value); }
  cWork* mp_Work;
};
event::cSignal<int, int> gSignal("Signal");
std::deque<event::cCallableSlot<cAdd, int, int>> gSlots;
void Setup(int slots) {
  for (int i = 0; i < slots; ++i) {
    gSlots.emplace_back(cAdd{&gWork}, "Slot");
    gSignal.Connect(&gSlots.back(), true);
  }
  gSignal.SetCombiner(&Sum, 0);
}
int Emit(int value) { return gSignal.Invoke(value); }
"""

VIRTUAL_HANDLER = r"""struct iHandler {
  virtual int Call(int value) = 0;
};
iHandler** NewHandlers(int count);
"""

VIRTUAL_LOOP = VIRTUAL_HANDLER + r"""iHandler** gHandlers;
int gCount;
void Setup(int slots) {
  gHandlers = NewHandlers(slots);
  gCount = slots;
}
int Emit(int value) {
  int sum = 0;
  for (int i = 0; i < gCount; ++i) {
    sum += gHandlers[i]->Call(value);
  }
  return sum;
}
"""

# The handlers of the plain loop, compiled in a unit of their own so that every call stays a real
# virtual call.
VIRTUAL_UNIT = VIRTUAL_HANDLER + r"""struct cWork {
  int Add(int value) { return Total += value; }
  int Total = 0;
};
struct cHandler final : iHandler {
  int Call(int value) override { return mi_Work.Add(value); }
  cWork mi_Work;
};
iHandler** NewHandlers(int count) {
  iHandler** handlers = new iHandler*[count];
  for (int i = 0; i < count; ++i) {
    handlers[i] = new cHandler;
  }
  return handlers;
}
"""

SIGC_LOOP = r"""#include <deque>
#include <sigc++/sigc++.h>
struct cTrackedWork : sigc::trackable, cWork {};
std::deque<cTrackedWork> gWorks;
sigc::signal<int(int)> gSignal;
void Setup(int slots) {
  for (int i = 0; i < slots; ++i) {
    gWorks.emplace_back();
    gSignal.connect(sigc::mem_fun(gWorks.back(), &cTrackedWork::Add));
  }
}
int Emit(int value) { return gSignal(value); }
"""

# Construction: Emit builds and destroys one empty signal where the compiler cannot fold it away.
EVENT_CONSTRUCT = r"""#include <new>
#include "event/event.h"
void Setup(int) {}
int Emit(int) {
  alignas(event::cSignal<int, int>) unsigned char storage[sizeof(event::cSignal<int, int>)];
  asm volatile("" : : "r"(storage) : "memory");
  auto* signal = new (storage) event::cSignal<int, int>("Signal");
  asm volatile("" : : "r"(signal) : "memory");
  signal->~cSignal();
  asm volatile("" : : "r"(storage) : "memory");
  return 0;
}
"""

SIGC_CONSTRUCT = r"""#include <new>
#include <sigc++/sigc++.h>
void Setup(int) {}
int Emit(int) {
  alignas(sigc::signal<int(int)>) unsigned char storage[sizeof(sigc::signal<int(int)>)];
  asm volatile("" : : "r"(storage) : "memory");
  auto* signal = new (storage) sigc::signal<int(int)>;
  asm volatile("" : : "r"(signal) : "memory");
  signal->~signal();
  asm volatile("" : : "r"(storage) : "memory");
  return 0;
}
"""

# Allocations: operator new counts, and the program prints the count after its emissions.
COUNTING_NEW = r"""#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
static unsigned long gAllocations = 0;
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size != 0 ? size : 1)) {
    return block;
  }
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  ++gAllocations;
  if (void* block = std::aligned_alloc(static_cast<std::size_t>(align),
                                       (size + static_cast<std::size_t>(align) - 1) &
                                           ~(static_cast<std::size_t>(align) - 1))) {
    return block;
  }
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
struct cReader {
  void Take(const std::string& text) { Length += text.size(); }
  std::size_t Length = 0;
};
void Setup();
void Emit(const std::string& text);
int main(int argc, char** argv) {
  const int emissions = std::atoi(argv[1]);
  const std::string text(40, 'x');
  Setup();
  const unsigned long before = gAllocations;
  for (int i = 0; i < emissions; ++i) {
    Emit(text);
  }
  std::printf("%lu\n", gAllocations - before);
  return 0;
}
"""

EVENT_STRING = COUNTING_NEW + r"""#include <deque>
#include "event/event.h"
{{slot_class}}
cReader gReader;
event::cSignal<void, std::string> gSignal("Signal");
std::deque<{{slot}}> gSlots;
void Setup() {
  for (int i = 0; i < 8; ++i) {
    gSlots.emplace_back(&gReader, &cReader::Take, "Slot");
    gSignal.Connect(&gSlots.back(), true);
  }
}
void Emit(const std::string& text) { gSignal.Invoke(text); }
"""

# A sealed slot: final, bound to a member of its own class.
FINAL_SLOT = r"""class cFinalSlot final : public event::cSlot<void, std::string> {
 public:
  cFinalSlot(cReader*, void (cReader::*)(const std::string&), const char* name)
      : cSlot(this, &cFinalSlot::Take, name) {}
  void Take(const std::string& text) { Length += text.size(); }
  std::size_t Length = 0;
};"""

SIGC_STRING = COUNTING_NEW + r"""#include <sigc++/sigc++.h>
struct cTrackedReader : sigc::trackable, cReader {};
cTrackedReader gReader;
sigc::signal<void(std::string)> gSignal;
void Setup() {
  for (int i = 0; i < 8; ++i) {
    gSignal.connect(sigc::mem_fun(gReader, &cTrackedReader::Take));
  }
}
void Emit(const std::string& text) { gSignal(text); }
"""

SIZES = r"""#include <cstdio>
#include "event/event.h"
struct cWork {
  int Add(int value) { return value; }
};
int main() {
  std::printf("%zu %zu %zu\n", sizeof(event::cSignal<int, int>), sizeof(event::cSignal<void, int>),
              sizeof(event::cSlot<int, int>));
  return 0;
}
"""

SIGC_SIZES = r"""#include <cstdio>
#include <sigc++/sigc++.h>
int main() {
  std::printf("%zu\n", sizeof(sigc::signal<int(int)>));
  return 0;
}
"""

def Fill(template, **values):
    """@p template with each {{name}} replaced by its value."""
    for name, value in values.items():
        template = template.replace("{{" + name + "}}", value)
    return template


RUNTIME = "&gWork, &cWork::Add"
METHOD = "&gWork, event::Method<&cWork::Add>"

# (case, program, needs libsigc++)
EMISSIONS = [
    ("plain loop of virtual calls", PRELUDE + VIRTUAL_LOOP, False),
    ("libsigc++ 3", PRELUDE + SIGC_LOOP, True),
    ("runtime member slots, summing free-function combiner",
     PRELUDE + Fill(EVENT_SLOTS, binding=RUNTIME, combiner="gSignal.SetCombiner(&Sum, 0)"),
     False),
    ("runtime member slots, default combiner",
     PRELUDE + Fill(EVENT_SLOTS, binding=RUNTIME, combiner="(void)0"), False),
    ("`Method` slots, `Function` combiner",
     PRELUDE + Fill(EVENT_SLOTS, binding=METHOD,
                     combiner="gSignal.SetCombiner(event::Function<&Sum>, 0)"),
     False),
    ("callable slots, summing combiner", PRELUDE + EVENT_CALLABLE, False),
]

CONSTRUCTIONS = [
    ("empty `cSignal<int, int>`", PRELUDE + EVENT_CONSTRUCT, False),
    ("empty `sigc::signal<int(int)>`", PRELUDE + SIGC_CONSTRUCT, True),
]

STRINGS = [
    ("slots of a class that is not `final`",
     Fill(EVENT_STRING, slot_class="", slot="event::cSlot<void, std::string>"), False),
    ("`final` slots bound to a member of their own class", Fill(EVENT_STRING, slot_class=FINAL_SLOT, slot="cFinalSlot"), False),
    ("libsigc++ 3", SIGC_STRING, True),
]


class cBuilder:
    """Builds and runs the programs in one scratch directory."""

    def __init__(self, directory, compiler, sigc_flags):
        self.mi_Directory = directory
        self.mi_Compiler = compiler
        self.mi_SigcFlags = sigc_flags
        self.mi_SigcLibraries = subprocess.run(
            ["pkg-config", "--libs", "sigc++-3.0"], capture_output=True, text=True,
            check=False).stdout.split() if sigc_flags else []
        self.mi_Serial = 0

    def Build(self, source, sigc, units=()):
        """Compiles @p source (and the further @p units) into a program; returns its path."""
        self.mi_Serial += 1
        paths = []
        for index, text in enumerate((source,) + tuple(units)):
            path = os.path.join(self.mi_Directory, f"p{self.mi_Serial}_{index}.cpp")
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
            paths.append(path)
        program = os.path.join(self.mi_Directory, f"p{self.mi_Serial}")
        flags = ["-std=c++17", "-O2", "-DNDEBUG", "-I", ROOT]
        if sigc:
            flags += self.mi_SigcFlags
        libraries = self.mi_SigcLibraries if sigc else []
        subprocess.run([self.mi_Compiler] + flags + paths + ["-o", program] + libraries,
                       check=True)
        return program


def Instructions(command, directory, children=False):
    """The instructions callgrind counts for @p command (and, with @p children, its children)."""
    with tempfile.TemporaryDirectory(dir=directory) as out:
        subprocess.run(["valgrind", "--tool=callgrind", f"--trace-children={'yes' if children else 'no'}",
                        f"--callgrind-out-file={out}/callgrind.%p"] + command, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        total = 0
        for path in glob.glob(f"{out}/callgrind.*"):
            with open(path, encoding="utf-8") as file:
                match = re.search(r"^(?:summary|totals): (\d+)", file.read(), re.MULTILINE)
            total += int(match.group(1)) if match else 0
        return total


def PerEmission(program, directory, slots):
    """Instructions of one emission: the difference between 2000 and 1000 of them, per 1000."""
    low = Instructions([program, "1000", str(slots)], directory)
    high = Instructions([program, "2000", str(slots)], directory)
    return (high - low) / 1000.0


def Allocations(program):
    """Allocations of one emission, from the program's own count of 2000 and of 1000."""
    low = int(subprocess.run([program, "1000"], capture_output=True, text=True, check=True).stdout)
    high = int(subprocess.run([program, "2000"], capture_output=True, text=True,
                              check=True).stdout)
    return (high - low) / 1000.0


def CompilerInstructions(compiler, directory, source, flags):
    """The compiler's own instructions for `-O2 -c` of @p source, every child process counted."""
    path = os.path.join(directory, f"unit_{abs(hash((source, tuple(flags))))}.cpp")
    with open(path, "w", encoding="utf-8") as file:
        file.write(source)
    return Instructions([compiler, "-std=c++17", "-O2", "-c", "-I", ROOT] + flags +
                        [path, "-o", os.devnull], directory, children=True)


def Measure(compiler, jobs, compiles):
    sigc_flags = compile_time.PkgConfigFlags("sigc++-3.0")
    have_sigc = sigc_flags is not None
    results = {"compiler": subprocess.run([compiler, "--version"], capture_output=True, text=True,
                                          check=True).stdout.splitlines()[0]}
    with tempfile.TemporaryDirectory() as directory, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        builder = cBuilder(directory, compiler, sigc_flags or [])

        def Usable(table):
            return [(case, source) for case, source, sigc in table if have_sigc or not sigc]

        def Program(source):
            sigc = "sigc++" in source
            units = (VIRTUAL_UNIT,) if "NewHandlers(slots)" in source else ()
            return builder.Build(source, sigc, units)

        emissions = [(case, Program(source)) for case, source in Usable(EMISSIONS)]
        constructions = [(case, Program(source)) for case, source in Usable(CONSTRUCTIONS)]
        strings = [(case, builder.Build(source, "sigc++" in source))
                   for case, source in Usable(STRINGS)]
        sizes = builder.Build(SIZES, False)
        sigc_sizes = builder.Build(SIGC_SIZES, True) if have_sigc else None

        units = [("the empty unit", "", [])] if compiles else []
        for ndebug, flags in (("without `-DNDEBUG`", []), ("with `-DNDEBUG`", ["-DNDEBUG"])) if compiles else ():
            units.append((f"the include alone, {ndebug}", compile_time.INCLUDE_ONLY, flags))
            units.append((f"the small program, {ndebug}", compile_time.EVENT_PROGRAM, flags))
            if have_sigc:
                units.append((f"libsigc++ 3's small program, {ndebug}",
                              compile_time.SIGC_PROGRAM, flags + sigc_flags))

        slot_futures = [(case, pool.submit(PerEmission, program, directory, SLOTS),
                         pool.submit(PerEmission, program, directory, 1))
                        for case, program in emissions]
        construct_futures = [(case, pool.submit(PerEmission, program, directory, 0))
                             for case, program in constructions]
        compile_futures = [(case, pool.submit(CompilerInstructions, compiler, directory, source,
                                              flags)) for case, source, flags in units]

        results["emissions"] = [{"case": case, "per_slot": per_slot.result() / SLOTS,
                                 "one_slot": one.result()} for case, per_slot, one in slot_futures]
        results["constructions"] = [{"case": case, "instructions": future.result()}
                                    for case, future in construct_futures]
        results["allocations"] = [{"case": case, "per_emission": Allocations(program)}
                                  for case, program in strings]
        signal, void_signal, slot = subprocess.run([sizes], capture_output=True, text=True,
                                                   check=True).stdout.split()
        results["sizes"] = [{"case": "`cSignal<int, int>`", "bytes": int(signal)},
                            {"case": "`cSignal<void, int>`", "bytes": int(void_signal)},
                            {"case": "`cSlot<int, int>`", "bytes": int(slot)}]
        if sigc_sizes is not None:
            results["sizes"].append(
                {"case": "`sigc::signal<int(int)>` (its slots live on the heap)",
                 "bytes": int(subprocess.run([sigc_sizes], capture_output=True, text=True,
                                             check=True).stdout)})
        results["compiles"] = [{"case": case, "instructions": future.result()}
                               for case, future in compile_futures]
    return results


def Table(results):
    """The counts as Markdown tables."""
    lines = [f"Counted with {results['compiler']}, `-O2 -DNDEBUG`, one `int` argument, slot "
             "classes not `final` unless said.", "",
             "| instructions per emission | per slot, 64 slots | one emission, 1 slot |",
             "|---|---|---|"]
    lines += [f"| {row['case']} | {row['per_slot']:.1f} | {row['one_slot']:.0f} |"
              for row in results["emissions"]]
    lines += ["", "| construct and destroy | instructions |", "|---|---|"]
    lines += [f"| {row['case']} | {row['instructions']:.0f} |" for row in results["constructions"]]
    lines += ["", "| a 40-character `std::string` by value to 8 slots taking `const std::string&` "
              "| allocations per emission |", "|---|---|"]
    lines += [f"| {row['case']} | {row['per_emission']:.0f} |" for row in results["allocations"]]
    lines += ["", "| object | bytes |", "|---|---|"]
    lines += [f"| {row['case']} | {row['bytes']} |" for row in results["sizes"]]
    lines += ["", "| `g++ -O2 -c` | compiler instructions (M) |", "|---|---|"]
    lines += [f"| {row['case']} | {row['instructions'] / 1e6:,.0f} |"
              for row in results["compiles"]]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table", help="the Markdown table to write")
    parser.add_argument("--json", default=None, help="also write the figures here")
    parser.add_argument("--compiler", default=os.environ.get("CXX", "g++"))
    parser.add_argument("--jobs", type=int, default=4, help="callgrind runs at once (default 4)")
    parser.add_argument("--no-compile", action="store_true",
                        help="leave out the compiler's instructions, the slowest counts")
    args = parser.parse_args()
    results = Measure(args.compiler, args.jobs, not args.no_compile)
    with open(args.table, "w", encoding="utf-8") as file:
        file.write(Table(results))
    if args.json is not None:
        with open(args.json, "w", encoding="utf-8") as file:
            json.dump(results, file, indent=2)


if __name__ == "__main__":
    main()
