#!/usr/bin/env python3
"""Writes the seed inputs of the fuzzers into fuzz/corpus/<target>.

Each core seed is a script that sets up one situation that random mutation rarely builds on
its own (slots that destroy, connect or disconnect endpoints during an emission, re-entrance,
timeouts, blocking and guards, combiners of every form and switches between them during an
emission, every kind of handler, slots linked by a signal's one-line Connect or made and held by a
cConnections and removed or cleared during an emission, ordered groups linked and unlinked
during an emission, collectors that stop early, tracked slots whose receivers expire, also during
an emission), in the byte layout that cScriptReader reads; the fuzzer runs each one on a family
with a result and on one without. Each key decoder seed is a byte that
chooses the reads, then what a terminal sends for some keys."""
import pathlib

(SIGNAL, SLOT, NO_OBJECT, NO_MEMBER, METHOD, FUNCTION, FREE, NO_FUNCTION, CALLABLE,
 LAMBDA, OVERRIDE, SUBCLASS_OVERRIDE, LINKED, HELD, GROUPED, TRACKED, TRACKED_HELD) = range(17)
DEFAULT, SUM, STOP_AT, EMPTY, ONE_ARG, ACT, FUNCTION_SUM, FUNCTION_EVEN = range(8)
NULL, EXACT, SHORT, SHORTER, TINY, NEGATIVE, MARGIN, ANY = range(8)
NULL_PEER = 8
INT_MAX, INT_MIN = 2**31 - 1, -2**31


def s8(value):
    return value & 0xFF


def action_list(actions):
    """The count byte and the actions of a Create, an acting combiner or a Guard: the reader takes
    the count modulo 3."""
    assert len(actions) <= 2, "at most two actions per list"
    return [len(actions)] + sum(actions, [])


def group_byte(group):
    """The byte that the reader takes for a group: -3 to 3, or an end of the int range."""
    if group in (INT_MAX, INT_MIN):
        return 0x7F if group == INT_MAX else 0x80
    assert -3 <= group <= 3, "a group the reader can spell"
    return s8(group)


def create(place, kind, name=3, arity=1, result=1, actions=(), nested=False, overridden=0,
           signal=0, at_end=True, group=0):
    """nested: an action's own Create, which carries no actions; overridden: the arity of the
    Invoke that an OVERRIDE or SUBCLASS_OVERRIDE slot replaces; signal and at_end: where a LINKED,
    HELD, GROUPED, TRACKED or TRACKED_HELD slot is linked (name 0 with at_end leaves both out, for
    the default name); group: a GROUPED slot's group."""
    head = [0, place, kind, name, arity, s8(result)]
    if kind in (OVERRIDE, SUBCLASS_OVERRIDE):
        head.append(overridden)
    if kind in (LINKED, HELD, GROUPED, TRACKED, TRACKED_HELD):
        head.append(signal | (0 if at_end else 0x80))
    if kind == GROUPED:
        head.append(group_byte(group))
    return head if nested else head + action_list(actions)


def destroy(place):
    return [1, place]


def connect(place, peer, at_end=True):
    return [2, place, peer | (0 if at_end else 0x80)]


def invoke(place, *args):
    return [3, place, len(args)] + [s8(a) for a in args]


def timeout(place, ms, blocked):
    return [4, place, ms, s8(blocked)]


def clock(step):
    return [5, step]


def combiner(place, kind, initial=0, limit=0, actions=()):
    tail = action_list(actions) if kind == ACT else []
    return [6, place, kind, s8(initial), s8(limit)] + tail


def describe(place, mode, extra=0):
    return [7, place, mode, extra]


def disconnect(place, peer):
    return [8, place, peer]


def disconnect_all(place):
    return [9, place]


def set_blocked(place, blocked=True):
    return [10, place, int(blocked)]


def blocked_result(place, value):
    return [11, place, s8(value)]


