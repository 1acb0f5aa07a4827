// Instantiates every operation of the queue, a queued slot and the owner record, for the compilers'
// warnings and clang-tidy. It only has to compile.
#include <string>

#include "event/event.h"
#include "event/queue.h"
#include "event/thread_owner.h"

namespace {

// Serves both as the callable and, by its address, as the sender that Cancel names.
struct cTarget {
  int Calls = 0;
  void operator()(int /*number*/, const std::string& /*text*/) { ++Calls; }
};

}  // namespace

int InstantiateQueue() {
  event::cQueue queue(4);
  cTarget target;
  queue.AddSender();
  queue.Post(&target, target, 1, std::string("copied"));
  queue.Post(&target, target, 2, "decayed to a pointer and converted when called");
  const bool pending = queue.Wait(0);
  std::size_t ran = queue.Drain();
  queue.Cancel(&target);
  // Balances the AddSender above: a queue destroyed with a sender still counted calls the misuse
  // handler.
  queue.RemoveSender();
  queue.AdoptThread();
  ran += queue.GetPending() + queue.GetCapacity() + queue.GetOverflowCount();
#if EVENT_THREAD_CHECKS
  // Compiled only with the owner checks on, so nothing outside this block may use owner.
  event::cThreadOwner owner;
  owner.Adopt();
  owner.Check("event: queue used on a thread that does not own it");
  owner.CheckEndpoint(true, "Signal");
  ran += owner.IsCurrent() ? 1 : 0;
#endif
  char text[event::kMisuseTextBytes];
  ran += event::FormatEndpointMisuse(text, sizeof text, false, "Slot") ? 1 : 0;
  {
    // The inner scope ends the slot before the queue and target it refers to.
    event::cSignal<void, int, std::string> signal("Signal");
    auto slot = event::MakeQueuedSlot<int, std::string>(
        queue, [&target](int number, const std::string& text) { target(number, text); }, "Queued");
    signal.Connect(&slot, true);
    // Only queues the delivery; the Drain below runs the lambda and raises Calls.
    signal.Invoke(3, "queued");
    ran += queue.Drain();
  }
  // Installing null returns the former handler, which the next line puts back.
  const event::tMisuseHandler previous = event::SetMisuseHandler(nullptr);
  event::SetMisuseHandler(previous);
  return static_cast<int>(ran) + (pending ? 1 : 0) + target.Calls;
}
