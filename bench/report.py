#!/usr/bin/env python3
"""Turns one run of event_bench (Google Benchmark JSON) into a Markdown page and a plot.

Every figure is the median of the run's repetitions, and every ratio compares two figures of
the same run, since absolute times on a shared machine mean little.

Usage: report.py RESULTS.json PAGE.md PLOT.png [--command TEXT] [--run TEXT] [--cpu-model TEXT]
                 [--compile TABLE.md] [--compile-json TIMES.json] [--queue QUEUE.json]
                 [--counts TABLE.md]
"""

import argparse
import json
import os
import statistics
from collections import defaultdict

import matplotlib
import matplotlib.ticker

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

LIBRARIES = [
    ("event", "event (this library)"),
    ("sigc", "libsigc++ 3"),
    ("qt", "Qt 5, direct connection"),
    ("boost", "Boost.Signals2"),
    ("function", "std::vector<std::function>"),
    ("raw", "raw floor (virtual calls)"),
    ("delegate", "plain loop of delegates (object + function pointer)"),
]
NAMES = dict(LIBRARIES)
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# (label, case, N, peer, minimum of peer/ours) and, for the raw floor, a maximum of ours/raw.
FASTER = [
    ("emit, 1 slot, runtime path", "Emit", 1, [("sigc", 4.0), ("qt", 3.0), ("boost", 6.0)]),
    ("emit, 64 slots, `Method` slots, `Function` summing combiner", "EmitMethodSum", 64,
     [("sigc", 1.25)], "EmitSum"),
    ("emit, 512 slots, `Method` slots, `Function` summing combiner", "EmitMethodSum", 512,
     [("sigc", 1.25)], "EmitSum"),
    ("`std::string` by value to 8 `Method` slots taking `const std::string&`", "EmitString",
     None, [("sigc", 1.25), ("boost", 3.0)]),
    ("connect + destroy churn (16 connected)", "Churn", None,
     [("sigc", 7.0), ("qt", 7.0), ("boost", 7.0)]),
]
# (label, our row, the row it is held against, maximum of ours over it); a row is (case, library,
# N). Rows against a plain loop name it from LIBRARIES, the others from AGAINST.
FLOOR = [
    ("emit, 64 slots, runtime member slots, summing combiner", ("EmitSum", "event", 64),
     ("EmitSum", "raw", 64), 1.5),
    ("emit, 64 slots, `Method` slots, `Function` summing combiner",
     ("EmitMethodSum", "event", 64), ("EmitSum", "raw", 64), 1.25),
    ("emit, 512 slots, `Method` slots, `Function` summing combiner",
     ("EmitMethodSum", "event", 512), ("EmitSum", "raw", 512), 1.3),
    ("emit, 64 slots, default combiner", ("Emit", "event", 64), ("Emit", "raw", 64), 1.3),
    ("emit, 1 slot", ("Emit", "event", 1), ("Emit", "delegate", 1), 2.5),
    ("emit, 64 slots made one by one with new", ("EmitApart", "event", 64), ("Emit", "event", 64),
     1.2),
    ("construct + destroy an empty signal", ("Construct", "event_signal", None),
     ("Construct", "raw", None), 10.0),
    ("construct + destroy a slot", ("Construct", "event_slot", None), ("Construct", "raw", None),
     10.0),
    ("connect + destroy churn (16 connected)", ("Churn", "event", None), ("Churn", "raw", None),
     2.5),
]
AGAINST = {
    ("Emit", "event", 64): "the same slots side by side in one array",
    ("Construct", "raw", None): "the raw floor's handler object, on the stack",
}
# The objects of the construction rows, each constructed and destroyed alone.
CONSTRUCTED = [
    ("event_signal", "event (this library): an empty `cSignal<int, int>`"),
    ("event_slot", "event (this library): a slot bound to a member of its own class"),
    ("sigc_signal", "libsigc++ 3: an empty `sigc::signal<int(int)>`"),
    ("sigc_slot", "libsigc++ 3: a `sigc::trackable` receiver and a `sigc::slot` bound to it"),
    ("boost_signal", "Boost.Signals2: an empty `signal<int(int)>`"),
    ("boost_slot", "Boost.Signals2: a `slot_type` bound to a member"),
    ("raw", "raw floor: the handler object, in storage on the stack"),
    ("delegate", "a delegate: an object pointer and a function pointer"),
]
# This library's forms of slot, each against the runtime member-function row.
FORMS = [
    ("member function of its own final class, runtime (the \"event\" row)", "Emit"),
    ("member function of another object: a virtual call per slot", "EmitForeign"),
    ("`Method`, named at compile time", "EmitMethod"),
    ("`Method` slots and a `Function` summing combiner", "EmitMethodSum"),
    ("lambda in a `cCallableSlot`", "EmitCallable"),
    ("member function in a `cSignal<void, int>`", "EmitVoid"),
]