def guard(place, actions=(), nested=False):
    """nested: an action's own Guard, which carries no actions."""
    return [12, place] + ([] if nested else action_list(actions))


def remove(place):
    return [13, place]


def clear():
    return [14]


def move():
    # Traces the container's count: a cConnections is no longer movable.
    return [15]


def connect_in_group(place, peer, group, at_end=True):
    return [16, place, peer | (0 if at_end else 0x80), group_byte(group)]


def disconnect_group(place, group):
    return [17, place, group_byte(group)]


def collect(place, limit, *args, actions=(), nested=False):
    """limit: 0 for a collector that never stops, else how many results it takes; nested: an
    action's own Collect, which carries no actions."""
    head = [18, place, limit, len(args)] + [s8(a) for a in args]
    return head if nested else head + action_list(actions)


def expire(place):
    return [19, place]


def signal_with_slots(count, arity=1, actions=None, kinds=None):
    """A signal at place 0 summing the results of slots at places 1..count, linked in order."""
    ops = [create(0, SIGNAL, name=5), combiner(0, SUM)]
    for place in range(1, count + 1):
        ops.append(create(place, (kinds or {}).get(place, SLOT), name=3 + place % 2, arity=arity,
                          result=10 * place, actions=(actions or {}).get(place, ())))
        ops.append(connect(0, place))
    return ops


