// The model-based fuzzer of the event core: every operation of the input's script runs on the
// library and on the reference model, and the two must agree on every trace line and on every
// endpoint's state, while the library's lists keep their invariants. Each script runs twice: on a
// family with a result and on one without.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "core_driver.h"
#include "core_model.h"
#include "core_script.h"

namespace fuzz {
namespace {

// The library's own lists: no self link, only signal-slot links, no duplicate, every link
// known to both sides, nothing destroyed listed.
template <class R>
std::string CheckLinks(const cDriver<R>& driver, const tEndpoint<R>& endpoint, int serial) {
  // Returns the first broken rule as text, or an empty string when the list passes. An endpoint
  // without peers passes at once.
  const std::string who = "#" + std::to_string(serial);
  for (std::size_t i = 0; i < endpoint.GetPeerCount(); ++i) {
    const tEndpoint<R>* const peer = endpoint.GetPeer(i);
    const std::string where = who + " place " + std::to_string(i) + ": ";
    // This test comes first because the later ones call methods on the peer, which needs a live
    // object. A negative serial means the driver knows no living endpoint at that pointer.
    if (driver.SerialOf(peer) < 0) {
      return where + "lists an endpoint that is not alive";
    }
    if (peer == &endpoint) {
      return where + "lists itself";
    }
    if (peer->GetIsSignal() == endpoint.GetIsSignal()) {
      return where + "lists an endpoint of its own kind";
    }
    // Looking only at earlier places is enough: a peer at places 1 and 3 is found when i is 3 and
    // j is 1.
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

// The results that only a family with a result has: the gate's substitutes and the signal's
// initial result.
template <class R>
bool SameResults(const typename cDriver<R>::cPlace& place, const cModel::cEndpoint& expected) {
  // The branch must be constexpr: for void the other one is discarded and not instantiated, so the
  // calls in it need not compile for that family.
  if constexpr (std::is_void_v<R>) {
    return true;
  } else {
    const tEndpoint<R>& actual = *place.Endpoint;
    // The busy result is fixed by kind, 1 for a signal and 0 for a slot, just as the model's Gate
    // returns it when the family has a result. The initial result is compared only where the place
    // has a signal.
    return actual.GetBlockedResult() == expected.BlockedResult &&
           actual.GetBusyResult() == (expected.IsSignal ? 1 : 0) &&
           (place.Signal == nullptr || place.Signal->GetInitialResult() == expected.InitialResult);
  }
}

// Returns the first difference found, or an empty string. The peers are compared with the model
// first, and the library's own list rules are checked last.
template <class R>
std::string CompareEndpoint(const cDriver<R>& driver, const typename cDriver<R>::cPlace& place,
                            const cModel& model) {
  // The serial is a valid index here because CompareState has already matched it with the model's
  // serial for the same place.
  const cModel::cEndpoint& expected = model.Endpoints[place.Serial];
  tEndpoint<R>& actual = *place.Endpoint;
  const std::string who = "#" + std::to_string(place.Serial) + ": ";
  std::vector<int> peers;
  for (std::size_t i = 0; i < actual.GetPeerCount(); ++i) {
    peers.push_back(driver.SerialOf(actual.GetPeer(i)));
  }
  // The vectors must match in order too, since a signal calls its slots in list order: #2 #5
  // against #5 #2 is a difference.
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
  if (actual.GetTimeout() != expected.Timeout) {
    return who + "timeout differs from the model";
  }
  if (actual.IsBlocked() != expected.Blocked) {
    return who + (expected.Blocked ? "not blocked" : "blocked") + ", unlike in the model";
  }
  // The times are compared exactly, without a tolerance, so both sides have to store the very same
  // clock value.
  if (actual.GetLastCallMs() != expected.LastCallMs) {
    return who + "last call at " + std::to_string(actual.GetLastCallMs()) + ", the model has " +
           std::to_string(expected.LastCallMs);
  }
  // Between operations no call is running, so a busy flag on either side is an error even if both
  // sides agree on it.
  if (actual.IsBusy() || expected.Busy) {
    return who + "still busy after the operation";
  }
  if (!SameResults<R>(place, expected)) {
    return who + "blocked, busy or initial result differs from the model";
  }
  return CheckLinks(driver, actual, place.Serial);
}

template <class R>
std::string CompareState(const cDriver<R>& driver, const cModel& model) {
  if (driver.Links.Size() != static_cast<std::size_t>(model.HeldCount())) {
    return "the connections hold " + std::to_string(driver.Links.Size()) + " slots, the model " +
           std::to_string(model.HeldCount());
  }
  for (int index = 0; index < kPoolSize; ++index) {
    const typename cDriver<R>::cPlace& place = driver.Places[index];
    // An empty place has to be empty on both sides. This must hold before CompareEndpoint uses the
    // serial to index the model's records.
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

// Prints the script up to and including the failed operation, then both traces, and aborts so that
// the fuzzer registers the input as a crash.
[[noreturn]] void Fail(const char* family, const std::vector<cOp>& script, std::size_t failed,
                       const std::string& problem, const std::vector<std::string>& expected,
                       const std::vector<std::string>& actual) {
  std::fprintf(stderr, "event core differs from its model in the family %s: %s\nscript:\n", family,
               problem.c_str());
  for (std::size_t i = 0; i < script.size() && i <= failed; ++i) {
    std::fprintf(stderr, "%s %3zu %s\n", i == failed ? ">>" : "  ", i, OpText(script[i]).c_str());
  }
  // Lines are matched by index, so one missing line also marks those after it. With A B C against
  // A C, the first list has B and C marked and the second has C.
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

// Runs one family from a fresh model and driver. The script must outlive the model, whose records
// keep pointers to its operations.
template <class R>
void Run(const std::vector<cOp>& script) {
  const char* const family = std::is_void_v<R> ? "void" : "int";
  // The traces are declared before the model, which keeps a pointer to its own, so they are
  // destroyed after it.
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  cModel model(expected, !std::is_void_v<R>);
  cDriver<R> driver(actual);
  for (std::size_t i = 0; i < script.size(); ++i) {
    Apply(model, script[i]);
    Apply(driver, script[i]);
    // Comparing after each operation, not at the end, makes the report name the first one that
    // diverges.
    if (expected != actual) {
      Fail(family, script, i, "the traces differ", expected, actual);
    }
    const std::string problem = CompareState(driver, model);
    if (!problem.empty()) {
      Fail(family, script, i, problem, expected, actual);
    }
    // Emptied in place, because the model goes on writing to the same vector; the next comparison
    // then covers one operation only.
    expected.clear();
    actual.clear();
  }
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes are decoded once, so both families run the same operations. A difference aborts
  // inside Run, so the return is reached only when both agree.
  const std::vector<fuzz::cOp> script = fuzz::cScriptReader(data, size).ReadAll();
  fuzz::Run<int>(script);
  fuzz::Run<void>(script);
  return 0;
}
