// Names of functions known at compile time, for bindings that call them without a stored pointer.
#ifndef EVENT_BINDING_TAGS_H
#define EVENT_BINDING_TAGS_H

namespace event {

/// @brief Names the member function M in a type: `cSlot(this, Method<&cPrinter::OnValue>, ...)`.
template <auto M>
struct cMethod {};

/// @brief Names the free function F in a type: `cSlot(Function<&OnValue>, ...)`.
template <auto F>
struct cFunction {};

/// @brief The tag of the member function M.
template <auto M>
inline constexpr cMethod<M> Method{};

/// @brief The tag of the free function F.
template <auto F>
inline constexpr cFunction<F> Function{};

}  // namespace event

#endif