SEEDS = {
    "links": [
        create(0, SIGNAL, name=5), create(1, SLOT, name=3), create(2, SLOT, name=4),
        create(3, NO_OBJECT), create(4, NO_MEMBER), create(5, SIGNAL, name=0),
        connect(0, 1), connect(0, 2, at_end=False), connect(0, 1, at_end=False),
        connect(1, 0), connect(0, 0), connect(1, 2), connect(0, 5), connect(0, 3),
        connect(4, 5), connect(0, NULL_PEER), connect(5, 1), destroy(2),
        describe(0, EXACT), describe(1, SHORT), destroy(0), describe(1, EXACT),
    ],
    "describe_sizes": [
        create(0, SIGNAL, name=2), create(1, SLOT, name=3), create(2, SLOT, name=4),
        create(3, SLOT, name=6), connect(0, 1), connect(0, 2), describe(0, EXACT),
        describe(0, SHORT), describe(0, SHORTER, 3), describe(0, TINY, 5),
        describe(0, NEGATIVE, 0), describe(0, NEGATIVE, 255), describe(0, MARGIN, 0),
        describe(0, MARGIN, 1), describe(0, NULL, 60), describe(0, ANY, 51),
        connect(0, 3), describe(0, EXACT), describe(0, SHORT), describe(3, EXACT),
        describe(3, MARGIN, 0),
    ],
    "arities": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + sum([[create(1 + a, SLOT, name=3, arity=a, result=a), connect(0, 1 + a)]
           for a in range(6)], [])
    + [invoke(0), invoke(0, 1), invoke(0, 1, 2), invoke(0, 1, 2, 3), invoke(0, 1, 2, 3, 4),
       invoke(0, 1, 2, 3, 4, 5), invoke(3, 7, 8)],
    "destroy_self": signal_with_slots(3, actions={1: [destroy(1)]}) + [invoke(0, 1)],
    "destroy_later": signal_with_slots(3, actions={1: [destroy(3)]}) + [invoke(0, 1)],
    "destroy_earlier": signal_with_slots(3, actions={2: [destroy(1)]}) + [invoke(0, 1)],
    "connect_during": signal_with_slots(
        3, actions={2: [create(4, SLOT, result=40, nested=True), connect(0, 4, at_end=False)],
                    3: [create(5, SLOT, result=50, nested=True), connect(5, 0)]})
    + [invoke(0, 1), invoke(0, 2)],
    "signal_destroyed_by_slot": signal_with_slots(3, actions={2: [destroy(0)]}) + [invoke(0, 1)],
    "signal_destroyed_by_combiner": signal_with_slots(3)
    + [combiner(0, ACT, 5, 0, [destroy(0)]), invoke(0, 1)],
    "reentrance": [create(6, SIGNAL, name=2)]
    + signal_with_slots(3, actions={1: [invoke(1, 5)], 2: [invoke(0, 6)], 3: [invoke(6, 7)]})
    + [connect(6, 1), connect(6, 3), invoke(0, 1), invoke(6, 2)],
    "timeouts": signal_with_slots(2)
    + [timeout(0, 200, 3), invoke(0, 1), clock(100), clock(100), clock(100), clock(99),
       invoke(0, 1), clock(100), clock(100), clock(100), clock(100), invoke(0, 1), clock(100),
       invoke(0, 1), clock(127), invoke(0, 1), clock(200),
       invoke(0, 1), clock(255), invoke(0, 1), clock(150), invoke(0, 1), timeout(1, 10, -4),
       invoke(0, 2), invoke(0, 2), clock(20), invoke(0, 2), timeout(0, 255, 9), invoke(0, 1),
       timeout(0, 0, 0), invoke(0, 1)],
    "combiners": signal_with_slots(3)
    + [invoke(0, 1), combiner(0, STOP_AT, 1, 30), invoke(0, 1), combiner(0, EMPTY, 7),
       invoke(0, 1), combiner(0, ONE_ARG, 8), invoke(0, 1), combiner(0, DEFAULT, 9),
       invoke(0, 1), combiner(0, ACT, 2, 0, [invoke(0, 3), combiner(0, SUM, 4)]),
       invoke(0, 1), destroy(0), create(0, SIGNAL), invoke(0, 1)],
    "combiner_switched_by_slot": signal_with_slots(
        3, actions={2: [combiner(0, STOP_AT, 0, 5)], 3: [combiner(0, SUM, 100)]})
    + [invoke(0, 1), invoke(0, 1)],
    "handler_kinds": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + sum([[create(place, kind, name=3, arity=arity, result=place), connect(0, place)]
           for place, kind, arity in ((1, METHOD, 2), (2, FUNCTION, 3), (3, FREE, 1),
                                      (4, FREE, 2), (5, CALLABLE, 5), (6, LAMBDA, 0),
                                      (7, NO_FUNCTION, 1))], [])
    + [invoke(0), invoke(0, 1), invoke(0, 1, 2), invoke(0, 1, 2, 3), invoke(0, 1, 2, 3, 4),
       invoke(0, 1, 2, 3, 4, 5), invoke(5, 1, 2, 3, 4, 5), describe(0, EXACT), describe(7, EXACT)],
    "disconnect": [
        create(0, SIGNAL, name=5), create(1, SLOT, name=3), create(2, CALLABLE, name=4),
        create(3, SIGNAL, name=2), create(4, LAMBDA, name=7), connect(0, 1), connect(0, 2),
        connect(3, 1), connect(3, 2), connect(0, 4), disconnect(0, 1), disconnect(0, 1),
        disconnect(2, 3), disconnect(0, 3), disconnect(1, 2), disconnect(0, 0),
        disconnect(0, NULL_PEER), disconnect(0, 6), describe(0, EXACT), disconnect_all(2),
        disconnect_all(3), connect(0, 1, at_end=False), connect(3, 2), invoke(0, 1),
        disconnect_all(0), invoke(0, 1), describe(0, EXACT), describe(2, EXACT)],
    "disconnect_earlier": signal_with_slots(3, actions={2: [disconnect(0, 1)]}) + [invoke(0, 1)],
    "disconnect_later": signal_with_slots(3, actions={1: [disconnect(3, 0)]}, kinds={3: CALLABLE})
    + [invoke(0, 1), invoke(0, 1)],
    "disconnect_self": signal_with_slots(3, actions={2: [disconnect(2, 0)]}, kinds={2: LAMBDA})
    + [invoke(0, 1), invoke(0, 2)],
    "disconnect_all_during": signal_with_slots(
        4, actions={1: [disconnect_all(4)], 2: [disconnect_all(0)]}, kinds={2: METHOD})
    + [invoke(0, 1), connect(0, 3), invoke(0, 1)],
    "relink_during": signal_with_slots(
        4, actions={1: [disconnect(0, 3), connect(0, 3)],
                    2: [disconnect(4, 0), connect(0, 4, at_end=False)]}, kinds={3: FUNCTION})
    + [invoke(0, 1), invoke(0, 1)],
    "disconnect_nested": [create(6, SIGNAL, name=2)]
    + signal_with_slots(3, actions={1: [invoke(6, 5)], 2: [disconnect(0, 2), invoke(6, 3)]},
                        kinds={1: FREE, 2: CALLABLE})
    + [connect(6, 2), connect(6, 3), create(7, LAMBDA, arity=1, result=7, actions=[
        disconnect(6, 3), disconnect_all(7)]), connect(6, 7, at_end=False), invoke(0, 1),
       invoke(6, 2)],
    # The signal's list is the shorter one here, so the signal's own erase must keep its place.
    "disconnect_shorter_side": signal_with_slots(3, actions={2: [disconnect(0, 1)]})
    + sum([[create(place, SIGNAL, name=2), connect(place, 1)] for place in (4, 5, 6)], [])
    + [invoke(0, 1)],
    "void_gate": signal_with_slots(3, actions={1: [invoke(0, 4)], 3: [invoke(3, 1)]},
                                   kinds={1: LAMBDA, 3: FUNCTION})
    + [timeout(0, 20, 5), invoke(0, 1), invoke(0, 1), clock(40), invoke(0, 1), timeout(2, 255, 0),
       invoke(0, 1), clock(100), invoke(0, 1)],
    # A blocked call is refused before the interval test, so it leaves the last call's time.
    "blocking": signal_with_slots(3)
    + [set_blocked(2), invoke(0, 1), blocked_result(2, 7), invoke(0, 1), timeout(2, 50, 9),
       clock(20), invoke(0, 1), set_blocked(2, False), invoke(0, 1), clock(120), invoke(0, 1),
       blocked_result(0, 5), set_blocked(0), invoke(0, 1), invoke(1, 1), set_blocked(0, False),
       invoke(0, 1), describe(0, EXACT)],
    # The emission that blocks its own signal runs on; a blocked call refused while busy answers
    # the blocked result, not the busy one.
    "block_during": [create(6, SIGNAL, name=2)]
    + signal_with_slots(4, actions={1: [set_blocked(0), invoke(0, 2)],
                                    2: [set_blocked(2), invoke(2, 4)],
                                    3: [set_blocked(4), invoke(6, 1)]}, kinds={3: METHOD})
    + [connect(6, 3), blocked_result(0, 5), blocked_result(2, 8), blocked_result(4, -3),
       invoke(0, 1), invoke(0, 1), set_blocked(0, False), set_blocked(2, False), invoke(6, 2),
       invoke(0, 1)],
    "guards": signal_with_slots(2, actions={2: [guard(0, nested=True), invoke(0, 3)]})
    + [blocked_result(0, 6), guard(0, [invoke(0, 1), guard(0, nested=True)]), invoke(0, 1),
       guard(0, [guard(0, nested=True), invoke(0, 2)]), set_blocked(0),
       guard(0, [set_blocked(0, False), invoke(0, 1)]), invoke(0, 1), set_blocked(0, False),
       guard(1, [invoke(0, 1), destroy(1)]), invoke(0, 1), guard(2, [set_blocked(2, False),
                                                                    invoke(0, 2)]), invoke(0, 1)],
    "function_combiners": signal_with_slots(3)
    + [combiner(0, FUNCTION_SUM, 5), invoke(0, 1), invoke(0), combiner(0, FUNCTION_EVEN, 0),
       invoke(0, 1), invoke(0, 2), combiner(0, FUNCTION_EVEN, 1), invoke(0, 1), combiner(0, SUM, 2),
       invoke(0, 1)],
    # Each form of combiner set from a slot or a combiner while the other form's emission runs.
    "combiner_forms_switched": signal_with_slots(
        3, actions={1: [combiner(0, STOP_AT, 0, 25)], 2: [combiner(0, FUNCTION_SUM, 100)]})
    + [combiner(0, FUNCTION_SUM, 1), invoke(0, 1), invoke(0, 1)],
    "combiner_forms_switched_back": signal_with_slots(
        3, actions={1: [combiner(0, FUNCTION_EVEN, 0)], 2: [combiner(0, DEFAULT, 0)]})
    + [combiner(0, STOP_AT, 0, 100), invoke(0, 1), combiner(0, FUNCTION_SUM, 0), invoke(0, 1),
       invoke(0, 2), combiner(0, ACT, 0, 0, [combiner(0, FUNCTION_EVEN, 3)]), invoke(0, 2),
       invoke(0, 1)],
    # Overrides of the handler's arity, of another one and of none; reached by signals, directly,
    # while busy and while blocked.
    "overrides": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + sum([[create(place, kind, name=3, arity=arity, result=place, overridden=overridden,
                   actions=actions), connect(0, place)]
           for place, kind, arity, overridden, actions in (
               (1, OVERRIDE, 1, 1, [invoke(1, 2)]), (2, OVERRIDE, 1, 2, []),
               (3, OVERRIDE, 0, 0, []), (4, OVERRIDE, 3, 3, []), (5, OVERRIDE, 5, 5, []),
               (6, SUBCLASS_OVERRIDE, 2, 4, []), (7, SUBCLASS_OVERRIDE, 1, 1, []))], [])
    + [invoke(0), invoke(0, 1), invoke(0, 1, 2), invoke(0, 1, 2, 3), invoke(0, 1, 2, 3, 4),
       invoke(0, 1, 2, 3, 4, 5), invoke(1, 5), invoke(3), invoke(2, 1, 2), blocked_result(1, 9),
       set_blocked(1), invoke(0, 1), invoke(1, 1), disconnect(0, 3), invoke(0)],
    # One-line links at the end, at the front and with the default name, and ones made without a
    # signal to link to; each takes the leading arguments of every emission that passes enough.
    "one_line_links": [create(0, SIGNAL, name=5), combiner(0, SUM), create(6, SLOT)]
    + [create(place, LINKED, name=name, arity=arity, result=10 * place, signal=signal,
              at_end=at_end)
       for place, name, arity, signal, at_end in ((1, 3, 1, 0, True), (2, 4, 0, 0, False),
                                                 (3, 0, 2, 0, True), (4, 0, 5, 0, False),
                                                 (5, 2, 1, 7, True), (7, 3, 1, 6, True))]
    + [describe(0, EXACT), invoke(0), invoke(0, 1), invoke(0, 1, 2), invoke(0, 1, 2, 3, 4, 5),
       invoke(5, 1, 2), connect(0, 5, at_end=False), invoke(0, 1), destroy(2), invoke(0, 1),
       destroy(0), describe(1, EXACT), invoke(1, 4)],
    # Held slots on two signals, removed, destroyed (through Remove) and cleared; Remove refuses a
    # slot made otherwise and a signal, and nothing is held without a signal.
    "held_links": [create(0, SIGNAL, name=5), combiner(0, SUM), create(6, SIGNAL, name=2),
                   create(1, HELD, result=10), create(2, HELD, name=4, arity=2, result=20,
                                                    signal=6, at_end=False),
                   create(3, HELD, name=0, signal=4), create(3, CALLABLE), connect(0, 3),
                   create(4, HELD, name=0, arity=0, result=40, at_end=False), invoke(0, 1, 2),
                   invoke(6, 1, 2), remove(3), remove(0), remove(1), invoke(0, 1), destroy(2),
                   invoke(6, 1, 2), create(1, HELD, signal=6), create(2, HELD, arity=3), move(),
                   remove(2), invoke(0, 1, 2, 3), clear(), invoke(0, 1, 2, 3), invoke(6, 1),
                   clear(), remove(1), describe(0, EXACT)],
    # Links made during an emission are not called by it.
    "links_during_emission": signal_with_slots(
        3, actions={1: [create(4, LINKED, result=40, nested=True, at_end=False)],
                    2: [create(5, HELD, result=50, nested=True), invoke(0, 2)]})
    + [invoke(0, 1), invoke(0, 1)],
    # Held slots that remove themselves, a later and an earlier one during an emission; another
    # that clears them all, and a combiner that removes one.
    "held_remove_during": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, HELD, name=3 + place % 2, result=10 * place, actions=actions)
       for place, actions in ((1, [remove(1), invoke(0, 9)]), (2, [remove(4)]), (3, [remove(2)]),
                              (4, []), (5, [move(), clear()]), (6, []))]
    + [invoke(0, 1), invoke(0, 1), create(1, HELD, result=10), create(2, HELD, result=20),
       combiner(0, ACT, 0, 0, [remove(2), remove(1)]), invoke(0, 1), invoke(0, 1)],
    # A guard keeps its slot: Remove and Clear are refused while it is open, also from a handler.
    "held_guarded": [create(0, SIGNAL, name=5), create(1, HELD, result=10),
                     create(2, HELD, result=20, actions=[clear()]),
                     guard(1, [remove(1), clear()]), guard(1, [invoke(0, 1)]), invoke(0, 1),
                     create(2, LINKED, actions=[remove(2)]), invoke(0, 3), remove(2)],
    # Front, grouped (every sort of group number, at the end and at the front of its group) and
    # back links in one list; pairs linked already keep their place and group, refused pairs.
    "groups_order": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, kind, name=3 + place % 2, result=10 * place)
       for place, kind in ((1, SLOT), (2, CALLABLE), (3, LAMBDA), (4, METHOD), (5, FREE),
                           (6, SLOT), (7, CALLABLE))]
    + [connect(0, 1), connect(0, 2, at_end=False), connect_in_group(0, 3, 1),
       connect_in_group(0, 4, -2), connect_in_group(0, 5, 1, at_end=False),
       connect_in_group(0, 6, INT_MAX), connect_in_group(0, 7, INT_MIN), connect_in_group(0, 3, -3),
       connect_in_group(0, 1, 0), connect(0, 4, at_end=False), connect_in_group(0, 0, 0),
       connect_in_group(0, NULL_PEER, 2), connect_in_group(3, 0, 1), invoke(0, 1),
       describe(0, EXACT), describe(3, EXACT), disconnect_group(0, 1), disconnect_group(0, 3),
       invoke(0, 1), disconnect(0, 4), connect(4, 0, at_end=False),
       connect_in_group(0, 5, -2, at_end=False), connect_in_group(0, 2, -2), invoke(0, 2),
       destroy(7), disconnect_group(0, INT_MIN), disconnect_group(0, -2), invoke(0, 1)],
    # Grouped slots linked during an emission, behind and ahead of the walk, and a group
    # unlinked ahead of it; the one-line form too.
    "groups_during_emission": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, SLOT, name=3, result=10 * place, actions=actions)
       for place, actions in (
           (1, [connect_in_group(0, 4, 3), create(5, GROUPED, result=50, nested=True, group=-1)]),
           (2, [disconnect_group(0, 2), connect_in_group(0, 6, 1, at_end=False)]),
           (3, []), (4, []), (6, []), (7, []))]
    + [connect_in_group(0, 1, 0), connect_in_group(0, 2, 1), connect_in_group(0, 3, 2),
       connect(0, 7), invoke(0, 1), invoke(0, 1), connect_in_group(0, 3, 2), invoke(0, 2)],
    # An emission that begins without groups and meets slots linked in groups by its front
    # slots, ahead of the walk and behind it, and by a back slot.
    "groups_from_unordered": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, CALLABLE, name=3, result=10 * place, actions=actions)
       for place, actions in ((1, [connect_in_group(0, 4, 0), connect_in_group(0, 5, -1)]),
                              (2, [connect_in_group(0, 6, 0, at_end=False)]),
                              (3, [connect_in_group(0, 7, 3)]), (4, []), (5, []), (6, []),
                              (7, []))]
    + [connect(0, 1, at_end=False), connect(0, 2, at_end=False), connect(0, 3), invoke(0, 1),
       invoke(0, 1), disconnect_all(0), connect(0, 1, at_end=False), connect(0, 2, at_end=False),
       connect(0, 3), collect(0, 0, 3), collect(0, 0, 3)],
    # Grouped slots unlinked and linked again during an emission count as new.
    "groups_relink_during": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, LAMBDA, name=4, result=10 * place, actions=actions)
       for place, actions in ((1, [disconnect(0, 3), connect_in_group(0, 3, 2)]),
                              (2, [disconnect(0, 1), connect_in_group(0, 1, 3)]), (3, []))]
    + [connect_in_group(0, 1, 0), connect_in_group(0, 2, 1), connect_in_group(0, 3, 2),
       invoke(0, 1), invoke(0, 1), disconnect_group(0, 3), invoke(0, 1)],
    # Collectors that never stop and that stop early; refused calls collect nothing, and the
    # combiner, of either form, is not called.
    "collect": signal_with_slots(4)
    + [collect(0, 0, 1), collect(0, 2, 1), collect(0, 1, 1, 2), collect(0, 3), set_blocked(0),
       collect(0, 0, 1), set_blocked(0, False), timeout(0, 50, 0), collect(0, 0, 1),
       collect(0, 0, 1), clock(200), combiner(0, FUNCTION_SUM, 5), collect(0, 0, 1), invoke(0, 1),
       combiner(0, STOP_AT, 0, 15), collect(0, 0, 1), collect(1, 0, 1), timeout(0, 0, 0),
       collect(0, 3, 1, 2, 3, 4, 5)],
    # Collects from handlers (busy, and of another signal) and collectors that act: unlink a
    # later slot, switch the combiner, link in a group, destroy the signal.
    "collect_during": [create(6, SIGNAL, name=2)]
    + signal_with_slots(3, actions={1: [collect(0, 0, 1, nested=True)],
                                    2: [collect(6, 1, 2, nested=True)]})
    + [connect(6, 3), connect(6, 1), create(5, CALLABLE, result=5), invoke(0, 1),
       collect(0, 0, 1, actions=[disconnect(0, 3), combiner(0, SUM, 7)]),
       collect(0, 0, 1, actions=[connect_in_group(0, 5, 0)]), invoke(0, 1),
       collect(0, 2, 1, actions=[destroy(0)]), collect(6, 0, 1, actions=[destroy(6)])],
    # Tracked slots of every form; an expired one withdraws from every signal at the first call
    # that reaches it, a direct one answers zero (also from a handler, whose own result still
    # counts), and a call it cannot take does not reach it.
    "tracked": [create(0, SIGNAL, name=5), combiner(0, SUM), create(6, SIGNAL, name=2)]
    + [create(place, kind, name=name, result=10 * place, signal=signal, at_end=at_end)
       for place, kind, name, signal, at_end in ((1, TRACKED, 3, 0, True),
                                                 (2, TRACKED, 4, 0, False),
                                                 (3, TRACKED_HELD, 3, 0, True),
                                                 (4, TRACKED, 0, 0, True),
                                                 (5, TRACKED, 3, 7, True))]
    + [connect(6, 1), connect(6, 5), invoke(0, 1), expire(1), invoke(0, 1), describe(6, EXACT),
       invoke(6, 1), expire(5), invoke(5, 1), describe(5, EXACT),
       create(7, LINKED, result=70, actions=[invoke(5, 1)]), invoke(0, 1), expire(3),
       collect(0, 0, 1),
       remove(3), expire(4), invoke(0), describe(0, EXACT), invoke(0, 1), expire(0), invoke(2),
       expire(2), blocked_result(2, 4), set_blocked(2), invoke(0, 1), set_blocked(2, False),
       invoke(0, 1), clear()],
    # Receivers dropped during an emission: by a slot before the tracked slot's turn, by the
    # tracked slot itself (its call finishes, a nested one is refused as busy), and one reached
    # first by a nested emission of another signal; by an acting combiner and a collector too.
    "tracked_during": [create(0, SIGNAL, name=5), combiner(0, SUM), create(6, SIGNAL, name=2)]
    + [create(1, LINKED, result=10, actions=[expire(3), expire(5)]),
       create(2, TRACKED, result=20, actions=[expire(2), invoke(0, 2)]),
       create(3, TRACKED, result=30), create(4, LINKED, result=40, actions=[invoke(6, 1)]),
       create(5, TRACKED, result=50), connect(6, 5), invoke(0, 1), invoke(0, 1), invoke(0, 1),
       create(3, TRACKED_HELD, result=30), create(5, TRACKED, result=50, at_end=False),
       combiner(0, ACT, 0, 0, [expire(3), invoke(3, 9)]), invoke(0, 1), combiner(0, SUM),
       collect(0, 0, 1, actions=[expire(5)]), collect(0, 0, 1)],
    # Tracked slots in groups, expiring during an emission; a group that lost one to withdrawal.
    "tracked_grouped": [create(0, SIGNAL, name=5), combiner(0, SUM)]
    + [create(place, TRACKED, name=3, result=10 * place, signal=7, actions=actions)
       for place, actions in ((1, [expire(2)]), (2, []), (3, [expire(3)]), (4, []))]
    + [create(5, GROUPED, name=0, result=50, group=1, actions=[expire(4)]),
       create(6, GROUPED, name=4, result=60, group=-1, at_end=False),
       connect_in_group(0, 1, 0), connect_in_group(0, 2, 0), connect_in_group(0, 3, 1),
       connect_in_group(0, 4, 2), invoke(0, 1), disconnect_group(0, 0), invoke(0, 1),
       disconnect_group(0, 1), invoke(0, 1)],
}


