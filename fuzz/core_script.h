// The operation script that the core fuzzer reads from its input, shared by the library driver
// and the reference model so that both run exactly the same operations.
#ifndef EVENT_FUZZ_CORE_SCRIPT_H
#define EVENT_FUZZ_CORE_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Places in the pool of endpoints; every operation names its endpoints by place.
constexpr int kPoolSize = 8;
// Operations that handlers and combiners may run during one input, in total. Nested emissions
// are bounded by the busy flags, but their fan-out is not.
constexpr int kActionBudget = 64;
constexpr std::size_t kMaxOperations = 256;

enum class eOp : std::uint8_t {
  Create,
  Destroy,
  Connect,
  Invoke,
  SetTimeout,
  Clock,
  SetCombiner,
  Describe,
  Disconnect,
  DisconnectAll,
  SetBlocked,
  SetBlockedResult,
  Guard,            // a cBlockGuard on the endpoint around the operation's own actions
  Remove,           // the driver's cConnections destroys the slot in the place if it holds it
  Clear,            // the driver's cConnections destroys every slot it holds
  Move,             // the count of the driver's cConnections is traced (it is not movable)
  ConnectInGroup,   // a signal links a peer in an ordered group
  DisconnectGroup,  // a signal unlinks every slot of a group
  // A signal emits into a collector that traces each result, runs the operation's own actions
  // and stops once it has seen as many results as the limit says; 0 never stops.
  Collect,
  Expire,  // the driver drops the receiver of the tracked slot in the place
  Count
};

// What Create puts into a place. Every kind of slot runs the same probe handler of the created
// arity; they differ in how the slot reaches it.
enum class eKind : std::uint8_t {
  Signal,
  Slot,                 // a member function pointer, bound to the slot itself
  SlotWithoutObject,    // a member function on a null object
  SlotWithoutMember,    // a null member function
  MethodSlot,           // the member function named at compile time, event::Method
  FunctionSlot,         // a free function named at compile time, event::Function
  FreeSlot,             // a free function pointer
  SlotWithoutFunction,  // a null free function pointer
  CallableSlot,         // a function object with state, kept inside the slot (event::MakeSlot)
  LambdaSlot,           // a capturing generic lambda that accepts only the created arity
  OverrideSlot,         // bound to itself like Slot, and replaces the Invoke of one arity
  // bound to a member of its own class, which is not final; a final subclass replaces the
  // Invoke of one arity
  SubclassOverrideSlot,
  // A callable slot returned by the one-line Connect of the signal in the place that the
  // Create's Other names, linked at the end or the front; unlinked, from MakeSlot, when that
  // place holds no signal.
  LinkedSlot,
  // A callable slot that the driver's cConnections makes, holds and links to the signal in the
  // place that the Create's Other names; nothing is made when that place holds no signal.
  HeldSlot,
  // A callable slot returned by the one-line ConnectInGroup of the signal in the place that the
  // Create's Other names, in the Create's group; unlinked, from MakeSlot, without that signal.
  GroupedSlot,
  // A LinkedSlot whose callable is tied, by event::Tracked, to a receiver that the driver owns
  // until an Expire drops it.
  TrackedSlot,
  // A HeldSlot whose callable is tied to a receiver, as in a TrackedSlot.
  TrackedHeldSlot,
  Count
};

// True for the kinds whose class replaces the Invoke of the arity in the Create's Extra.
inline bool ReplacesInvoke(eKind kind) {
  return kind == eKind::OverrideSlot || kind == eKind::SubclassOverrideSlot;
}

// True for the kinds whose Create names a signal to link the new slot to.
inline bool LinksOnCreate(eKind kind) {
  return kind == eKind::LinkedSlot || kind == eKind::HeldSlot || kind == eKind::GroupedSlot ||
         kind == eKind::TrackedSlot || kind == eKind::TrackedHeldSlot;
}

// True for the kinds that the driver's cConnections makes and holds.
inline bool IsHeldKind(eKind kind) {
  return kind == eKind::HeldSlot || kind == eKind::TrackedHeldSlot;
}

// True for the kinds whose callable runs only while its receiver lives.
inline bool IsTrackedKind(eKind kind) {
  return kind == eKind::TrackedSlot || kind == eKind::TrackedHeldSlot;
}

// True for the kinds that make a signal or a bound, and so valid, slot.
inline bool IsValidKind(eKind kind) {
  return kind != eKind::SlotWithoutObject && kind != eKind::SlotWithoutMember &&
         kind != eKind::SlotWithoutFunction;
}

