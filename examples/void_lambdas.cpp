// A signal that returns nothing, with lambdas as slots: every linked slot runs, in order, and
// each lambda lives inside its slot with whatever it captures, so nothing is allocated for it.
#include <string>

#include "check.h"
#include "event/event.h"

int main() {
  event::cSignal<void, const char*, int> saved("Saved");
  std::string log;
  int bytesWritten = 0;

  // MakeSlot returns the slot by value; it is built in place, since endpoints cannot move.
  auto logger = event::MakeSlot<void, const char*, int>(
      [&log](const char* file, int bytes) {
        log += std::string(file) + ":" + std::to_string(bytes) + " ";
      },
      "Logger");
  auto counter = event::MakeSlot<void, const char*, int>(
      [&bytesWritten](const char* /*file*/, int bytes) { bytesWritten += bytes; }, "Counter");
  // A lambda that takes fewer arguments than the signal passes gets the first ones.
  int saves = 0;
  auto tally = event::MakeSlot<void, const char*, int>([&saves] { ++saves; }, "Tally");

  saved.Connect(&logger, true);
  saved.Connect(&counter, true);
  saved.Connect(&tally, true);

  // The argument count picks the handlers of that arity: only the two-argument Invoke reaches
  // the first two lambdas, and only the one without arguments reaches the tally.
  saved.Invoke("notes.txt", 120);
  saved.Invoke("todo.txt", 30);
  saved.Invoke();
  bool ok =
      example::Check(log == "notes.txt:120 todo.txt:30 ", "the logger saw both saves in order");
  ok = example::Check(bytesWritten == 150, "the counter added 120 + 30 bytes") && ok;
  ok = example::Check(saves == 1, "the tally counted the call without arguments") && ok;
  return ok ? 0 : 1;
}