ESC = b"\x1b"
KEY_SEEDS = {
    "plain": b"a1+-\r\t\x7f\x08\x01",
    "cursor": ESC + b"[A" + ESC + b"OB" + ESC + b"[1;5C" + ESC + b"O5D" + ESC + b"[H" + ESC + b"[F",
    "tilde": b"".join(ESC + b"[" + n + b"~" for n in
                      [b"1", b"2", b"3", b"4", b"5", b"6", b"7", b"8", b"11", b"15", b"17",
                       b"21", b"23", b"24", b"15;2", b"99999999999"]),
    "function": ESC + b"OP" + ESC + b"OS" + ESC + b"[[A" + ESC + b"[[E" + ESC + b"[1;2P",
    "utf8": "é€😀ÿ".encode() + b"\xc3\x28\xe2\x82" + b"x\x80\xff\xf5",
    "escapes": ESC + ESC + ESC + b"x" + ESC + "é".encode() + ESC + b"[?25h" + ESC + b"[ A" + ESC,
    "unfinished": ESC + b"[1;" + ESC + b"O" + b"\xe2\x82" + ESC + b"[",
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    for target, seeds in (("core", {name: bytes(sum(ops, [])) for name, ops in SEEDS.items()}),
                          ("key_decoder", {name: bytes([7]) + stream
                                           for name, stream in KEY_SEEDS.items()})):
        directory = corpus / target
        directory.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
