// Replaces every replaceable global allocation function with one that counts the allocations,
// and can make the non-throwing forms fail on request. Include it in one file of a test program
// only: it defines the replacements.
#ifndef EVENT_TESTS_COUNTING_NEW_H
#define EVENT_TESTS_COUNTING_NEW_H

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace test {

// Atomic, so that threads of a test may allocate while the main thread reads the count.
inline std::atomic<int> gAllocations{0};
inline bool gFailNothrow = false;

// Counts an allocation; malloc serves the fundamental alignments, aligned_alloc the others.
inline void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  ++gAllocations;
  const std::size_t bytes = size == 0 ? 1 : size;
  if (alignment <= alignof(std::max_align_t)) {
    return std::malloc(bytes);
  }
  // aligned_alloc takes only sizes that are a multiple of the alignment.
  return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = Allocate(size, alignment);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

// A refused allocation is not counted: only storage that the code obtained is.
inline void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  return gFailNothrow ? nullptr : Allocate(size, alignment);
}

inline constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace test

// Every replaceable allocation function, so that no form of new escapes the count.
void* operator new(std::size_t size) { return test::AllocateOrThrow(size, test::kPlain); }
void* operator new[](std::size_t size) { return test::AllocateOrThrow(size, test::kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return test::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return test::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return test::AllocateOrNull(size, test::kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return test::AllocateOrNull(size, test::kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*tag*/) noexcept {
  return test::AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*tag*/) noexcept {
  return test::AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t /*alignment*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t /*alignment*/,
                       const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);
}

#endif