def Load(path):
    with open(path, encoding="utf-8") as file:
        data = json.load(file)
    runs = defaultdict(list)
    medians = {}
    for bench in data["benchmarks"]:
        name = bench.get("run_name", bench["name"])
        nanoseconds = bench["real_time"] * UNIT_NS[bench.get("time_unit", "ns")]
        if bench.get("run_type") == "aggregate":
            if bench.get("aggregate_name") == "median":
                medians[name] = nanoseconds
        else:
            runs[name].append(nanoseconds)
    for name, times in runs.items():
        medians.setdefault(name, statistics.median(times))
    results = {}
    for name, nanoseconds in medians.items():
        parts = name.split("/")
        size = int(parts[2]) if len(parts) > 2 else None
        results[(parts[0], parts[1], size)] = nanoseconds
    return data.get("context", {}), results


def Figure(value):
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def Libraries(results, case):
    present = {library for (kind, library, _) in results if kind == case}
    return [library for library, _ in LIBRARIES if library in present]


def Sizes(results, case):
    return sorted({size for (kind, _, size) in results if kind == case and size is not None})


def SweepTable(results, case, per, unit):
    """ns per slot (or per connection) for each N, with peer/ours below each figure."""
    sizes = Sizes(results, case)
    lines = ["| library | " + " | ".join(f"N = {size}" for size in sizes) + " |",
             "|---|" + "---|" * len(sizes)]
    for library in Libraries(results, case):
        cells = []
        for size in sizes:
            time = results.get((case, library, size))
            ours = results.get((case, "event", size))
            if time is None:
                cells.append("-")
                continue
            cell = Figure(time / (size if per else 1))
            if library != "event" and ours:
                cell += f" ({time / ours:.2f}x)"
            cells.append(cell)
        lines.append(f"| {NAMES[library]} | " + " | ".join(cells) + " |")
    return [f"ns per {unit}; in brackets: that library's time over ours (above 1: ours is faster)."
            "", ""] + lines


def SingleTable(results, case, unit):
    lines = [f"| library | ns per {unit} | time over ours |", "|---|---|---|"]
    ours = results.get((case, "event", None))
    for library in Libraries(results, case):
        time = results[(case, library, None)]
        ratio = f"{time / ours:.2f}x" if ours and library != "event" else "-"
        lines.append(f"| {NAMES[library]} | {Figure(time)} | {ratio} |")
    return lines


def ScalingGrowth(results):
    lines = ["| library | ns per connection at N = 10000 over N = 10 |", "|---|---|"]
    for library in Libraries(results, "Scaling"):
        small = results.get(("Scaling", library, 10))
        large = results.get(("Scaling", library, 10000))
        if small and large:
            lines.append(f"| {NAMES[library]} | {(large / 10000) / (small / 10):.2f}x |")
    return lines


