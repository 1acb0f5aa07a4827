// Boost.Asio's post in the flood of posted callables: producers hand each call to an io_context
// with boost::asio::post, and the benchmark's thread runs the io_context, as the one thread of an
// Asio program does.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstddef>

#include "queue_flood.h"

namespace {

using bench::cPayload;
using bench::cSink;

class cAsioMailbox {
 public:
  explicit cAsioMailbox(std::size_t /*capacity*/) {}
  void Post(cSink& sink, const cPayload& payload) {
    boost::asio::post(mi_Context, [&sink, payload] { sink(payload); });
  }
  // Blocks until a handler is ready (the work guard keeps run_one from returning with none), then
  // runs every one that is ready, as run() does.
  std::size_t DrainSome() {
    const std::size_t first = mi_Context.run_one();
    return first + mi_Context.poll();
  }

 private:
  boost::asio::io_context mi_Context{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> mi_Work =
      boost::asio::make_work_guard(mi_Context);
};

BENCHMARK(bench::Flood<cAsioMailbox>)->Name("QueuePost/asio")->Apply(bench::FloodRows);

}  // namespace
