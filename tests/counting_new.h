// Replaces the global allocation functions with ones that count every allocation and can make
// the non-throwing forms fail on request. Include it in one file of a test program only: it
// defines the replacements.
#ifndef EVENT_TESTS_COUNTING_NEW_H
#define EVENT_TESTS_COUNTING_NEW_H

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {

// Atomic, so that threads of a test may allocate while the main thread reads the count.
inline std::atomic<int> gAllocations{0};
inline bool gFailNothrow = false;

inline void* CountedAllocate(std::size_t size) {
  ++gAllocations;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

// Over-aligned types (the queue's cells) take these.
inline void* CountedAllocate(std::size_t size, std::align_val_t alignment) {
  ++gAllocations;
  const auto align = static_cast<std::size_t>(alignment);
  void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

}  // namespace test

void* operator new(std::size_t size) { return test::CountedAllocate(size); }
void* operator new[](std::size_t size) { return test::CountedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return test::gFailNothrow ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  if (test::gFailNothrow) {
    return nullptr;
  }
  ++test::gAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return test::CountedAllocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return test::CountedAllocate(size, alignment);
}
void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t /*alignment*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
  std::free(memory);
}

#endif
