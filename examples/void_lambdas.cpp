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
  // A lambda that takes fewer arguments than the signal passes gets the first ones: this one
  // takes none, so every emission calls it.
  int saves = 0;
  auto tally = event::MakeSlot<void, const char*, int>([&saves] { ++saves; }, "Tally");

  saved.Connect(&logger, true);
  saved.Connect(&counter, true);
  saved.Connect(&tally, true);

  // A lambda is called by every Invoke that passes at least the arguments it takes: the
  // two-argument ones reach all three, the one without arguments only the tally.
  saved.Invoke("notes.txt", 120);
  saved.Invoke("todo.txt", 30);
  saved.Invoke();
  bool ok =
      example::Check(log == "notes.txt:120 todo.txt:30 ", "the logger saw both saves in order");
  ok = example::Check(bytesWritten == 150, "the counter added 120 + 30 bytes") && ok;
  ok = example::Check(saves == 3, "the tally counted every call, the one without arguments too") &&
       ok;
  return ok ? 0 : 1;
}
