// The receiving endpoint: runs one bound member function through its call gate.
#ifndef EVENT_SLOT_H
#define EVENT_SLOT_H

#include <type_traits>

#include "event_base.h"
#include "functor.h"

namespace event {

namespace detail {
template <class T>
struct cIdentity {
  using tType = T;
};
}  // namespace detail

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot: calls its handler, a member function bound to an object, when invoked.
///
/// The handler may take any 0 to 5 of the family's arguments; an `Invoke` of another arity passes
/// the call gate and returns R's zero value without calling it. A slot whose object or member
/// function is null is named "Uninitialized-Slot", is not valid and cannot be connected. Neither
/// copyable nor movable; destroying it unlinks it from every signal.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cSlot : public cEventBase<R, A1, A2, A3, A4, A5> {
  using tBase = cEventBase<R, A1, A2, A3, A4, A5>;
  using tFrame = typename tBase::cCallFrame;

 public:
  /// @brief The holder type of the handler.
  using tHandler = cFunctor<R, A1, A2, A3, A4, A5>;

  /// @brief Binds @p member on @p object as the handler and takes @p name as the display name.
  /// @param name Kept, not copied; used only when the handler is bound.
  template <class T, class... P>
  cSlot(typename detail::cIdentity<T>::tType* object, R (T::*member)(P...), const char* name)
      : tBase(0, kUninitializedName, R()), Handler(object, member) {
    Bind(name, sizeof...(P));
  }

  /// @brief Binds the const @p member on @p object as the handler, as above.
  template <class T, class... P>
  cSlot(typename detail::cIdentity<T>::tType* object, R (T::*member)(P...) const, const char* name)
      : tBase(0, kUninitializedName, R()), Handler(object, member) {
    Bind(name, sizeof...(P));
  }

  /// @brief True when the handler holds a binding, whatever its arity.
  bool IsValid() final { return mi_Bound; }

  /// @brief Runs the handler with five arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) final {
    return this->Gate([&](tFrame&) { return CallHandler<A1, A2, A3, A4, A5>(a1, a2, a3, a4, a5); });
  }
  /// @brief Runs the handler with four arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4) final {
    return this->Gate([&](tFrame&) { return CallHandler<A1, A2, A3, A4>(a1, a2, a3, a4); });
  }
  /// @brief Runs the handler with three arguments.
  R Invoke(A1 a1, A2 a2, A3 a3) final {
    return this->Gate([&](tFrame&) { return CallHandler<A1, A2, A3>(a1, a2, a3); });
  }
  /// @brief Runs the handler with two arguments.
  R Invoke(A1 a1, A2 a2) final {
    return this->Gate([&](tFrame&) { return CallHandler<A1, A2>(a1, a2); });
  }
  /// @brief Runs the handler with one argument.
  R Invoke(A1 a1) final {
    return this->Gate([&](tFrame&) { return CallHandler<A1>(a1); });
  }
  /// @brief Runs the handler without arguments.
  R Invoke() final {
    return this->Gate([&](tFrame&) { return CallHandler<>(); });
  }

  /// @brief The holder of the handler.
  const tHandler& GetHandler() const { return Handler; }

 private:
  static constexpr const char* kUninitializedName = "Uninitialized-Slot";

  void Bind(const char* name, std::size_t arity) {
    mi_Resolved = Handler.Resolve(static_cast<std::int32_t>(arity));
    mi_Bound = Handler.IsBound();
    if (mi_Bound && name != nullptr) {
      this->Name = name;
    }
  }

  // The handler never changes after construction and holds only a member binding of the bound
  // function's arity, so every other arity finds nothing, and that one always finds the same.
  template <class... P>
  R CallHandler(P... args) const {
    return mi_Resolved.Arity == static_cast<std::int32_t>(sizeof...(P))
               ? tHandler::template Call<P...>(mi_Resolved, args...)
               : R();
  }

  // The handler, bound where it lives by the binding step of cMemberFunctor: building a
  // cMemberFunctor and copying it in would cost several times the binding itself.
  class cBoundHandler final : public tHandler {
   public:
    template <class T, class... P>
    cBoundHandler(T* object, R (T::*member)(P...)) {
      Bind<T, P...>(object, member);
    }
    template <class T, class... P>
    cBoundHandler(T* object, R (T::*member)(P...) const) {
      Bind<T, P...>(object, member);
    }

   private:
    template <class T, class... P, class TMember>
    void Bind(T* object, TMember member) {
      static_assert(std::is_constructible_v<cMemberFunctor<T, R, A1, A2, A3, A4, A5>, T*, TMember>,
                    "the handler takes other arguments than the slot's family passes");
      this->template BindObjectMember<T, P...>(object, member);
    }
  };

  cBoundHandler Handler;
  typename tHandler::cResolved mi_Resolved;
  bool mi_Bound = false;  // Handler.IsBound(), which Connect asks of both ends of every link
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
