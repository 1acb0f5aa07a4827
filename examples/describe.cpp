// Describe writes an endpoint's links as one line of text, for logs and debugging.
#include <cstdio>
#include <cstring>

#include "check.h"
#include "event/event.h"

namespace {

class cKeyHandler final : public event::cSlot<int, char> {
 public:
  explicit cKeyHandler(const char* name) : cSlot(this, &cKeyHandler::OnKey, name) {}
  char LastKey = 0;

 private:
  int OnKey(char key) {
    LastKey = key;
    return 0;
  }
};

}  // namespace

int main() {
  event::cSignal<int, char> keys("Keys");
  cKeyHandler digits("Digits");
  cKeyHandler letters("Letters");
  char text[128];

  bool ok = example::Check(keys.Describe(text, sizeof text) &&
                               std::strcmp(text, "Signal Keys is connected to: Nothing\n") == 0,
                           "an unlinked signal is connected to nothing");
  std::fputs(text, stdout);

  keys.Connect(&digits, true);
  keys.Connect(&letters, true);
  ok = example::Check(keys.Describe(text, sizeof text) &&
                          std::strcmp(text, "Signal Keys is connected to: Digits, Letters") == 0,
                      "the signal lists its slots in calling order") &&
       ok;
  std::puts(text);
  ok = example::Check(digits.Describe(text, sizeof text) &&
                          std::strcmp(text, "Slot Digits is connected to: Keys") == 0,
                      "a slot lists its signals") &&
       ok;
  std::puts(text);

  // The buffer must hold the name and 50 more bytes; nothing is written to a smaller one.
  ok = example::Check(!keys.Describe(text, 40), "a buffer that is too small is refused") && ok;
  return ok ? 0 : 1;
}
