// A number for each thread of the process, which no other thread is ever given.
#ifndef EVENT_THREAD_ID_H
#define EVENT_THREAD_ID_H

#include <cstdint>
#if !defined(__GNUC__)
#include <atomic>
#endif

namespace event::detail {

/// A thread's number; 0 is never one.
using tThreadId = std::uint64_t;

// The compilers' own atomic operations where they have them: <atomic> would cost every unit that
// includes the library more than a third of its compile time.
#if defined(__GNUC__)
inline tThreadId gThreadCount = 0;
inline tThreadId DrawThreadNumber() noexcept {
  return __atomic_add_fetch(&gThreadCount, 1, __ATOMIC_RELAXED);
}
#else
inline std::atomic<tThreadId> gThreadCount{0};
inline tThreadId DrawThreadNumber() noexcept {
  return gThreadCount.fetch_add(1, std::memory_order_relaxed) + 1;
}
#endif

/// The calling thread's number, drawn from a process-wide counter the first time the thread asks.
///
/// Unlike the address of a thread-local object, which a thread started after another one ended
/// may be handed again, a number is never reused, so an owner check cannot mistake a new thread
/// for an ended one.
inline tThreadId CurrentThread() noexcept {
  thread_local tThreadId number = 0;
  if (number == 0) {
    number = DrawThreadNumber();
  }
  return number;
}

}  // namespace event::detail

#endif
