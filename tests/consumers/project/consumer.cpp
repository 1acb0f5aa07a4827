// A consumer of the installed or embedded library: the headers are found, the version matches the
// project's, and a signal reaches a slot.
#include <cstdio>

#include "event/event.h"
#include "event/version.h"

static_assert(EVENT_VERSION_MAJOR == EVENT_EXPECTED_MAJOR &&
                  EVENT_VERSION_MINOR == EVENT_EXPECTED_MINOR &&
                  EVENT_VERSION_PATCH == EVENT_EXPECTED_PATCH,
              "event/version.h does not carry the project version");

namespace {

class cDoubler final : public event::cSlot<int, int> {
 public:
  cDoubler() : cSlot(this, &cDoubler::Double, "Doubler") {}

 private:
  int Double(int value) { return 2 * value; }
};

bool Keep(int* result, int peerResult) {
  *result = peerResult;
  return true;
}

}  // namespace

int main() {
  event::cSignal<int, int> signal("Consumer");
  cDoubler doubler;
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Keep), 0);
  if (!signal.Connect(&doubler, true) || signal.Invoke(21) != 42) {
    std::puts("the signal did not reach the slot");
    return 1;
  }
  std::printf("event %d.%d.%d works\n", EVENT_VERSION_MAJOR, EVENT_VERSION_MINOR,
              EVENT_VERSION_PATCH);
  return 0;
}