def TimeoutTable(results):
    sizes = Sizes(results, "Timeout")
    variants = [("off", "timeout off"),
                ("stepping", "timeout on, a clock that only counts"),
                ("wall", "timeout on, the wall clock")]
    lines = ["| gate | " + " | ".join(f"N = {size}, ns per emission" for size in sizes) + " |",
             "|---|" + "---|" * len(sizes)]
    for key, label in variants:
        cells = [Figure(results[("Timeout", key, size)]) if ("Timeout", key, size) in results
                 else "-" for size in sizes]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    clock = results.get(("Timeout", "clock-read", None))
    if clock is not None:
        lines += ["", f"One read of the wall clock alone: {Figure(clock)} ns."]
    return lines


def Targets(results, queue, compile_times):
    lines = ["| case | against | target | measured | met |", "|---|---|---|---|---|"]
    verdicts = []
    for label, case, size, peers, *peer_case in FASTER:
        ours = results.get((case, "event", size))
        for peer, minimum in peers:
            time = results.get((peer_case[0] if peer_case else case, peer, size))
            if ours is None or time is None:
                continue
            ratio = time / ours
            met = ratio >= minimum
            verdicts.append(met)
            lines.append(f"| {label} | {NAMES[peer]} | {minimum:.2f}x faster | "
                         f"{ratio:.2f}x faster | {'yes' if met else 'no'} |")
    for label, row, against, maximum in FLOOR:
        ours = results.get(row)
        theirs = results.get(against)
        if ours is None or theirs is None:
            continue
        ratio = ours / theirs
        met = ratio <= maximum
        verdicts.append(met)
        lines.append(f"| {label} | {AGAINST.get(against) or NAMES[against[1]]} | at most "
                     f"{maximum:.2f}x its time | {ratio:.2f}x its time | "
                     f"{'yes' if met else 'no'} |")
    small = results.get(("Scaling", "event", 10))
    large = results.get(("Scaling", "event", 10000))
    if small and large:
        growth = (large / 10000) / (small / 10)
        verdicts.append(growth <= 1.5)
        lines.append("| connect scaling, creation-order destruction | itself at N = 10 | "
                     f"at most 1.5x per connection at N = 10000 | {growth:.2f}x | "
                     f"{'yes' if growth <= 1.5 else 'no'} |")
    for target in compile_times.get("targets", []):
        met = target["measured"] <= target["maximum"]
        verdicts.append(met)
        lines.append(f"| compile time: {target['case']} | {target['against']} | at most "
                     f"{target['maximum']:.2f}x its time | {target['measured']:.2f}x its time | "
                     f"{'yes' if met else 'no'} |")
    queue_lines, queue_verdicts = QueueTargets(queue)
    lines += queue_lines
    verdicts += queue_verdicts
    lines += ["", f"{sum(verdicts)} of {len(verdicts)} targets met."]
    return lines


def ApartTable(results):
    """ns per slot call of slots made one by one with new against the same slots in one array."""
    sizes = Sizes(results, "EmitApart")
    lines = ["| slots | " + " | ".join(f"N = {size}" for size in sizes) + " |",
             "|---|" + "---|" * len(sizes)]
    for label, together, apart in [("member function, runtime", "Emit", "EmitApart"),
                                   ("`Method`", "EmitMethod", "EmitMethodApart")]:
        for how, case in [("side by side", together), ("made one by one with new", apart)]:
            cells = []
            for size in sizes:
                time = results.get((case, "event", size))
                base = results.get((together, "event", size))
                cell = "-" if time is None else Figure(time / size)
                if time is not None and case == apart and base:
                    cell += f" ({time / base:.2f}x)"
                cells.append(cell)
            lines.append(f"| {label}, {how} | " + " | ".join(cells) + " |")
    return ["ns per slot call; in brackets: the time over the same slots side by side.",
            ""] + lines


def ConstructTable(results):
    raw = results.get(("Construct", "raw", None))
    lines = ["| object | ns per construction + destruction | over the raw floor's handler |",
             "|---|---|---|"]
    for key, label in CONSTRUCTED:
        time = results.get(("Construct", key, None))
        if time is None:
            continue
        ratio = f"{time / raw:.2f}x" if raw and key != "raw" else "-"
        lines.append(f"| {label} | {Figure(time)} | {ratio} |")
    return lines


