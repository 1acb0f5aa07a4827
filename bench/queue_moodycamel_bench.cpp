// moodycamel's BlockingConcurrentQueue in the flood: a lock-free anchor for cQueue. Each item
// carries a call, a function pointer, its target and the payload, as a cQueue cell does; the queue
// keeps no order across producers and cancels nothing.
#include <blockingconcurrentqueue.h>

#include <chrono>
#include <cstddef>

#include "queue_flood.h"

namespace {

using bench::cPayload;
using bench::cSink;

struct cCall {
  void (*mp_Run)(cSink& sink, const cPayload& payload);
  cSink* mp_Sink;
  cPayload Payload;
};

class cMoodycamelMailbox {
 public:
  explicit cMoodycamelMailbox(std::size_t capacity) : mi_Calls(capacity) {}
  void Post(cSink& sink, const cPayload& payload) {
    mi_Calls.enqueue(cCall{[](cSink& to, const cPayload& value) { to(value); }, &sink, payload});
  }
  // Takes what is there in bulk, as the queue is meant to be drained.
  std::size_t DrainSome() {
    const std::size_t taken = mi_Calls.wait_dequeue_bulk_timed(
        mi_Taken, kBulk, std::chrono::milliseconds(bench::kWaitMs));
    for (std::size_t i = 0; i < taken; ++i) {
      mi_Taken[i].mp_Run(*mi_Taken[i].mp_Sink, mi_Taken[i].Payload);
    }
    return taken;
  }

 private:
  static constexpr std::size_t kBulk = 256;
  moodycamel::BlockingConcurrentQueue<cCall> mi_Calls;
  cCall mi_Taken[kBulk] = {};
};

BENCHMARK(bench::Flood<cMoodycamelMailbox>)->Name("QueueFlood/moodycamel")->Apply(bench::FloodRows);

}  // namespace
