// An event loop that sleeps in poll() until a worker posts: the queue's wakeup writes to an
// eventfd that the loop watches with its other descriptors, so the loop needs neither a timeout
// nor a thread that sits in `cQueue::Wait`.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "check.h"
#include "event/event.h"
#include "event/queue.h"

namespace {

// Called on the posting thread by the first post since the last drain began.
void WriteEvent(void* context) {
  const std::uint64_t one = 1;
  if (write(*static_cast<int*>(context), &one, sizeof one) != sizeof one) {
    example::Check(false, "the wakeup wrote to the eventfd");
  }
}

}  // namespace

int main() {
  constexpr int kSteps = 1000;
  int wake = eventfd(0, EFD_CLOEXEC);
  event::cQueue queue(16);
  queue.SetWakeup(&WriteEvent, &wake);
  int received = 0;
  int wakes = 0;
  auto progress = event::MakeReceiver<int>(
      queue, [&received](int) { ++received; }, "Progress");

  std::thread worker([&progress] {
    event::cSignal<void, int> step("Step");
    auto link = step.Connect(progress);
    for (int i = 0; i < kSteps; ++i) {
      step.Invoke(i);
    }
  });

  while (received < kSteps) {
    pollfd entry{wake, POLLIN, 0};
    if (poll(&entry, 1, 10000) != 1) {  // ten seconds: a lost wake-up
      break;
    }
    std::uint64_t count = 0;
    if (read(wake, &count, sizeof count) == sizeof count) {
      ++wakes;
      queue.Drain();
    }
  }
  worker.join();
  queue.SetWakeup(nullptr, nullptr);
  close(wake);
  return example::Check(received == kSteps && wakes >= 1 && wakes <= kSteps,
                        "the loop slept until woken and received every step")
             ? 0
             : 1;
}