enum class eCombiner : std::uint8_t {
  Default,       // the signal's own DefaultCombiner, given back through SetCombiner
  Sum,           // a free function that adds every peer result
  StopAt,        // adds, and goes on only while the running result stays below a limit
  Empty,         // a holder without any binding
  OneArg,        // a free function bound for one argument only, so never the two of a combiner
  Act,           // adds, then runs the combiner's own operations
  FunctionSum,   // Sum named at compile time, event::Function
  FunctionEven,  // adds, and goes on only while the running result is even; event::Function
  Count
};

enum class eDescribe : std::uint8_t {
  Null,      // a null buffer
  Exact,     // the least size that answers true
  Short,     // one byte less than that
  Shorter,   // a few bytes less
  Tiny,      // 0 to 7
  Negative,  // -1 to -256, or the least int
  Margin,    // the name's length plus 49 or plus 50
  Any,       // 0 to 255
  Count
};

struct cOp {
  eOp Code = eOp::Create;
  int Place = 0;
  int Other = 0;
  eKind Kind = eKind::Signal;
  int Name = 0;
  int Arity = 0;  // the handler's arity for Create, the argument count for Invoke
  int Value = 0;  // a slot's result, a blocked result, a combiner's initial result, or 0 and 1
  int Group = 0;  // the ordered group of a link
  // A combiner's limit, a describe parameter, a clock step or the arity of the Invoke that a
  // slot's class replaces.
  int Extra = 0;
  std::uint32_t Milliseconds = 0;
  bool AtEnd = true;
  eCombiner Combiner = eCombiner::Default;
  eDescribe Size = eDescribe::Exact;
  int Args[5] = {};
  // What a created slot's handler, or an acting combiner, runs at every call.
  std::vector<cOp> Actions;
};

// True when a linking Create leaves out the name and the end, so that the slot is named
// "Connection" and linked at the end.
inline bool UsesDefaultName(const cOp& create) { return create.Name == 0 && create.AtEnd; }

// Display names: null, empty, short, the demo's, and ones that outgrow the fifty bytes of margin
// that a description's buffer must have beyond the name.
inline const char* const kNames[] = {
    nullptr,
    "",
    "a",
    "NumberSlot",
    "LetterSlot",
    "cTest::mi_Signal",
    "a-name-that-is-longer-than-the-fifty-bytes-of-margin-all-by-itself",
    "ErrorSlot",
};
constexpr int kNameCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));

// Reads the input as a sequence of operations; missing bytes read as zero.
class cScriptReader {
 public:
  cScriptReader(const std::uint8_t* data, std::size_t size) : mp_Data(data), mi_Size(size) {}

  std::vector<cOp> ReadAll() {
    std::vector<cOp> script;
    while (mi_Next < mi_Size && script.size() < kMaxOperations) {
      script.push_back(ReadOp(0));
    }
    return script;
  }

 private:
  std::uint8_t Byte() { return mi_Next < mi_Size ? mp_Data[mi_Next++] : 0; }
  int Signed() { return static_cast<std::int8_t>(Byte()); }
  int Place() { return Byte() % kPoolSize; }
  // Mostly a few neighbouring groups, so that links share them, and the ends of the int range.
  int Group() {
    const int byte = Byte();
    if (byte == 0x7F || byte == 0x80) {
      return byte == 0x7F ? INT32_MAX : INT32_MIN;
    }
    return static_cast<std::int8_t>(byte) % 4;
  }

  // A peer's place, one of @p places, and in the top bit whether a link goes to the front.
  void ReadPeer(cOp& op, int places) {
    const int byte = Byte();
    op.AtEnd = (byte & 0x80) == 0;
    op.Other = (byte & 0x7F) % places;
  }

  void ReadArguments(cOp& op) {
    op.Arity = Byte() % 6;
    for (int i = 0; i < op.Arity; ++i) {
      op.Args[i] = Signed();
    }
  }

  // Actions of actions have no actions of their own, which keeps the script finite.
  std::vector<cOp> ReadActions(int depth) {
    std::vector<cOp> actions;
    const int count = depth == 0 ? Byte() % 3 : 0;
    for (int i = 0; i < count; ++i) {
      actions.push_back(ReadOp(depth + 1));
    }
    return actions;
  }