def Machine(context, cpu_model):
    """The run's CPU as lscpu names it, its count and clock, and the L1 data cache per CPU."""
    count = f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu', '?')} MHz"
    l1d = [cache for cache in context.get("caches", [])
           if cache.get("type") == "Data" and cache.get("level") == 1]
    if l1d:
        sharing = l1d[0].get("num_sharing", 1)
        count += f", L1d {l1d[0]['size'] // 1024} KiB per " + (
            "CPU" if sharing == 1 else f"{sharing} CPUs")
    return f"{cpu_model} ({count})" if cpu_model else f"a machine with {count}"


def FormsRow(results, case, against):
    time = results.get((case, "event", None))
    base = results.get((against, "event", None))
    if time is None or base is None:
        return ["(not measured)"]
    return [f"- `cSignal<int, const std::string&>`: {Figure(time)} ns per emission "
            f"({time / base:.2f}x the by-value family)."]


def FormsTable(results):
    sizes = Sizes(results, "Emit")
    lines = ["| form | " + " | ".join(f"N = {size}" for size in sizes) + " |",
             "|---|" + "---|" * len(sizes)]
    for label, case in FORMS:
        cells = []
        for size in sizes:
            time = results.get((case, "event", size))
            member = results.get(("Emit", "event", size))
            cell = "-" if time is None else Figure(time / size)
            if time is not None and case != "Emit" and member:
                cell += f" ({time / member:.2f}x)"
            cells.append(cell)
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return ["ns per slot call; in brackets: that form's time over the runtime member-function "
            "row (below 1: the form is faster).", ""] + lines


def Plot(results, path):
    cases = [(case, title) for case, title in
             [("Emit", "emission, each library's own result"),
              ("EmitSum", "emission, summing combiner")] if Sizes(results, case)]
    figure, axes = plt.subplots(1, len(cases), figsize=(6 * len(cases), 4.5), squeeze=False)
    for axis, (case, title) in zip(axes[0], cases):
        for library in Libraries(results, case):
            sizes = [size for size in Sizes(results, case) if (case, library, size) in results]
            axis.plot(sizes, [results[(case, library, size)] / size for size in sizes],
                      marker="o", label=NAMES[library])
        axis.set_xscale("log", base=2)
        axis.set_xticks(Sizes(results, case), [str(size) for size in Sizes(results, case)])
        axis.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
        axis.set_yscale("log")
        axis.set_xlabel("N, slots connected")
        axis.set_ylabel("ns per slot call (median)")
        axis.set_title(title)
        axis.grid(True, which="both", alpha=0.3)
    axes[0][0].legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def LoadQueue(path):
    """Medians of queue_bench by (group, mailbox, arguments...): nanoseconds per iteration and
    allocations per post. The bursts are ("Queue", mailbox, producers, capacity), the flood
    ("QueueFlood", mailbox, producers) and the throwing drain ("Queue", "drain_throwing",
    pending)."""
    if path is None:
        return {}
    with open(path, encoding="utf-8") as file:
        data = json.load(file)
    rows = {}
    for bench in data["benchmarks"]:
        if bench.get("run_type") == "aggregate" and bench.get("aggregate_name") != "median":
            continue
        parts = [part for part in bench.get("run_name", bench["name"]).split("/")
                 if ":" not in part and part != "real_time"]
        key = (parts[0], parts[1], *(int(part) for part in parts[2:]))
        rows[key] = (bench["real_time"] * UNIT_NS[bench.get("time_unit", "ns")],
                     bench.get("allocs_per_post", 0.0))
    return rows


QUEUE_BASELINE = "std_pop_one"
QUEUE_MAILBOXES = [
    ("event", "`cQueue`, room for every post of a round"),
    ("event_small", "`cQueue` of 256 cells, which overflows"),
    ("std_pop_one", "mutex + condition variable + deque of std::function, one call per lock"),
    ("std_swap_all", "the same, swapping the whole deque out per drain"),
]


