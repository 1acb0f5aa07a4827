// Endpoints used from a thread that does not own them: every call and change reports itself to
// the misuse handler, once per endpoint it touches, before it goes on; reads do not.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "event/event.h"
#include "test_support.h"

static_assert(EVENT_THREAD_CHECKS, "this suite is built with the thread checks on");

namespace {

using test::cMisuseLog;
using test::cRecordingSlot;
using tNames = std::vector<std::string>;

std::string Text(const char* kind, const char* name) {
  return std::string("event: ") + kind + " " + name + " used on a thread that does not own it";
}

// A signal linked to slots A and B, all made on the test's thread, and a slot C left unlinked.
struct cGraph {
  cGraph() {
    Signal.Connect(&A->Slot, true);
    Signal.Connect(&B.Slot, true);
  }
  std::vector<std::string> Log;
  test::tSignal Signal{"S"};
  std::optional<cRecordingSlot> A{std::in_place, "A", Log};
  cRecordingSlot B{"B", Log};
  std::optional<cRecordingSlot> C{std::in_place, "C", Log};
  event::cSignal<void, int> Void{"V"};
};

// Runs @p operation on a second thread and answers what the misuse handler heard.
tNames OnAnotherThread(const std::function<void()>& operation) {
  const cMisuseLog misuse;
  std::thread(operation).join();
  return misuse.Messages();
}

TEST(EndpointThreads, EveryCallAndChangeReportsEachEndpointItTouchesInOrder) {
  struct cCase {
    const char* Name;
    std::function<void(cGraph&)> Operation;
    tNames Messages;
    tNames Log;  // what the operation ran: the handler returned, so it went on
  };
  const std::string s = Text("Signal", "S");
  const std::string a = Text("Slot", "A");
  const std::string b = Text("Slot", "B");
  const std::string c = Text("Slot", "C");
  const std::vector<cCase> cases = {
      {"a slot's Invoke", [](cGraph& g) { g.C->Slot.Invoke(1); }, {c}, {"C(1)"}},
      {"an emission", [](cGraph& g) { g.Signal.Invoke(1); }, {s, a, b}, {"A(1)", "B(1)"}},
      {"Connect", [](cGraph& g) { g.Signal.Connect(&g.C->Slot, true); }, {s, c}, {}},
      {"Connect of a linked pair",
       [](cGraph& g) { g.Signal.Connect(&g.B.Slot, true); },
       {s, b},
       {}},
      {"Connect of a refused pair",
       [](cGraph& g) { g.C->Slot.Connect(&g.B.Slot, true); },
       {c, b},
       {}},
      {"Connect to itself", [](cGraph& g) { g.Signal.Connect(&g.Signal, true); }, {s}, {}},
      {"Connect of a null peer",
       [](cGraph& g) {
         // Read at run time: g++ 12 at -O2 in C++20 takes a constant null peer, which Connect
         // refuses, for one whose list it reads (-Warray-bounds).
         test::tSignal* volatile none = nullptr;
         g.B.Slot.Connect(none, true);
       },
       {b},
       {}},
      {"ConnectInGroup to itself",
       [](cGraph& g) { g.Signal.ConnectInGroup(&g.Signal, 1); },
       {s},
       {}},
      {"Disconnect", [](cGraph& g) { g.B.Slot.Disconnect(&g.Signal); }, {b, s}, {}},
      {"Disconnect of a null peer", [](cGraph& g) { g.Signal.Disconnect(nullptr); }, {s}, {}},
      {"Disconnect from itself", [](cGraph& g) { g.B.Slot.Disconnect(&g.B.Slot); }, {b}, {}},
      {"Disconnect of an unlinked pair",
       [](cGraph& g) { g.C->Slot.Disconnect(&g.Signal); },
       {c, s},
       {}},
      {"DisconnectAll", [](cGraph& g) { g.Signal.DisconnectAll(); }, {s, b, a}, {}},
      {"destruction", [](cGraph& g) { g.A.reset(); }, {a, s}, {}},
      {"destruction of an unlinked slot", [](cGraph& g) { g.C.reset(); }, {}, {}},
      {"SetCombiner", [](cGraph& g) { g.Signal.SetCombiner(test::tCombiner(), 0); }, {s}, {}},
      {"SetCombiner from a function",
       [](cGraph& g) { g.Signal.SetCombiner([](int*, int) { return true; }, 0); },
       {s},
       {}},
      {"SetTimeout", [](cGraph& g) { g.B.Slot.SetTimeout(10, 0); }, {b}, {}},
      {"SetTimeout of a family without a result",
       [](cGraph& g) { g.Void.SetTimeout(10); },
       {Text("Signal", "V")},
       {}},
      {"SetBlocked", [](cGraph& g) { g.Signal.SetBlocked(true); }, {s}, {}},
      {"SetBlockedResult", [](cGraph& g) { g.B.Slot.SetBlockedResult(4); }, {b}, {}},
      {"reads",
       [](cGraph& g) {
         char text[100];
         g.Signal.Describe(text, sizeof text);
         static_cast<void>(g.Signal.GetPeerCount() + g.B.Slot.IsBlocked() + g.Signal.IsBusy());
       },
       {},
       {}},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Name);
    cGraph graph;
    EXPECT_EQ(OnAnotherThread([&] { row.Operation(graph); }), row.Messages);
    EXPECT_EQ(graph.Log, row.Log);
  }
}

TEST(EndpointThreads, AdoptThreadMovesOwnershipAndIsNeverReported) {
  cGraph graph;
  EXPECT_EQ(OnAnotherThread([&] {
              graph.C->Slot.AdoptThread();
              graph.C->Slot.Invoke(1);
            }),
            tNames{});
  const cMisuseLog misuse;
  graph.C->Slot.Invoke(2);
  EXPECT_EQ(misuse.Messages(), tNames{Text("Slot", "C")});
  EXPECT_EQ(graph.Log, (tNames{"C(1)", "C(2)"}));
}

// The thread that adopted has ended; the next one may reuse its thread-local storage.
TEST(EndpointThreads, AThreadAfterTheAdoptingOneEndedIsReported) {
  cGraph graph;
  EXPECT_EQ(OnAnotherThread([&] { graph.C->Slot.AdoptThread(); }), tNames{});
  EXPECT_EQ(OnAnotherThread([&] { graph.C->Slot.Invoke(2); }), tNames{Text("Slot", "C")});
}

}  // namespace
