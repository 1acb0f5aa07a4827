// A program that has nothing of the library but single_include/event.h: what the README and the
// guide show, from the first example to a worker thread that reports through a queue, builds from
// that one file and works.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "event.h"

// The EVENT_EXPECTED_ values are not set in this program; the build has to supply them, or the
// assertion does not compile.
static_assert(EVENT_VERSION_MAJOR == EVENT_EXPECTED_MAJOR &&
                  EVENT_VERSION_MINOR == EVENT_EXPECTED_MINOR &&
                  EVENT_VERSION_PATCH == EVENT_EXPECTED_PATCH,
              "the single header does not carry the project version");

namespace {

// A plain int is enough because Check is called on the main thread only.
int failures = 0;

// Reports and counts a failure but goes on, so one run shows the outcome of every check.
void Check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  failures += ok ? 0 : 1;
}

struct cDoubler {
  int Twice(int value) { return 2 * value; }
};

class cTitleBar {
 public:
  explicit cTitleBar(event::tSignal<void(const std::string&)>& renamed) {
    // The lambda captures this, so a title bar has to stay at its address while it is linked.
    mi_Links.Connect(renamed, [this](const std::string& name) { mi_Title = name; });
  }

  std::string mi_Title;

 private:
  // Declared after mi_Title and so destroyed before it: the link is gone before the string that
  // its lambda writes to.
  event::cConnections mi_Links;
};

void FirstExample() {
  event::tSignal<int(int)> changed("Changed");
  int printed = 0;
  // The handle must be kept in a variable, as the link lasts only as long as it does.
  auto print = changed.Connect([&printed](int value) { return printed = value; });
  cDoubler doubler;
  event::tSlot<int(int)> twice(&doubler, &cDoubler::Twice, "Twice");
  changed.Connect(&twice, true);
  changed.SetCombiner(
      [](int* total, int result) {
        *total += result;
        return true;
      },
      0);
  // The left operand of && runs first, so printed is read after the emission has set it. The
  // lambda answers 21 and Twice 42, which the combiner adds to 63.
  Check(changed.Invoke(21) == 21 + 42 && printed == 21, "a lambda and a member slot are summed");
}

void Groups() {
  event::tSignal<void(int)> frame("Frame");
  std::vector<int> order;
  // The three links are made in the reverse of the expected order: called as linked, they would
  // give 99, 10, 0.
  auto last = frame.Connect([&order](int) { order.push_back(99); });
  auto render = frame.ConnectInGroup([&order](int) { order.push_back(10); }, 10);
  auto physics = frame.ConnectInGroup([&order](int) { order.push_back(0); }, 0);
  frame.Invoke(1);
  Check(order == std::vector<int>{0, 10, 99}, "groups run by number, before the slots at the end");
}

void ReceiverOwnsItsLinks() {
  event::tSignal<void(const std::string&)> renamed("Renamed");
  {
    cTitleBar bar(renamed);
    renamed.Invoke("draft.txt");
    Check(bar.mi_Title == "draft.txt" && renamed.GetPeerCount() == 1,
          "cConnections links a lambda that captures its receiver");
  }
  Check(renamed.GetPeerCount() == 0, "the receiver's links end with it");
  // Emits once more after the bar is gone; a link left behind would call a lambda whose this no
  // longer exists.
  renamed.Invoke("after.txt");
}

void TrackedReceiver() {
  event::tSignal<void(int)> changed("Changed");
  std::vector<int> shown;
  auto view = std::make_shared<std::vector<int>>();
  // The lambda captures shown and not view: a captured shared_ptr would keep the receiver alive
  // and the link would never expire.
  auto link =
      changed.Connect(event::Tracked(view, [&shown](int value) { shown.push_back(value); }));
  changed.Invoke(1);
  // Drops the last owner, so the next emission appends nothing for 2 and removes the link.
  view.reset();
  changed.Invoke(2);
  Check(shown == std::vector<int>{1} && changed.GetPeerCount() == 0,
        "a tracked slot runs while its receiver lives and unlinks once it has expired");
}

// The handles and folds that users of other libraries reach for first.
void LinksAndCombiners() {
  event::tSignal<int(int)> changed("Changed");
  changed.SetCombiner(event::Function<&event::combine::Last<int>>, 0);
  event::cLink link(changed, [](int value) { return value + 1; });
  // Unlinks itself during its first call, yet its result still counts. The first Invoke(2) gives 3
  // and then 20, so Last keeps 20; the second reaches only the cLink and gives 3.
  auto once = changed.ConnectExtended([](auto& self, int value) {
    self.DisconnectAll();
    return 10 * value;
  });
  Check(changed.Invoke(2) == 20 && changed.Invoke(2) == 3,
        "cLink, ConnectExtended and the last result, as the peers give it");
  event::cLink moved(std::move(link));
  moved.Reset();
  Check(!link.IsLinked() && changed.GetPeerCount() == 0,  // NOLINT(bugprone-use-after-move)
        "a cLink moves and resets");
}

// The signal and the slot live on the worker, while the handler runs on this thread inside Drain.
// The queue is declared first and the worker joined before the end, so it outlives the slot that
// posts to it.
void WorkerThroughQueue() {
  event::cQueue queue(8);
  std::vector<std::string> seen;  // touched by the deliveries only, on this thread
  std::atomic<bool> finished{false};
  std::thread worker([&queue, &seen, &finished] {
    event::tSignal<void(const std::string&)> status("Status");
    auto onStatus = [&seen, &finished](const std::string& text) {
      seen.push_back(text);
      // Set after the text is stored, and true only for the last one, so the worker cannot end its
      // slot while a delivery is pending.
      finished = text == "done";
    };
    auto report = std::make_unique<event::cQueuedSlot<decltype(onStatus), const std::string&>>(
        queue, std::move(onStatus), "Report");
    status.Connect(report.get(), true);
    for (const char* text : {"start", "half", "done"}) {
      status.Invoke(text);
    }
    // The slot drops what is still pending when it ends: wait for the last delivery.
    while (!finished) {
      std::this_thread::yield();
    }
  });
  while (!finished) {
    // The result is not needed: after a timeout Drain finds nothing and the loop looks at finished
    // again.
    queue.Wait(1000);
    queue.Drain();
  }
  // Must come before the return, since destroying a thread that is still joinable terminates the
  // program.
  worker.join();
  Check(seen == std::vector<std::string>{"start", "half", "done"},
        "a worker's emissions reach the draining thread, copied and in order");
}

}  // namespace

// The exit status tells a test runner whether any check failed.
int main() {
  FirstExample();
  Groups();
  ReceiverOwnsItsLinks();
  TrackedReceiver();
  LinksAndCombiners();
  WorkerThroughQueue();
  return failures == 0 ? 0 : 1;
}