def QueueTargets(queue):
    lines, verdicts = [], []
    for producers in (1, 4):
        ours = queue.get(("Queue", "event", producers, 0))
        base = queue.get(("Queue", QUEUE_BASELINE, producers, 0))
        if ours is None or base is None:
            continue
        ratio = base[0] / ours[0]
        verdicts += [ratio >= 1.5, ours[1] == 0]
        lines.append(f"| queue, {producers} producer{'s' if producers > 1 else ''} | the usual "
                     f"mutex + condition variable + deque | 1.50x its posts per second | "
                     f"{ratio:.2f}x | {'yes' if ratio >= 1.5 else 'no'} |")
        lines.append(f"| queue, {producers} producer{'s' if producers > 1 else ''}, while it has "
                     f"room | allocations per post | 0 | {ours[1]:.2f} | "
                     f"{'yes' if ours[1] == 0 else 'no'} |")
    for group, peer, producers, minimum, label in QUEUE_FLOOD_TARGETS:
        ours = queue.get((group, "event", producers))
        theirs = queue.get((group, peer, producers))
        if ours is None or theirs is None:
            continue
        ratio = theirs[0] / ours[0]
        verdicts.append(ratio >= minimum)
        case = "queue flood" if group == "QueueFlood" else "posted callables"
        lines.append(f"| {case}, {producers} producer{'s' if producers > 1 else ''} | {label} "
                     f"| {minimum:.2f}x its posts per second | {ratio:.2f}x | "
                     f"{'yes' if ratio >= minimum else 'no'} |")
    ours = queue.get(("QueueFlood", "event", 4))
    theirs = queue.get(("QueueFlood", "moodycamel", 4))
    if ours is not None and theirs is not None:
        ratio = ours[0] / theirs[0]
        verdicts.append(ratio <= 2.0)
        lines.append(f"| queue flood, 4 producers | moodycamel's `BlockingConcurrentQueue` | at most "
                     f"2.00x its time | {ratio:.2f}x its time | {'yes' if ratio <= 2.0 else 'no'} |")
    ours = queue.get(("BlockingCall", "event"))
    theirs = queue.get(("BlockingCall", "qt"))
    if ours is not None and theirs is not None:
        ratio = theirs[0] / ours[0]
        verdicts.append(ratio >= 2.0)
        lines.append(f"| blocking call, round trip | Qt 5's `BlockingQueuedConnection` | 2.00x faster "
                     f"| {ratio:.2f}x faster | {'yes' if ratio >= 2.0 else 'no'} |")
    return lines, verdicts


def QueueSection(queue):
    if not queue:
        return []
    lines = ["", "## Queue", "",
             "Posts and deliveries per second through one mailbox, from 1 and 4 producer threads "
             "into one draining thread, each post a 16-byte argument (`bench/queue_bench.cpp`, "
             "its own program, run on several CPUs). In brackets: the mailbox's throughput over "
             "the usual hand-written one.", "",
             "| mailbox | 1 producer, M posts/s | 4 producers, M posts/s | allocations per post "
             "(1 / 4) |", "|---|---|---|---|"]
    for mailbox, label in QUEUE_MAILBOXES:
        cells, allocations = [], []
        for producers in (1, 4):
            capacity = 256 if mailbox == "event_small" else 0
            row = queue.get(("Queue", mailbox, producers, capacity))
            base = queue.get(("Queue", QUEUE_BASELINE, producers, 0))
            if row is None:
                cells.append("-")
                allocations.append("-")
                continue
            cell = f"{producers * 4096 / row[0] * 1e3:.1f}"
            if mailbox != QUEUE_BASELINE and base:
                cell += f" ({base[0] / row[0]:.2f}x)"
            cells.append(cell)
            allocations.append(f"{row[1]:.2f}")
        lines.append(f"| {label} | {cells[0]} | {cells[1]} | {' / '.join(allocations)} |")
    return (lines + FloodSection(queue) + PostSection(queue) + BlockingSection(queue) +
            ThrowingSection(queue))


