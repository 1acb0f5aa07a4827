// What a receiver shares with its links on other threads.
#ifndef EVENT_RECEIVER_CORE_H
#define EVENT_RECEIVER_CORE_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace event::detail {

// The state that outlives whichever of a receiver and its links dies first: each holds a
// reference, and the last to let go deletes it. `Open` is cleared on the receiver's thread as it
// dies; posts read it under their lane's lock, and blocking calls wait under `Mutex` until their
// delivery is done or the receiver is gone.
struct cReceiverCore {
  // Lets go of one reference; the one who lets go of the last deletes the core.
  static void Release(cReceiverCore* core) {
    if (core->References.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete core;
    }
  }

  std::atomic<unsigned> References{1};
  std::atomic<bool> Open{true};
  std::mutex Mutex;
  std::condition_variable Changed;
};

// One reference to a receiver's core.
class cCoreReference {
 public:
  cCoreReference() : mp_Core(new cReceiverCore) {}
  cCoreReference(const cCoreReference& other) noexcept : mp_Core(other.mp_Core) {
    mp_Core->References.fetch_add(1, std::memory_order_relaxed);
  }
  cCoreReference& operator=(const cCoreReference&) = delete;
  // The analyzer does not follow the count, and takes each release for the last one.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
  ~cCoreReference() { cReceiverCore::Release(mp_Core); }
  cReceiverCore& operator*() const { return *mp_Core; }
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
  cReceiverCore* operator->() const { return mp_Core; }
  cReceiverCore* Get() const { return mp_Core; }

 private:
  cReceiverCore* mp_Core;
};

}  // namespace event::detail

#endif
