// Instantiates every operation of the queue, a queued slot, a receiver and its links, and the
// owner record, for the compilers' warnings and clang-tidy. It only has to compile.
#include <string>

#include "event/event.h"
#include "event/queue.h"
#include "event/thread_owner.h"

namespace {

// The lambdas below capture the target by reference, so what they forward is counted in the one
// object whose Calls is returned.
struct cTarget {
  int Calls = 0;
  void operator()(int /*number*/, const std::string& /*text*/) { ++Calls; }
};

}  // namespace

// Pending, ran and Calls all flow into the return value, so the results of the operations are
// used.
int InstantiateQueue() {
  event::cQueue queue(4);
  cTarget target;
  // Has to be paired with RemoveSender before the queue is destroyed; a sender still counted then
  // is reported to the misuse handler.
  queue.AddSender();
  queue.Post(&target, target, 1, std::string("copied"));
  queue.Post(&target, target, 2, "decayed to a pointer and converted when called");
  // A limit of 0 makes this a plain question without waiting; two posts are pending, so the answer
  // is true.
  const bool pending = queue.Wait(0);
  std::size_t ran = queue.Drain();
  queue.Cancel(&target);
  queue.RemoveSender();
  queue.AdoptThread();
  ran += queue.GetPending() + queue.GetCapacity() + queue.GetOverflowCount();
#if EVENT_THREAD_CHECKS
  event::cThreadOwner owner;
  // Adopting first makes the current thread the owner, which is what the checks that follow
  // compare against.
  owner.Adopt();
  owner.Check("event: queue used on a thread that does not own it");
  owner.CheckEndpoint(true, "Signal");
  ran += owner.IsCurrent() ? 1 : 0;
#endif
  char text[event::kMisuseTextBytes];
  ran += event::FormatEndpointMisuse(text, sizeof text, false, "Slot") ? 1 : 0;
  {
    event::cSignal<void, int, std::string> signal("Signal");
    auto slot = event::MakeQueuedSlot<int, std::string>(
        queue, [&target](int number, const std::string& text) { target(number, text); }, "Queued");
    signal.Connect(&slot, true);
    signal.Invoke(3, "queued");
    // Drains inside the block because a queued slot drops its pending deliveries when it ends. The
    // slot must also end before the queue it refers to.
    ran += queue.Drain();
  }
  {
    // A receiver with links of every mode, of the connections too, and posted callables.
    auto receiver = event::MakeReceiver<void(int, std::string)>(
        queue,
        [&target](int number, const std::string& text) {
          target(number, text);
          return number;
        },
        "Receiver");
    event::cSignal<int, int, std::string> signal("Signal");
    auto queued = signal.Connect(receiver);
    auto blocking = signal.Connect(receiver, event::kBlocking);
    blocking.SetWaitLimit(event::kNoWaitLimit);
    auto direct = signal.Connect(receiver, event::kAuto);
    event::cConnections links;
    links.Connect(signal, receiver, event::kQueued);
    ran += static_cast<std::size_t>(signal.Invoke(4, "received"));
    receiver.Post([&ran] { ++ran; });
    queue.Post([&ran] { ++ran; });
    queue.SetWakeup([](void* /*context*/) {}, nullptr);
    ran += queue.IsOwnerThread() ? queue.Drain() : 0;
    queue.SetWakeup(nullptr, nullptr);
    ran += std::string(receiver.GetName()).size() + receiver.GetQueue().GetCapacity();
  }
  // Takes the handler off only to learn which one was installed, then puts it back at once.
  const event::tMisuseHandler previous = event::SetMisuseHandler(nullptr);
  event::SetMisuseHandler(previous);
  return static_cast<int>(ran) + (pending ? 1 : 0) + target.Calls;
}
