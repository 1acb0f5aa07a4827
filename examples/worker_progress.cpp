// A worker thread reports its progress to the main thread, as a Qt worker emits to an object of
// the GUI thread. The main thread owns the queue and a receiver that holds the callable; the
// worker owns its signal and the link to the receiver, and emits as usual. Each emission posts a
// copy of its argument, which stays pending even after the worker and its link are gone: the
// main thread runs every delivery when it drains the queue. No endpoint is ever touched by two
// threads.
#include <thread>
#include <vector>

#include "check.h"
#include "event/event.h"
#include "event/queue.h"

int main() {
  constexpr int kSteps = 5;
  event::cQueue queue(16);  // cells for 16 pending deliveries; more go to an overflow list
  std::vector<int> seen;    // touched by the deliveries only, so by the main thread only
  auto report = event::MakeReceiver<int>(
      queue, [&seen](int percent) { seen.push_back(percent); }, "Report");

  std::thread worker([&report] {
    event::cSignal<void, int> progress("Progress");
    auto link = progress.Connect(report);  // made on the worker's thread, which owns it
    for (int step = 1; step <= kSteps; ++step) {
      progress.Invoke(step * 100 / kSteps);
    }
  });  // the worker ends, its link with it: what it posted is still delivered

  worker.join();
  queue.Drain();
  return example::Check(seen == std::vector<int>{20, 40, 60, 80, 100},
                        "the main thread saw every step, in order, after the worker ended")
             ? 0
             : 1;
}