def PostSection(queue):
    """The flood of posted callables: wall time per post."""
    if not any(key[0] == "QueuePost" for key in queue):
        return []
    return ["", "The same flood of posted callables, each holding the sink and its 16-byte "
            "payload, where `cQueue::Post(callable)` meets Asio's post. Wall time per post.",
            ""] + PerPostTable(queue, "QueuePost", QUEUE_POST_MAILBOXES, None)


def BlockingSection(queue):
    """A blocking call's round trip, from the caller's thread to a sleeping thread and back."""
    if not any(key[0] == "BlockingCall" for key in queue):
        return []
    lines = ["", "A blocking call's round trip: a thread asks another thread, which sleeps in its "
             "loop between calls, for a result and waits for it. A blocking link watches for the "
             "answer for 50 microseconds before it sleeps, which saves one of the two wake-ups.",
             "", "| call | microseconds per round trip |", "|---|---|"]
    for mailbox, label in BLOCKING_CALLS:
        row = queue.get(("BlockingCall", mailbox))
        lines.append(f"| {label} | {'-' if row is None else f'{row[0] / 1e3:.1f}'} |")
    return lines


QUEUE_FLOOD_MAILBOXES = [
    ("event", "`cQueue` of 1024 cells"),
    ("std_pop_one", "mutex + condition variable + deque of std::function, one call per lock"),
    ("std_swap_all", "the same, swapping the whole deque out per drain"),
    ("qt", "Qt 5: `QMetaObject::invokeMethod` with `Qt::QueuedConnection` to a QObject in a "
           "QThread's event loop"),
    ("moodycamel", "moodycamel's `BlockingConcurrentQueue`, drained in bulk: lock-free, no order "
                   "across producers, no cancellation"),
]

# The floods' targets: (group, peer, producers, how many times its throughput cQueue reaches at
# least).
QUEUE_FLOOD_TARGETS = [
    ("QueueFlood", QUEUE_BASELINE, 4, 1.5, "the usual mutex + condition variable + deque"),
    ("QueueFlood", "qt", 1, 5.0, "Qt 5's queued call to a thread's event loop"),
    ("QueueFlood", "qt", 4, 5.0, "Qt 5's queued call to a thread's event loop"),
    ("QueuePost", "asio", 1, 1.0, "`boost::asio::post` to an `io_context` run by one thread"),
    ("QueuePost", "asio", 4, 1.0, "`boost::asio::post` to an `io_context` run by one thread"),
]

QUEUE_POST_MAILBOXES = [
    ("event", "`cQueue::Post(callable)`, 1024 cells"),
    ("asio", "`boost::asio::post` to an `io_context` run by one thread"),
]

BLOCKING_CALLS = [
    ("event", "a blocking link to a `cReceiver` (`Connect(receiver, event::kBlocking)`)"),
    ("qt", "Qt 5: `QMetaObject::invokeMethod` with `Qt::BlockingQueuedConnection` to a QObject "
           "in a QThread's event loop"),
    ("promise", "a `std::promise` posted as a std::function to a mutex + condition variable + "
                "deque, and its future's `get`"),
]


def FloodSection(queue):
    """The sustained flood: wall time per post, and the ratio to the usual mailbox's."""
    if not any(key[0] == "QueueFlood" for key in queue):
        return []
    return ["", "A sustained flood instead of bursts: a million posts of 16 bytes, shared by 1 or 4 "
            "producer threads that post as fast as they can while one thread drains. Wall time "
            "per post; in brackets, the mailbox's throughput over the usual hand-written one.",
            ""] + PerPostTable(queue, "QueueFlood", QUEUE_FLOOD_MAILBOXES, QUEUE_BASELINE)


