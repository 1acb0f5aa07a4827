// A worker thread reports its progress to the main thread through a queue. The worker owns its
// signal and a queued slot, and emits as usual; each emission posts a copy of its argument, and
// the main thread, which owns the queue, runs the deliveries when it drains it. No endpoint is
// ever touched by two threads.
#include <thread>
#include <vector>

#include "check.h"
#include "event/event.h"
#include "event/queue.h"

int main() {
  constexpr int kSteps = 5;
  event::cQueue queue(16);  // cells for 16 pending deliveries; more go to an overflow list
  std::vector<int> seen;    // touched by the deliveries only, so by the main thread only
  bool done = false;

  std::thread worker([&queue, &seen, &done] {
    event::cSignal<void, int> progress("Progress");
    // The slot belongs to the worker; its callable runs on the main thread.
    auto report = event::MakeQueuedSlot<int>(
        queue,
        [&seen, &done](int percent) {
          seen.push_back(percent);
          done = percent == 100;
        },
        "Report");
    progress.Connect(&report, true);
    for (int step = 1; step <= kSteps; ++step) {
      progress.Invoke(step * 100 / kSteps);
    }
    // Destroying the slot would drop what is still pending: wait until all of it has run.
    while (queue.GetPending() != 0) {
      std::this_thread::yield();
    }
  });

  while (!done) {
    queue.Wait(1000);  // sleeps until the worker posts, or a second at most
    queue.Drain();
  }
  worker.join();
  return example::Check(seen == std::vector<int>{20, 40, 60, 80, 100},
                        "the main thread saw every step, in order")
             ? 0
             : 1;
}
