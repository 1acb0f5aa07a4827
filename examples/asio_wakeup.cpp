// A Boost.Asio io_context runs the queue's deliveries: the queue's wakeup posts a drain to the
// io_context, so that its thread runs them among its other handlers and sleeps in between.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <thread>

#include "check.h"
#include "event/event.h"
#include "event/queue.h"

namespace {

int Run() {
  constexpr int kSteps = 1000;
  boost::asio::io_context loop;
  auto work = boost::asio::make_work_guard(loop);
  event::cQueue queue(16);
  struct cLoop {
    boost::asio::io_context& Context;
    event::cQueue& Queue;
  } target{loop, queue};
  // The wakeup runs on the posting thread; asio::post hands the drain to the loop's thread.
  queue.SetWakeup(
      [](void* context) {
        auto* const self = static_cast<cLoop*>(context);
        boost::asio::post(self->Context, [self] { self->Queue.Drain(); });
      },
      &target);

  int received = 0;
  auto progress = event::MakeReceiver<int>(
      queue,
      [&received, &work](int) {
        if (++received == kSteps) {
          work.reset();  // the loop returns once nothing is left to run
        }
      },
      "Progress");
  std::thread worker([&progress] {
    event::cSignal<void, int> step("Step");
    auto link = step.Connect(progress);
    for (int i = 0; i < kSteps; ++i) {
      step.Invoke(i);
    }
  });
  // This thread owns the queue and runs the loop: every drain runs here.
  loop.run();
  worker.join();
  queue.SetWakeup(nullptr, nullptr);
  return example::Check(received == kSteps, "the io_context ran every delivery") ? 0 : 1;
}

}  // namespace

// Asio reports its failures by exceptions.
int main() {
  try {
    return Run();
  } catch (const std::exception& error) {
    return example::Check(false, error.what()) ? 0 : 1;
  }
}