def PerPostTable(queue, group, mailboxes, baseline):
    """Wall time per post of a flood's rows, 1 and 4 producers, with the ratio to @p baseline's
    throughput when there is one."""
    lines = ["| mailbox | 1 producer, ns per post | 4 producers, ns per post |", "|---|---|---|"]
    for mailbox, label in mailboxes:
        cells = []
        for producers in (1, 4):
            row = queue.get((group, mailbox, producers))
            base = queue.get((group, baseline, producers)) if baseline else None
            if row is None:
                cells.append("-")
                continue
            posts = 1_000_000 // producers * producers
            cell = f"{row[0] / posts:.0f}"
            if mailbox != baseline and base:
                cell += f" ({base[0] / row[0]:.2f}x)"
            cells.append(cell)
        lines.append(f"| {label} | {cells[0]} | {cells[1]} |")
    return lines


def ThrowingSection(queue):
    """Draining pending deliveries whose callable throws on every 7th: the time should grow with
    the count, not faster."""
    small = queue.get(("Queue", "drain_throwing", 10000))
    large = queue.get(("Queue", "drain_throwing", 80000))
    if small is None or large is None:
        return []
    return ["", "Draining pending deliveries whose callable throws on every 7th, by repeated `Drain` "
            f"calls until none is pending: 10,000 take {small[0] / 1e6:.1f} ms, 80,000 take "
            f"{large[0] / 1e6:.1f} ms, {large[0] / small[0]:.1f}x the time for 8x the "
            "deliveries."]


def ScriptSection(title, script, table, about=""):
    """A table that one of bench/'s scripts wrote, under its own heading."""
    if table is None:
        return []
    return ["", f"## {title}", "",
            f"Made by `bench/{script}`, which `bench/run.sh` runs after the benchmarks{about}:", "",
            table.rstrip("\n")]


def Page(context, results, command, run, plot, profile, compile_table, queue, compile_times,
         cpu_model, counts_table):
    lines = ["# Benchmarks", "",
             "This library against the signal libraries users would pick instead, measured in one "
             "run on one pinned CPU. Each figure is the median of the run's repetitions; compare "
             "the ratios rather than the absolute times, which depend on the machine and its load.",
             "",
             f"Made by `{command}`, which ran:", "", "```sh", run, "```", "",
             f"Run of {context.get('date', '?')} on {Machine(context, cpu_model)}; g++ -O2 "
             "(preset `bench`).", "",
             "## Targets", ""] + Targets(results, queue, compile_times) + (
                 ["", f"Where a target is missed, [{profile}]({profile}) gives the profile."]
                 if profile else []) + ScriptSection(
                 "Counts", "counts.py", counts_table,
                 ". Callgrind's instruction counts, allocations and sizes are the same on every "
                 "machine with one compiler, where the times below move by up to 2x between "
                 "machines and runs; the peers' rows are the anchors") + [
             "", "## Emission", "",
             "A signal with N member-function slots that add their argument to a total, emitted "
             "with one int. Each library returns what it returns by default (this library: its "
             "default combiner; libsigc++, Qt, Boost and the plain loops: the last result). The "
             "plain loop of delegates keeps, per handler, an object pointer and a pointer to a "
             "function compiled in another unit, as the fastest signal libraries do.", "",
             f"![ns per slot call against N]({plot})", ""] + SweepTable(
                 results, "Emit", True, "slot call") + [
             "", "### Summing combiner", "",
             "The same, with results folded by a summing combiner (this library: `SetCombiner` "
             "with a free function; libsigc++: an accumulator; Boost: a combiner; the loops: a "
             "sum). Qt has no combiner, so its row repeats its plain emission.", ""] + SweepTable(
                 results, "EmitSum", True, "slot call") + [
             "", "### Slots made one by one", "",
             "The rows above keep this library's slots side by side in one array. Users make "
             "them one by one, mostly with new: here each slot is a `std::unique_ptr` of its "
             "own, made in turn with a live block of another size between two slots.",
             ""] + ApartTable(results) + [
             "", "## Forms of slot and combiner", "",
             "The emission above through each form this library offers, with the same work in "
             "every handler.", ""] + FormsTable(results) + [
             "", "### A family without a result", "",
             "`cSignal<void, int>` against libsigc++'s and Boost's `void(int)` signals.",
             ""] + SweepTable(results, "EmitVoid", True, "slot call") + [
             "", "## A class-type argument", "",
             "A 40-character `std::string` emitted by value to 8 slots that take it as "
             "`const std::string&` (this library: `Method` slots of a `cSignal<int, "
             "std::string>`).", ""] + SingleTable(results, "EmitString", "emission") + [
             "", "The by-value argument costs this library one copy per emission, into the "
             "signal's own `Invoke` parameter; with the family's argument declared as `const "
             "std::string&` the emission copies nothing:", ""] + FormsRow(
                 results, "EmitStringReference", "EmitString") + [
             "", "## Connect + destroy churn", "",
             "One slot connected to a signal that already has 16 and destroyed again. This "
             "library and libsigc++ create and destroy the receiving object (a slot; a trackable "
             "object); Boost destroys a scoped_connection, Qt disconnects its connection from a "
             "receiver that lives on, the plain loops erase the entry.", ""] + SingleTable(
                 results, "Churn", "cycle") + [
             "", "## Construct + destroy an empty signal and a slot", "",
             "Each object alone, constructed and destroyed on the stack. The raw floor's handler "
             "class is hidden from the calling code, so its row calls into the unit that has it "
             "once to construct it in the caller's storage and once to destroy it.",
             ""] + ConstructTable(results) + [
             "", "### Together", "",
             "A signal and a slot constructed and destroyed together; the raw floor's handler is "
             "created with new here.", ""] + SingleTable(results, "Lifetime", "pair") + [
             "", "## Connect scaling", "",
             "N slots connected at the end of one signal, then destroyed in creation order; ns "
             "per connection (connect plus destroy). The plain loops erase from the front, which "
             "shifts the rest.", ""] + SweepTable(results, "Scaling", True, "connection") + [
             ""] + ScalingGrowth(results) + [
             "", "## The gate's timeout", "",
             "This library alone: a signal whose timeout is off against one whose timeout is on, "
             "with clocks that move past the timeout at every read, so every emission does its "
             "whole work.", ""] + TimeoutTable(results) + QueueSection(queue) + ScriptSection(
                 "Compile time", "compile_time.py", compile_table)
    return "\n".join(lines) + "\n"


