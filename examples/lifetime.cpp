// Links are recorded on both sides and undone by whichever side is destroyed first, in any order:
// nothing is disconnected by hand and nothing dangles.
#include <optional>

#include "check.h"
#include "event/event.h"

namespace {

using tTickSignal = event::cSignal<int>;

// Final, so that std::optional, std::unique_ptr and delete destroy it through its own class:
// endpoint destructors are not virtual.
class cListener final : public event::cSlot<int> {
 public:
  cListener() : cSlot(this, &cListener::OnTick, "Listener") {}
  int Ticks = 0;

 private:
  int OnTick() { return ++Ticks; }
};

}  // namespace

int main() {
  // The slot goes first: the signal forgets it and emits to the others.
  tTickSignal tick("Tick");
  cListener stays;
  std::optional<cListener> leaves(std::in_place);
  tick.Connect(&stays, true);
  tick.Connect(&*leaves, true);
  bool ok = example::Check(tick.GetPeerCount() == 2, "two listeners are linked");
  leaves.reset();
  ok = example::Check(tick.GetPeerCount() == 1, "the destroyed listener is unlinked") && ok;
  tick.Invoke();
  ok = example::Check(stays.Ticks == 1, "the remaining listener still hears the signal") && ok;

  // The signal goes first: every listener forgets it.
  {
    tTickSignal shortLived("ShortLived");
    shortLived.Connect(&stays, true);
    ok = example::Check(stays.GetPeerCount() == 2, "the listener is linked to two signals") && ok;
  }
  ok = example::Check(stays.GetPeerCount() == 1 && stays.GetPeer(0) == &tick,
                      "the destroyed signal is unlinked from the listener") &&
       ok;
  return ok ? 0 : 1;
}
