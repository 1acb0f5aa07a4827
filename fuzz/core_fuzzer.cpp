// The model-based fuzzer of the event core: every operation of the input's script runs on the
// library and on the reference model, and the two must agree on every trace line and on every
// endpoint's state, while the library's lists keep their invariants.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_driver.h"
#include "core_model.h"
#include "core_script.h"

namespace fuzz {
namespace {

// The library's own lists: no self link, only signal-slot links, no duplicate, every link
// known to both sides, nothing destroyed listed.
std::string CheckLinks(const cDriver& driver, const tEndpoint& endpoint, int serial) {
  const std::string who = "#" + std::to_string(serial);
  for (std::size_t i = 0; i < endpoint.GetPeerCount(); ++i) {
    const tEndpoint* const peer = endpoint.GetPeer(i);
    const std::string where = who + " place " + std::to_string(i) + ": ";
    if (driver.SerialOf(peer) < 0) {
      return where + "lists an endpoint that is not alive";
    }
    if (peer == &endpoint) {
      return where + "lists itself";
    }
    if (peer->GetIsSignal() == endpoint.GetIsSignal()) {
      return where + "lists an endpoint of its own kind";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (endpoint.GetPeer(j) == peer) {
        return where + "lists a peer twice";
      }
    }
    bool listsBack = false;
    for (std::size_t j = 0; j < peer->GetPeerCount(); ++j) {
      listsBack = listsBack || peer->GetPeer(j) == &endpoint;
    }
    if (!listsBack) {
      return where + "its peer does not list it";
    }
  }
  return "";
}

std::string CompareEndpoint(const cDriver& driver, const cDriver::cPlace& place,
                            const cModel& model) {
  const cModel::cEndpoint& expected = model.Endpoints[place.Serial];
  tEndpoint& actual = *place.Endpoint;
  const std::string who = "#" + std::to_string(place.Serial) + ": ";
  std::vector<int> peers;
  for (std::size_t i = 0; i < actual.GetPeerCount(); ++i) {
    peers.push_back(driver.SerialOf(actual.GetPeer(i)));
  }
  if (peers != expected.Peers) {
    std::string text = who + "peers are";
    for (int peer : peers) {
      text += " #" + std::to_string(peer);
    }
    text += ", the model has";
    for (int peer : expected.Peers) {
      text += " #" + std::to_string(peer);
    }
    return text;
  }
  if (expected.Name != actual.GetName()) {
    return who + "name \"" + actual.GetName() + "\", the model has \"" + expected.Name + "\"";
  }
  if ((actual.GetIsSignal() == 1) != expected.IsSignal || actual.IsValid() != expected.Valid) {
    return who + "kind or validity differs from the model";
  }
  if (actual.GetTimeout() != expected.Timeout ||
      (expected.TimeoutSet && actual.GetBlockedResult() != expected.BlockedResult)) {
    return who + "timeout settings differ from the model";
  }
  if (actual.GetLastCallMs() != expected.LastCallMs) {
    return who + "last call at " + std::to_string(actual.GetLastCallMs()) + ", the model has " +
           std::to_string(expected.LastCallMs);
  }
  if (actual.IsBusy() || expected.Busy) {
    return who + "still busy after the operation";
  }
  if (actual.GetBusyResult() != (expected.IsSignal ? 1 : 0)) {
    return who + "busy result " + std::to_string(actual.GetBusyResult());
  }
  if (place.Signal != nullptr && place.Signal->GetInitialResult() != expected.InitialResult) {
    return who + "initial result differs from the model";
  }
  return CheckLinks(driver, actual, place.Serial);
}

std::string CompareState(const cDriver& driver, const cModel& model) {
  for (int index = 0; index < kPoolSize; ++index) {
    const cDriver::cPlace& place = driver.Places[index];
    if (place.Serial != model.Places[index]) {
      return "place " + std::to_string(index) + " holds #" + std::to_string(place.Serial) +
             ", the model #" + std::to_string(model.Places[index]);
    }
    if (place.Endpoint != nullptr) {
      std::string problem = CompareEndpoint(driver, place, model);
      if (!problem.empty()) {
        return problem;
      }
    }
  }
  return "";
}

[[noreturn]] void Fail(const std::vector<cOp>& script, std::size_t failed,
                       const std::string& problem, const std::vector<std::string>& expected,
                       const std::vector<std::string>& actual) {
  std::fprintf(stderr, "event core differs from its model: %s\nscript:\n", problem.c_str());
  for (std::size_t i = 0; i < script.size() && i <= failed; ++i) {
    std::fprintf(stderr, "%s %3zu %s\n", i == failed ? ">>" : "  ", i, OpText(script[i]).c_str());
  }
  const auto print = [](const char* title, const std::vector<std::string>& lines,
                        const std::vector<std::string>& other) {
    std::fprintf(stderr, "%s:\n", title);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool differs = i >= other.size() || lines[i] != other[i];
      std::fprintf(stderr, "%s %s\n", differs ? "!!" : "  ", lines[i].c_str());
    }
  };
  print("model trace of the last operation", expected, actual);
  print("library trace of the last operation", actual, expected);
  std::abort();
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz;
  const std::vector<cOp> script = cScriptReader(data, size).ReadAll();
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  cModel model(expected);
  cDriver driver(actual);
  for (std::size_t i = 0; i < script.size(); ++i) {
    Apply(model, script[i]);
    Apply(driver, script[i]);
    if (expected != actual) {
      Fail(script, i, "the traces differ", expected, actual);
    }
    const std::string problem = CompareState(driver, model);
    if (!problem.empty()) {
      Fail(script, i, problem, expected, actual);
    }
    expected.clear();
    actual.clear();
  }
  return 0;
}
