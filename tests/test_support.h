// Fixtures shared by the endpoint suites: a clock the test sets by hand, and handlers that log.
#ifndef EVENT_TESTS_TEST_SUPPORT_H
#define EVENT_TESTS_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "event/event.h"
#include "event/thread_owner.h"

namespace test {

using tSignal = event::cSignal<int, int, int, int, int, int>;
using tSlot = event::cSlot<int, int, int, int, int, int>;
using tCombiner = tSignal::tCombiner;

// Holds an endpoint as a member. Endpoint destructors are not virtual, so compilers rightly warn
// when one is destroyed through a class that is neither final nor the owner of a member; a
// box makes std::optional and std::unique_ptr destroy it as a plain member.
template <class T>
struct cBox {
  template <class... TArgs>
  explicit cBox(TArgs&&... args) : Value(std::forward<TArgs>(args)...) {}
  T Value;
};

// Installs a clock that returns what the test sets and counts its reads; restores the previous
// clock when the test ends.
class cFakeClock {
 public:
  cFakeClock() : mp_Previous(event::SetClock(&Read)) {
    sNow = 0.0;
    sReads = 0;
  }
  cFakeClock(const cFakeClock&) = delete;
  cFakeClock& operator=(const cFakeClock&) = delete;
  ~cFakeClock() { event::SetClock(mp_Previous); }

  void Set(double ms) { sNow = ms; }
  int Reads() const { return sReads; }

 private:
  static double Read() noexcept {
    ++sReads;
    return sNow;
  }

  inline static double sNow = 0.0;
  inline static int sReads = 0;
  event::tClock mp_Previous;
};

// Installs a misuse handler that records each message and returns, so that the operation goes
// on; restores the previous handler when the test ends. Messages from another thread may be read
// once that thread is joined.
class cMisuseLog {
 public:
  cMisuseLog() : mp_Previous(event::SetMisuseHandler(&Record)) { sMessages.clear(); }
  cMisuseLog(const cMisuseLog&) = delete;
  cMisuseLog& operator=(const cMisuseLog&) = delete;
  ~cMisuseLog() { event::SetMisuseHandler(mp_Previous); }

  const std::vector<std::string>& Messages() const { return sMessages; }

 private:
  static void Record(const char* message) { sMessages.emplace_back(message); }

  inline static std::vector<std::string> sMessages;
  event::tMisuseHandler mp_Previous;
};

// Keeps a count of its live copies, so that a test sees which ones were destroyed.
struct cLiveCopies {
  explicit cLiveCopies(int& live) : mp_Live(&live) { ++*mp_Live; }
  cLiveCopies(const cLiveCopies& other) : mp_Live(other.mp_Live) { ++*mp_Live; }
  cLiveCopies& operator=(const cLiveCopies&) = delete;
  ~cLiveCopies() { --*mp_Live; }
  int* mp_Live;
};

// Handlers of every arity that log "<name>(<arguments>)", run an optional action and return
// a set result.
class cRecorder {
 public:
  cRecorder(std::string name, std::vector<std::string>& log, int result = 1)
      : Name(std::move(name)), Log(log), Result(result) {}

  int On0() { return Note({}); }
  int On1(int a) { return Note({a}); }
  int On2(int a, int b) { return Note({a, b}); }
  int On3(int a, int b, int c) { return Note({a, b, c}); }
  int On4(int a, int b, int c, int d) { return Note({a, b, c, d}); }
  int On5(int a, int b, int c, int d, int e) { return Note({a, b, c, d, e}); }

  std::string Name;
  std::vector<std::string>& Log;
  int Result;
  std::function<void()> Action;

 private:
  // The action may destroy this recorder, so nothing of it is touched after the action.
  int Note(std::initializer_list<int> args) {
    std::string entry = Name + "(";
    // Appending piece by piece: g++ 12 in C++20 warns falsely (-Wrestrict) on "," + string.
    for (int arg : args) {
      if (entry.back() != '(') {
        entry += ',';
      }
      entry += std::to_string(arg);
    }
    Log.push_back(entry + ")");
    const int result = Result;
    if (Action) {
      const std::function<void()> action = Action;
      action();
    }
    return result;
  }
};

// A slot of the family of TSlot with a one-argument recording handler, named like its recorder.
template <class TSlot>
class cRecordingSlotOf {
 public:
  cRecordingSlotOf(const char* name, std::vector<std::string>& log, int result = 1)
      : Recorder(name, log, result), Slot(&Recorder, &cRecorder::On1, name) {}

  cRecorder Recorder;
  TSlot Slot;
};
using cRecordingSlot = cRecordingSlotOf<tSlot>;

// A slot that replaces IsValid, as outside code may, to count how often it is asked; it answers
// the slot's own answer unless the test sets Valid to false.
class cValidityProbe final : public tSlot {
 public:
  cValidityProbe(cRecorder* recorder, const char* name) : tSlot(recorder, &cRecorder::On1, name) {}
  bool IsValid() override {
    ++Asked;
    return Valid && tSlot::IsValid();
  }

  int Asked = 0;
  bool Valid = true;
};

template <class TEndpoint>
std::vector<std::string> PeerNames(const TEndpoint& endpoint) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < endpoint.GetPeerCount(); ++i) {
    names.emplace_back(endpoint.GetPeer(i)->GetName());
  }
  return names;
}

}  // namespace test

#endif