def ReadTable(path):
    """The text of the Markdown table at @p path, or None without one."""
    if path is None:
        return None
    with open(path, encoding="utf-8") as file:
        return file.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("page")
    parser.add_argument("plot")
    parser.add_argument("--command", default="./bench/run.sh")
    parser.add_argument("--run", default="")
    parser.add_argument("--queue", default=None, help="the JSON of a run of queue_bench")
    parser.add_argument("--compile", default=None,
                        help="the Markdown table of bench/compile_time.py, added to the page")
    parser.add_argument("--compile-json", default=None,
                        help="the JSON of bench/compile_time.py, whose targets join the others")
    parser.add_argument("--counts", default=None,
                        help="the Markdown table of bench/counts.py, added to the page")
    parser.add_argument("--cpu-model", default="", help="the CPU's name, as lscpu gives it")
    args = parser.parse_args()
    compile_table = ReadTable(args.compile)
    counts_table = ReadTable(args.counts)
    compile_times = {}
    if args.compile_json is not None:
        with open(args.compile_json, encoding="utf-8") as file:
            compile_times = json.load(file)
    context, results = Load(args.results)
    Plot(results, args.plot)
    plot = os.path.relpath(args.plot, os.path.dirname(os.path.abspath(args.page)))
    # A hand-written profile of the missed targets, kept beside the page, is linked from it.
    profile = "profile.md"
    if not os.path.exists(os.path.join(os.path.dirname(os.path.abspath(args.page)), profile)):
        profile = None
    with open(args.page, "w", encoding="utf-8") as page:
        page.write(Page(context, results, args.command.strip(), args.run, plot, profile,
                        compile_table, LoadQueue(args.queue), compile_times,
                        args.cpu_model.strip(), counts_table))


if __name__ == "__main__":
    main()
