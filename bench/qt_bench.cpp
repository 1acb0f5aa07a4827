// Qt 5: direct connections from a QObject signal to member-function slots of QObject receivers.
//
// A Qt signal has no combiner: it returns the last slot's result, so the summing cases run the
// same emission. Receivers are QObjects that cost an allocation each, so churn and scaling keep
// them alive and measure connect plus disconnect, the cheaper path for Qt.
#include <memory>
#include <vector>

#include "bench.h"
#include "qt_peer.h"

namespace {

using bench::cQtReceiver;
using bench::cQtSender;

QMetaObject::Connection Wire(cQtSender& sender, cQtReceiver& receiver) {
  return QObject::connect(&sender, &cQtSender::Value, &receiver, &cQtReceiver::OnValue,
                          Qt::DirectConnection);
}

void Emit(benchmark::State& state) {
  std::vector<std::unique_ptr<cQtReceiver>> receivers;
  cQtSender sender;
  for (int i = 0; i < state.range(0); ++i) {
    receivers.push_back(std::make_unique<cQtReceiver>());
    Wire(sender, *receivers.back());
  }
  bench::EmitLoop(state, [&sender](int value) { return sender.Value(value); });
}
BENCH_EMIT("qt", Emit);
BENCH_EMIT_SUM("qt", Emit);

void Churn(benchmark::State& state) {
  std::vector<std::unique_ptr<cQtReceiver>> receivers;
  cQtSender sender;
  for (int i = 0; i < bench::kChurnBase; ++i) {
    receivers.push_back(std::make_unique<cQtReceiver>());
    Wire(sender, *receivers.back());
  }
  cQtReceiver extra;
  for (auto _ : state) {
    QObject::disconnect(Wire(sender, extra));
  }
}
BENCH_CHURN("qt", Churn);

void Lifetime(benchmark::State& state) {
  for (auto _ : state) {
    cQtSender sender;
    cQtReceiver receiver;
    benchmark::DoNotOptimize(&sender);
    benchmark::DoNotOptimize(&receiver);
  }
}
BENCH_LIFETIME("qt", Lifetime);

void Scaling(benchmark::State& state) {
  std::vector<std::unique_ptr<cQtReceiver>> receivers;
  std::vector<QMetaObject::Connection> connections(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < connections.size(); ++i) {
    receivers.push_back(std::make_unique<cQtReceiver>());
  }
  cQtSender sender;
  for (auto _ : state) {
    for (std::size_t i = 0; i < connections.size(); ++i) {
      connections[i] = Wire(sender, *receivers[i]);
    }
    for (auto& connection : connections) {
      QObject::disconnect(connection);
    }
  }
}
BENCH_SCALING("qt", Scaling);

}  // namespace
