// A worker asks the main thread for a value and waits for the answer, as with Qt's blocking
// queued connection: the worker's signal has a result, its link to the main thread's receiver is
// blocking, and the emission returns what the receiver's callable computed on the main thread.
#include <thread>

#include "check.h"
#include "event/event.h"
#include "event/queue.h"

int main() {
  event::cQueue queue(8);
  int settingsRead = 0;  // touched on the main thread only
  auto settings = event::MakeReceiver<int>(
      queue,
      [&settingsRead](int key) {
        ++settingsRead;
        return key * 10;
      },
      "Settings");

  int answer = 0;
  std::thread worker([&settings, &answer] {
    event::cSignal<int, int> lookUp("LookUp");
    lookUp.SetCombiner([](int* running, int result) { return *running = result, true; }, 0);
    auto link = lookUp.Connect(settings, event::kBlocking);
    answer = lookUp.Invoke(4);  // waits until the main thread has run the call
  });

  while (queue.Drain() == 0) {
    queue.Wait(1000);
  }
  worker.join();
  // On the queue's own thread a blocking link calls directly instead of waiting for itself.
  event::cSignal<int, int> local("Local");
  auto direct = local.Connect(settings, event::kBlocking);
  const int here = direct.Invoke(5);
  return example::Check(answer == 40 && here == 50 && settingsRead == 2,
                        "the worker waited for the main thread's answer")
             ? 0
             : 1;
}