  cOp ReadOp(int depth) {
    cOp op;
    op.Code = static_cast<eOp>(Byte() % static_cast<int>(eOp::Count));
    switch (op.Code) {
      case eOp::Create:
        op.Place = Place();
        op.Kind = static_cast<eKind>(Byte() % static_cast<int>(eKind::Count));
        op.Name = Byte() % kNameCount;
        op.Arity = Byte() % 6;
        op.Value = Signed();
        if (ReplacesInvoke(op.Kind)) {
          op.Extra = Byte() % 6;
        }
        if (LinksOnCreate(op.Kind)) {
          ReadPeer(op, kPoolSize);
        }
        if (op.Kind == eKind::GroupedSlot) {
          op.Group = Group();
        }
        op.Actions = ReadActions(depth);
        break;
      case eOp::Destroy:
        op.Place = Place();
        break;
      case eOp::Connect:
        op.Place = Place();
        ReadPeer(op, kPoolSize + 1);  // the extra place stands for a null peer
        break;
      case eOp::Invoke:
        op.Place = Place();
        ReadArguments(op);
        break;
      case eOp::SetTimeout: {
        op.Place = Place();
        const int step = Byte();
        op.Milliseconds = step == 255 ? UINT32_MAX : static_cast<std::uint32_t>(step);
        op.Value = Signed();
        break;
      }
      case eOp::Clock:
        op.Extra = Byte();
        break;
      case eOp::SetCombiner:
        op.Place = Place();
        op.Combiner = static_cast<eCombiner>(Byte() % static_cast<int>(eCombiner::Count));
        op.Value = Signed();
        op.Extra = Signed();
        if (op.Combiner == eCombiner::Act) {
          op.Actions = ReadActions(depth);
        }
        break;
      case eOp::Describe:
        op.Place = Place();
        op.Size = static_cast<eDescribe>(Byte() % static_cast<int>(eDescribe::Count));
        op.Extra = Byte();
        break;
      case eOp::Disconnect:
        op.Place = Place();
        op.Other = Byte() % (kPoolSize + 1);  // the extra place stands for a null peer
        break;
      case eOp::DisconnectAll:
        op.Place = Place();
        break;
      case eOp::SetBlocked:
        op.Place = Place();
        op.Value = Byte() % 2;
        break;
      case eOp::SetBlockedResult:
        op.Place = Place();
        op.Value = Signed();
        break;
      case eOp::Guard:
        op.Place = Place();
        op.Actions = ReadActions(depth);
        break;
      case eOp::Remove:
      case eOp::Expire:
        op.Place = Place();
        break;
      case eOp::ConnectInGroup:
        op.Place = Place();
        ReadPeer(op, kPoolSize + 1);  // the extra place stands for a null peer
        op.Group = Group();
        break;
      case eOp::DisconnectGroup:
        op.Place = Place();
        op.Group = Group();
        break;
      case eOp::Collect:
        op.Place = Place();
        op.Extra = Byte() % 4;
        ReadArguments(op);
        op.Actions = ReadActions(depth);
        break;
      case eOp::Clear:
      case eOp::Move:
      case eOp::Count:
        break;
    }
    return op;
  }

  const std::uint8_t* mp_Data;
  std::size_t mi_Size;
  std::size_t mi_Next = 0;
};

// Runs one operation on a world, the library driver or the model; an operation on an empty
// place does nothing, and neither does destroying an endpoint that a guard holds, since a
// guard must not outlive its endpoint: a Remove of a guarded slot, or a Clear while any held
// slot is guarded.
template <class TWorld>
void Apply(TWorld& world, const cOp& op) {
  if (op.Code == eOp::Clock) {
    world.StepClock(op.Extra);
    return;
  }
  // The container's next Connect or Remove frees the held slots that withdrew, which a guard
  // must not outlive either.
  const bool freesGuarded = world.IsWithdrawnGuarded();
  if (op.Code == eOp::Create) {
    if (!IsHeldKind(op.Kind) || !freesGuarded) {
      world.Create(op);
    }
    return;
  }
  if (op.Code == eOp::Clear) {
    if (!world.IsHeldGuarded()) {
      world.Clear();
    }
    return;
  }
  if (op.Code == eOp::Move) {
    world.Move();
    return;
  }
  const int serial = world.SerialAt(op.Place);
  if (serial < 0) {
    return;
  }
  switch (op.Code) {
    case eOp::Destroy:
      if (!world.IsGuarded(serial) && !freesGuarded) {
        world.Destroy(op.Place);
      }
      break;
    case eOp::Connect:
      world.Connect(serial, op);
      break;
    case eOp::Invoke:
      world.Invoke(serial, op);
      break;
    case eOp::SetTimeout:
      world.SetTimeout(serial, op);
      break;
    case eOp::SetCombiner:
      world.SetCombiner(serial, op);
      break;
    case eOp::Describe:
      world.Describe(serial, op);
      break;
    case eOp::Disconnect:
      world.Disconnect(serial, op);
      break;
    case eOp::DisconnectAll:
      world.DisconnectAll(serial, op);
      break;
    case eOp::SetBlocked:
      world.SetBlocked(serial, op);
      break;
    case eOp::SetBlockedResult:
      world.SetBlockedResult(serial, op);
      break;
    case eOp::Guard:
      world.Guard(serial, op);
      break;
    case eOp::Remove:
      if (!world.IsGuarded(serial) && !freesGuarded) {
        world.Remove(serial, op.Place);
      }
      break;
    case eOp::ConnectInGroup:
      world.ConnectInGroup(serial, op);
      break;
    case eOp::DisconnectGroup:
      world.DisconnectGroup(serial, op);
      break;
    case eOp::Collect:
      world.Collect(serial, op);
      break;
    case eOp::Expire:
      world.Expire(serial, op);
      break;
    case eOp::Create:
    case eOp::Clock:
    case eOp::Clear:
    case eOp::Move:
    case eOp::Count:
      break;
  }
}

