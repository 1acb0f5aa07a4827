// Handlers that do not fit their slot's family, an argument or a posted callable too large for a
// queue's cell, a queued or receiving callable that cannot take the copies a delivery passes it,
// as rvalues, a signal whose arguments or result do not fit a receiver, a temporary capturing
// combiner too large to keep, and a link made in one line that is blocked in the statement that
// ends it. Each CASE must fail to compile, and the first error must be the library's
// own sentence; CASE 0 must compile, which proves the harness.
#include <array>
#include <string>

#include "event/event.h"
#include "event/queue.h"

using tSlot = event::cSlot<int, int, int>;

struct cHandlers {
  int Fits(int value) { return value; }
  std::string ReturnsText(int) { return {}; }
  int TakesLong(long value) { return static_cast<int>(value); }
  int TakesThree(int, int, int) { return 0; }
};

int FreeFits(int value) { return value; }
std::string FreeReturnsText(int) { return {}; }
int FreeTakesThree(int, int, int) { return 0; }

int main() {
  cHandlers handlers;
#if CASE == 0
  tSlot member(&handlers, &cHandlers::Fits, "Member");
  tSlot free(&FreeFits, "Free");
  auto callable = event::MakeSlot<int, int, int>([](int value) { return value; }, "Callable");
  event::cSignal<int, int> kept("Kept");
  kept.SetCombiner(
      [calls = 0](int* running, int result) mutable { return *running = result + ++calls, true; },
      0);
  event::cQueue queue(1);
  auto queued = event::MakeQueuedSlot<void(int)>(
      queue, [](int) {}, "Signature");
  auto receiver = event::MakeReceiver<void(int)>(
      queue, [](int value) { return value; }, "Receiver");
  event::cSignal<long, int, double> signal("Signal");
  auto link = signal.Connect(receiver, event::kBlocking);
  queue.Post([big = std::array<char, 56>{}] { static_cast<void>(big); });
#elif CASE == 1
  tSlot slot(&handlers, &cHandlers::ReturnsText, "Member");
#elif CASE == 2
  tSlot slot(&handlers, &cHandlers::TakesLong, "Member");
#elif CASE == 3
  tSlot slot(&FreeReturnsText, "Free");
#elif CASE == 4
  tSlot slot(&FreeTakesThree, "Free");
#elif CASE == 5
  tSlot slot(&handlers, event::Method<&cHandlers::TakesLong>, "Method");
#elif CASE == 6
  auto slot = event::MakeSlot<int, int, int>([](const std::string&) { return 0; }, "Callable");
#elif CASE == 7
  auto slot = event::MakeSlot<int, int, int>([](int) { return std::string(); }, "Callable");
#elif CASE == 8
  tSlot slot(&handlers, event::Method<&cHandlers::ReturnsText>, "Method");
#elif CASE == 9
  tSlot slot(event::Function<&FreeReturnsText>, "Function");
#elif CASE == 10
  tSlot slot(&handlers, event::Method<&cHandlers::TakesThree>, "Method");
#elif CASE == 11
  tSlot slot(event::Function<&FreeTakesThree>, "Function");
#elif CASE == 12
  event::cQueue queue(1);
  auto slot = event::MakeQueuedSlot<std::array<char, 65> >(
      queue, [](const std::array<char, 65>&) {}, "TooLarge");
#elif CASE == 13
  event::cQueue queue(1);
  auto slot = event::MakeQueuedSlot<int>(
      queue, [](auto& value) { ++value; }, "TakesAnLvalue");
#elif CASE == 14
  event::cSignal<int, int> signal("Signal");
  std::string separator = ", ";
  signal.SetCombiner(
      [separator](int* running, int result) { return *running += result, !separator.empty(); }, 0);
#elif CASE == 15
  event::cSignal<int, int> signal("Signal");
  signal.Connect([](int value) { return value; }, "Counter").SetBlocked(false);
#elif CASE == 16
  event::cQueue queue(1);
  queue.Post([big = std::array<char, 65>{}] { static_cast<void>(big); });
#elif CASE == 17
  event::cQueue queue(1);
  auto receiver = event::MakeReceiver<int>(
      queue, [](int) {}, "Receiver");
  event::cSignal<void, std::string> signal("Signal");
  auto link = signal.Connect(receiver);
#elif CASE == 18
  event::cQueue queue(1);
  auto receiver = event::MakeReceiver<int>(
      queue, [](int) { return std::string(); }, "Receiver");
  event::cSignal<int, int> signal("Signal");
  auto link = signal.Connect(receiver, event::kBlocking);
#elif CASE == 19
  event::cQueue queue(1);
  auto receiver = event::MakeReceiver<int>(
      queue, [](int& value) { ++value; }, "TakesAnLvalue");
#elif CASE == 20
  event::cQueue queue(1);
  queue.Post([](int value) { static_cast<void>(value); });
#endif
  return 0;
}
