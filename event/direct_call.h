// What a call of a slot reaches, kept where a signal's walk reads it.
#ifndef EVENT_DIRECT_CALL_H
#define EVENT_DIRECT_CALL_H

#include <cstddef>
#include <cstring>

#include "traits.h"

namespace event::detail {

/// The cache line that a call of an endpoint reads: slots are aligned to it, and what a call
/// reads lies in an endpoint's first line.
inline constexpr std::size_t kCacheLine = 64;

/// A slot's handler as a call of its arity reaches it: the trampoline, the object it gets and
/// the bytes of the function it calls, copied out of the holder so that the call reads nothing
/// else. A member function pointer larger than `Bytes` stays in the holder; then `Bytes` keep
/// the trampoline and where its pointer lives, and `Function` is one that reads them.
struct cDirectCall {
  void (*Function)() = nullptr;  ///< The trampoline; null when no record answers.
  void* Object = nullptr;        ///< The object the trampoline gets.
  alignas(void*) unsigned char Bytes[2 * sizeof(void*)] = {};  ///< The function's bytes.
};

/// What a slot's call reads beside its gate: its direct call and the table of virtual functions
/// it had in cSlot's own constructor, whose Invoke are cSlot's.
struct cSlotLine {
  cDirectCall Direct;                 ///< The handler as the call reaches it.
  const void* SealedTable = nullptr;  ///< The table recorded in cSlot's constructor.
};

/// What a signal's emission reads of its combiner, in the bytes where a slot keeps its
/// `cSlotLine`: the combiner's resolved call, its free function when a call reaches it without a
/// trampoline, and the emission made for a combiner named at compile time.
struct cCombinerLine {
  void (*Function)() = nullptr;            ///< The trampoline; null when no record answers.
  void* Object = nullptr;                  ///< The object the trampoline gets.
  const unsigned char* Pointer = nullptr;  ///< The function's bytes inside the holder.
  void (*Free)() = nullptr;                ///< The exact free function, or null.
  void (*Walks)() = nullptr;               ///< The emission made for the combiner, or null.
};

template <class R, class... P>
using tTrampoline = R (*)(void*, const unsigned char*, const P&...);

/// @brief Calls @p call with @p args.
template <class R, class... P>
EVENT_INLINE R CallDirect(const cDirectCall& call, const P&... args) {
  return reinterpret_cast<tTrampoline<R, P...>>(call.Function)(call.Object, call.Bytes, args...);
}

// The trampoline of a member function pointer that did not fit: Bytes hold the trampoline that
// reads it and where it lives.
template <class R, class... P>
R CallFar(void* object, const unsigned char* bytes, const P&... args) {
  void (*function)() = nullptr;
  const unsigned char* pointer = nullptr;
  std::memcpy(&function, bytes, sizeof(function));
  std::memcpy(&pointer, bytes + sizeof(function), sizeof(pointer));
  return reinterpret_cast<tTrampoline<R, P...>>(function)(object, pointer, args...);
}

/// @brief The direct call of @p function on @p object, where @p pointer holds the @p kSize
/// bytes of the function that the trampoline reads, or is null when it reads none; an empty call
/// when @p function is null.
template <std::size_t kSize, class R, class... P>
cDirectCall MakeDirectCall(void (*function)(), void* object, const unsigned char* pointer) {
  cDirectCall call;
  if (function == nullptr) {
    return call;
  }
  call.Object = object;
  if constexpr (kSize <= sizeof(call.Bytes)) {
    call.Function = function;
    if (pointer != nullptr) {
      std::memcpy(call.Bytes, pointer, kSize);
    }
  } else {
    call.Function = reinterpret_cast<void (*)()>(&CallFar<R, P...>);
    std::memcpy(call.Bytes, &function, sizeof(function));
    std::memcpy(call.Bytes + sizeof(function), &pointer, sizeof(pointer));
  }
  return call;
}

}  // namespace event::detail

#endif
