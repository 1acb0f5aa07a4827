// Qt 5's queued call in the flood, and its blocking queued call's round trip: a QObject that lives
// in a QThread with its event loop, and producers that post each call to it with
// QMetaObject::invokeMethod and Qt::QueuedConnection, which allocates an event per post. The event
// loop is the draining thread; the benchmark's thread only waits for the last delivery.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "queue_flood.h"

namespace {

using bench::cPayload;
using bench::cSink;

// Event loops want an application object; made once, on the benchmark's thread.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "queue_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

// Counts the deliveries on the event loop's thread and tells the waiting thread of the last one.
class cDone {
 public:
  void Expect(std::size_t total) {
    mi_Total = total;
    mi_Delivered = 0;
    mi_Finished = false;
  }
  // Called on the event loop's thread only.
  void Delivered() {
    if (++mi_Delivered == mi_Total) {
      const std::lock_guard lock(mi_Mutex);
      mi_Finished = true;
      mi_Wake.notify_one();
    }
  }
  void WaitForAll() {
    std::unique_lock lock(mi_Mutex);
    mi_Wake.wait(lock, [this] { return mi_Finished; });
  }

 private:
  std::mutex mi_Mutex;
  std::condition_variable mi_Wake;
  std::size_t mi_Total = 0;
  std::size_t mi_Delivered = 0;
  bool mi_Finished = false;
};

void QtFlood(benchmark::State& state) {
  Application();
  const auto producers = static_cast<int>(state.range(0));
  const int perProducer = bench::FloodPerProducer(producers);
  const auto total = static_cast<std::size_t>(perProducer) * static_cast<std::size_t>(producers);
  QThread loop;
  QObject receiver;
  receiver.moveToThread(&loop);
  loop.start();
  cSink sink;
  cDone done;
  for (auto _ : state) {
    done.Expect(total);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&receiver, &sink, &done, perProducer, p] {
        for (int i = 0; i < perProducer; ++i) {
          const cPayload payload{i, p};
          QMetaObject::invokeMethod(
              &receiver,
              [&sink, &done, payload] {
                sink(payload);
                done.Delivered();
              },
              Qt::QueuedConnection);
        }
      });
    }
    done.WaitForAll();
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  loop.quit();
  loop.wait();
  bench::CountFlood(state, total);
  benchmark::DoNotOptimize(sink.Total);
}

// A blocking call's round trip: invokeMethod with Qt::BlockingQueuedConnection to a QObject in a
// QThread's event loop, which runs the functor and hands back its result.
void QtBlockingCall(benchmark::State& state) {
  Application();
  QThread loop;
  QObject receiver;
  receiver.moveToThread(&loop);
  loop.start();
  int value = 0;
  for (auto _ : state) {
    int answer = 0;
    QMetaObject::invokeMethod(
        &receiver, [value] { return value + 1; }, Qt::BlockingQueuedConnection, &answer);
    value = answer;
  }
  loop.quit();
  loop.wait();
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(value);
}

BENCHMARK(QtFlood)->Name("QueueFlood/qt")->Apply(bench::FloodRows);
BENCHMARK(QtBlockingCall)->Name("BlockingCall/qt")->UseRealTime()->MinTime(0.5);

}  // namespace