// Runs the operations of a handler or a combiner while the input's budget lasts.
template <class TWorld>
void RunActions(TWorld& world, const std::vector<cOp>& actions, int& budget) {
  for (const cOp& action : actions) {
    if (budget == 0) {
      return;
    }
    --budget;
    Apply(world, action);
  }
}

// The fake clock's new reading after a Clock step: below 128 it moves ahead by half
// milliseconds, from 128 on it is set back by whole ones.
inline double StepClock(double now, int step) {
  return step < 128 ? now + step / 2.0 : now - (step - 128);
}

// The buffer size that a Describe operation passes, given what the description needs: the least
// size that answers true (see DescribeNeed) and the endpoint's name length.
inline int DescribeSize(eDescribe mode, int extra, int need, int nameLength) {
  switch (mode) {
    case eDescribe::Exact:
      return need;
    case eDescribe::Short:
      return need - 1;
    case eDescribe::Shorter:
      return need - 2 - extra % 16;
    case eDescribe::Tiny:
      return extra % 8;
    case eDescribe::Negative:
      return extra == 255 ? INT32_MIN : -1 - extra;
    case eDescribe::Margin:
      return nameLength + 49 + extra % 2;
    case eDescribe::Null:
    case eDescribe::Any:
    case eDescribe::Count:
      break;
  }
  return extra;
}

// The least buffer size for which a description of an endpoint answers true.
inline int DescribeNeed(bool isSignal, const std::string& name,
                        const std::vector<std::string>& peerNames) {
  const int margin = static_cast<int>(name.size()) + 50;
  if (peerNames.empty()) {
    return margin;
  }
  int need = (isSignal ? 7 : 5) + static_cast<int>(name.size()) + 18 + 6;
  for (const std::string& peer : peerNames) {
    need += static_cast<int>(peer.size()) + 2;
  }
  return need > margin ? need : margin;
}

// Trace lines, written alike by the driver and the model.
inline std::string TraceCall(int serial, const int* args, int count) {
  std::string line = "  handler of #" + std::to_string(serial) + "(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      line += ',';
    }
    line += std::to_string(args[i]);
  }
  return line + ")";
}

inline std::string TraceResult(const char* what, int serial, int result) {
  return std::string(what) + " #" + std::to_string(serial) + " -> " + std::to_string(result);
}

// The end of a call in a family without a result.
inline std::string TraceDone(const char* what, int serial) {
  return std::string(what) + " #" + std::to_string(serial) + " done";
}

// The outcome of a Connect or a Disconnect; a null peer is #-1.
inline std::string TraceLink(const char* what, int serial, int peer, bool answer) {
  return std::string(what) + " #" + std::to_string(serial) + " #" + std::to_string(peer) + " -> " +
         (answer ? "true" : "false");
}

// The outcome of a ConnectInGroup; a null peer is #-1.
inline std::string TraceGroupLink(int serial, int peer, int group, bool answer) {
  return "group #" + std::to_string(serial) + " #" + std::to_string(peer) + " in " +
         std::to_string(group) + " -> " + (answer ? "true" : "false");
}

inline std::string TraceDisconnectGroup(int serial, int group, std::size_t count) {
  return "disconnect group #" + std::to_string(serial) + " " + std::to_string(group) + " -> " +
         std::to_string(count);
}

