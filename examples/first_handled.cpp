// A combiner can end an emission early: a chain of handlers where the first one that handles a
// command stops the walk, and the emission answers whether anyone did.
#include <cstdio>

#include "check.h"
#include "event/event.h"

namespace {

using tCommandSignal = event::cSignal<bool, char>;

class cHandler final : public event::cSlot<bool, char> {
 public:
  cHandler(const char* name, char command)
      : cSlot(this, &cHandler::Handle, name), mi_Command(command) {}
  int Calls = 0;

 private:
  bool Handle(char command) {
    ++Calls;
    if (command != mi_Command) {
      return false;
    }
    std::printf("%s handles '%c'\n", GetName(), command);
    return true;
  }

  char mi_Command;
};

bool UntilHandled(bool* handled, bool peerHandled) {
  *handled = peerHandled;
  return !peerHandled;
}

}  // namespace

int main() {
  tCommandSignal command("Command");
  cHandler save("Save", 's');
  cHandler quit("Quit", 'q');
  cHandler help("Help", 'h');
  command.Connect(&save, true);
  command.Connect(&quit, true);
  command.Connect(&help, true);
  command.SetCombiner(event::cFreeFunctor<bool, bool*, bool>(&UntilHandled), false);

  bool ok = example::Check(command.Invoke('q'), "'q' is handled");
  ok = example::Check(save.Calls == 1 && quit.Calls == 1 && help.Calls == 0,
                      "the walk stopped at Quit, before Help") &&
       ok;
  ok = example::Check(!command.Invoke('x'), "nobody handles 'x'") && ok;
  ok = example::Check(help.Calls == 1, "an unhandled command reaches every handler") && ok;
  return ok ? 0 : 1;
}