// A result that a collector received, and the end of a Collect.
inline std::string TraceCollected(int result) { return "  collected " + std::to_string(result); }
inline std::string TraceCollectDone(int serial) {
  return "collect #" + std::to_string(serial) + " done";
}

inline std::string TraceRemove(int serial, bool answer) {
  return "remove #" + std::to_string(serial) + " -> " + (answer ? "true" : "false");
}

// A Clear or a Move and how many slots the container held before it.
inline std::string TraceHeld(const char* what, int held) {
  return std::string(what) + " of " + std::to_string(held);
}

// A slot's own Invoke, reached before the call gate that the library's Invoke opens.
inline std::string TraceOverride(int serial) { return "  override of #" + std::to_string(serial); }

inline std::string TraceCombine(int running, int peerResult) {
  return "  combine(" + std::to_string(running) + "," + std::to_string(peerResult) + ")";
}

// A description's outcome; a null @p text means the buffer was left untouched, a null
// @p size that the buffer was null.
inline std::string TraceDescribe(int serial, const int* size, bool answer,
                                 const std::string* text) {
  return "describe #" + std::to_string(serial) +
         " size=" + (size != nullptr ? std::to_string(*size) : std::string("null")) + " -> " +
         (answer ? "true " : "false ") + (text != nullptr ? "\"" + *text + "\"" : "untouched");
}

inline std::string OpText(const cOp& op) {
  static const char* const kOpNames[] = {
      "Create",     "Destroy",          "Connect",         "Invoke",     "SetTimeout",
      "Clock",      "SetCombiner",      "Describe",        "Disconnect", "DisconnectAll",
      "SetBlocked", "SetBlockedResult", "Guard",           "Remove",     "Clear",
      "Move",       "ConnectInGroup",   "DisconnectGroup", "Collect",    "Expire"};
  std::string text = kOpNames[static_cast<int>(op.Code)];
  const auto field = [&text](const char* name, long long value) {
    text += std::string(" ") + name + "=" + std::to_string(value);
  };
  switch (op.Code) {
    case eOp::Create:
      field("place", op.Place);
      field("kind", static_cast<int>(op.Kind));
      field("name", op.Name);
      field("arity", op.Arity);
      field("result", op.Value);
      if (ReplacesInvoke(op.Kind)) {
        field("override", op.Extra);
      }
      if (LinksOnCreate(op.Kind)) {
        field("signal", op.Other);
        field("atEnd", op.AtEnd ? 1 : 0);
      }
      if (op.Kind == eKind::GroupedSlot) {
        field("group", op.Group);
      }
      break;
    case eOp::Destroy:
      field("place", op.Place);
      break;
    case eOp::Connect:
      field("place", op.Place);
      field("peer", op.Other);
      field("atEnd", op.AtEnd ? 1 : 0);
      break;
    case eOp::Invoke:
    case eOp::Collect:
      field("place", op.Place);
      if (op.Code == eOp::Collect) {
        field("limit", op.Extra);
      }
      for (int i = 0; i < op.Arity; ++i) {
        field("a", op.Args[i]);
      }
      break;
    case eOp::ConnectInGroup:
      field("place", op.Place);
      field("peer", op.Other);
      field("group", op.Group);
      field("atEnd", op.AtEnd ? 1 : 0);
      break;
    case eOp::DisconnectGroup:
      field("place", op.Place);
      field("group", op.Group);
      break;
    case eOp::SetTimeout:
      field("place", op.Place);
      field("ms", op.Milliseconds);
      field("blocked", op.Value);
      break;
    case eOp::Clock:
      field("step", op.Extra);
      break;
    case eOp::SetCombiner:
      field("place", op.Place);
      field("combiner", static_cast<int>(op.Combiner));
      field("initial", op.Value);
      field("limit", op.Extra);
      break;
    case eOp::Describe:
      field("place", op.Place);
      field("size", static_cast<int>(op.Size));
      field("extra", op.Extra);
      break;
    case eOp::Disconnect:
      field("place", op.Place);
      field("peer", op.Other);
      break;
    case eOp::DisconnectAll:
    case eOp::Guard:
    case eOp::Remove:
    case eOp::Expire:
      field("place", op.Place);
      break;
    case eOp::SetBlocked:
      field("place", op.Place);
      field("blocked", op.Value);
      break;
    case eOp::SetBlockedResult:
      field("place", op.Place);
      field("result", op.Value);
      break;
    case eOp::Clear:
    case eOp::Move:
    case eOp::Count:
      break;
  }
  for (const cOp& action : op.Actions) {
    text += " {" + OpText(action) + "}";
  }
  return text;
}

}  // namespace fuzz

#endif
