// The non-allocating callable holder: free functions and member functions with 0 to 5 arguments.
#ifndef EVENT_FUNCTOR_H
#define EVENT_FUNCTOR_H

#include <cstdint>
#include <cstring>

#include "fwd.h"

namespace event {

namespace detail {

// Large enough for a pointer to a member function of any class on the supported ABIs (two words
// on Itanium, up to four on MSVC with virtual inheritance); every binding checks its own size.
constexpr std::size_t kMemberPointerSize = 4 * sizeof(void*);

// A member function of some class, kept as raw bytes next to the trampoline that knows its type.
struct cMemberFunction {
  void (*Call)() = nullptr;  // a trampoline taking the arity's arguments; null when empty
  alignas(void*) unsigned char Pointer[kMemberPointerSize] = {};
};

}  // namespace detail

/// @brief The free-function and member-function binding records of a holder.
///
/// Each record stores the arity of its callable; an invocation uses a record only when it passes
/// exactly that many arguments.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cFunctorBase {
 public:
  /// @brief A free function.
  struct cSBinding {
    std::int32_t Arity = 0;  ///< Number of parameters of the function.
    /// The function, cast back to its own signature before the call; null when unset.
    void (*Function)() = nullptr;
    /// Calls Function when its signature is not exactly R(A1..An), for example when it takes
    /// an argument as a const reference; null when it is.
    void (*Call)() = nullptr;
  };

  /// @brief A member function called on an object without adjustment.
  struct cMBinding {
    std::int32_t Arity = 0;                  ///< Number of parameters of the member function.
    void* Object = nullptr;                  ///< The object the member function is called on.
    detail::cMemberFunction MemberFunction;  ///< The member function and its trampoline.
  };

 protected:
  cSBinding SBinding;  ///< The free-function record.
  cMBinding MBinding;  ///< The member-function record.
};

/// @brief Holds one callable by value and calls it with 0 to 5 arguments.
///
/// A holder is a fixed-size value: binding, copying, assigning and invoking never allocate. It
/// refers to its function and object but owns neither; a bound object must outlive every call.
/// Bind a callable by assigning a `cFreeFunctor`, `cMemberFunctor` or `cVirtualMemberFunctor`.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cFunctor : public virtual cFunctorBase<R, A1, A2, A3, A4, A5> {
  using tBase = cFunctorBase<R, A1, A2, A3, A4, A5>;

 public:
  /// @brief A member function called on an object that is adjusted first, such as a member of a
  /// virtual base class reached from the derived object.
  struct cVBinding {
    std::int32_t Arity = 0;  ///< Number of parameters of the member function.
    void* Object = nullptr;  ///< The object as bound, before adjustment.
    /// Turns Object into the part that the function belongs to.
    void* (*Adjust)(void*) = nullptr;
    detail::cMemberFunction MemberFunction;  ///< The member function and its trampoline.
  };

  /// @brief True if any binding is set, whatever its arity.
  bool IsBound() const {
    return (MBindingSet() && this->MBinding.Object != nullptr) ||
           (VBinding.MemberFunction.Call != nullptr && VBinding.Object != nullptr) ||
           this->SBinding.Function != nullptr;
  }

  /// @brief True if the record of @p kind ('S', 'M' or 'V') is set with exactly @p arity.
  bool IsBound(char kind, std::int32_t arity) const {
    switch (kind) {
      case 'S':
        return this->SBinding.Function != nullptr && this->SBinding.Arity == arity;
      case 'M':
        return MBindingSet() && this->MBinding.Arity == arity && this->MBinding.Object != nullptr;
      case 'V':
        return VBinding.MemberFunction.Call != nullptr && VBinding.Arity == arity &&
               VBinding.Object != nullptr;
      default:
        return false;
    }
  }

  /// @brief What an invocation with the arguments of the types P calls: the record that the S,
  /// M and V tests pick, in that order, copied out as a trampoline that takes the object, the
  /// stored bytes and the arguments, so that a holder that no longer changes is called with one
  /// indirect call and without testing its records again.
  ///
  /// It refers to the bytes inside the holder, so it stays right only while the holder lives on
  /// unchanged. A 'V' record's object is adjusted here: the adjustment depends only on the object.
  struct cResolved {
    /// 'S', 'M' or 'V', the record found; 0 when none answers and a call yields R's zero value.
    char Kind = 0;
    std::int32_t Arity = 0;                  ///< The number of arguments it was resolved for.
    void (*Function)() = nullptr;            ///< The trampoline; null when no record answers.
    void* Object = nullptr;                  ///< The object the trampoline gets, adjusted for 'V'.
    const unsigned char* Pointer = nullptr;  ///< The function's bytes inside the holder.
  };

  /// @brief Finds what an invocation with the arguments of the types P calls.
  template <class... P>
  cResolved Resolve() const {
    constexpr auto arity = static_cast<std::int32_t>(sizeof...(P));
    cResolved resolved;
    resolved.Arity = arity;
    if (IsBound('S', arity)) {
      // The trampoline reads the function from the record; a function whose own signature is
      // not exactly R(P...) has a trampoline of its own there.
      resolved.Kind = 'S';
      resolved.Function = this->SBinding.Call != nullptr
                              ? this->SBinding.Call
                              : reinterpret_cast<void (*)()>(&CallFree<tFreeFunction<P...>, P...>);
      resolved.Pointer = reinterpret_cast<const unsigned char*>(&this->SBinding.Function);
    } else if (IsBound('M', arity)) {
      resolved.Kind = 'M';
      resolved.Function = this->MBinding.MemberFunction.Call;
      resolved.Object = this->MBinding.Object;
      resolved.Pointer = this->MBinding.MemberFunction.Pointer;
    } else if (IsBound('V', arity)) {
      resolved.Kind = 'V';
      resolved.Function = VBinding.MemberFunction.Call;
      resolved.Object = VBinding.Adjust(VBinding.Object);
      resolved.Pointer = VBinding.MemberFunction.Pointer;
    }
    return resolved;
  }

  /// @brief The free function that a call with arguments of the types P reaches without a
  /// trampoline: the free-function record, when it answers that call and holds a function of
  /// exactly the type R(P...); null otherwise.
  template <class... P>
  auto ExactFreeFunction() const -> R (*)(P...) {
    if (!IsBound('S', static_cast<std::int32_t>(sizeof...(P))) || this->SBinding.Call != nullptr) {
      return nullptr;
    }
    return reinterpret_cast<R (*)(P...)>(this->SBinding.Function);
  }

  /// @brief Calls what @p resolved found with @p args, of the types P it was resolved for;
  /// returns R's zero value when it found nothing.
  ///
  /// The arguments are handed on by reference: a callable that takes one by value gets the only
  /// copy, one that takes a const reference none.
  template <class... P>
  static R Call(const cResolved& resolved, const P&... args) {
    if (resolved.Function == nullptr) {
      return R();
    }
    return reinterpret_cast<tTrampoline<P...>>(resolved.Function)(resolved.Object, resolved.Pointer,
                                                                  args...);
  }

  /// @brief Calls the binding of arity 0; returns R's zero value when there is none.
  R operator()() const { return Dispatch<>(); }
  /// @brief Calls the binding of arity 1; returns R's zero value when there is none.
  R operator()(A1 a1) const { return Dispatch<A1>(a1); }
  /// @brief Calls the binding of arity 2; returns R's zero value when there is none.
  R operator()(A1 a1, A2 a2) const { return Dispatch<A1, A2>(a1, a2); }
  /// @brief Calls the binding of arity 3; returns R's zero value when there is none.
  R operator()(A1 a1, A2 a2, A3 a3) const { return Dispatch<A1, A2, A3>(a1, a2, a3); }
  /// @brief Calls the binding of arity 4; returns R's zero value when there is none.
  R operator()(A1 a1, A2 a2, A3 a3, A4 a4) const {
    return Dispatch<A1, A2, A3, A4>(a1, a2, a3, a4);
  }
  /// @brief Calls the binding of arity 5; returns R's zero value when there is none.
  R operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) const {
    return Dispatch<A1, A2, A3, A4, A5>(a1, a2, a3, a4, a5);
  }

 protected:
  /// @brief A free function of the given parameters.
  template <class... P>
  using tFreeFunction = R (*)(P...);
  /// @brief Calls a stored member function, of the given parameters, on an object.
  template <class... P>
  using tTrampoline = R (*)(void*, const unsigned char*, const P&...);

  /// @brief Sets the 'S' record to @p function; a null function changes nothing.
  template <class... P>
  void BindFree(tFreeFunction<P...> function) {
    if (function != nullptr) {
      this->SBinding.Arity = sizeof...(P);
      this->SBinding.Function = reinterpret_cast<void (*)()>(function);
    }
  }

  /// @brief Sets the 'S' record to @p function, whose own signature TFunction differs from
  /// R(P...), with the trampoline that calls it through that signature.
  template <class TFunction, class... P>
  void BindFreeThrough(TFunction function) {
    if (function != nullptr) {
      this->SBinding.Arity = sizeof...(P);
      this->SBinding.Function = reinterpret_cast<void (*)()>(function);
      this->SBinding.Call = reinterpret_cast<void (*)()>(&CallFree<TFunction, P...>);
    }
  }

  /// @brief Sets the 'M' record to @p member of TClass, of the parameters P, on @p object; a
  /// null member changes nothing.
  template <class TClass, class... P, class TMember>
  void BindObjectMember(TClass* object, TMember member) {
    if (member == nullptr) {
      return;
    }
    auto& record = this->MBinding;
    BindMember<TClass, TMember, P...>(record.MemberFunction, member);
    record.Arity = sizeof...(P);
    record.Object = object;
  }

  /// @brief Stores @p member of TClass in @p record with the trampoline that calls it.
  template <class TClass, class TMember, class... P>
  static void BindMember(detail::cMemberFunction& record, TMember member) {
    static_assert(sizeof(TMember) <= detail::kMemberPointerSize,
                  "member function pointers of this class do not fit the holder");
    std::memcpy(record.Pointer, &member, sizeof(TMember));
    record.Call = reinterpret_cast<void (*)()>(&CallMember<TClass, TMember, P...>);
  }

  /// @brief A trampoline that calls the member function M, known at compile time, so that it
  /// may inline into the trampoline.
  template <auto M, class TClass, class... P>
  static R CallMethod(void* object, const unsigned char* /*pointer*/, const P&... args) {
    return static_cast<R>((static_cast<TClass*>(object)->*M)(args...));
  }

  /// @brief A trampoline that calls the free function F, known at compile time.
  template <auto F, class... P>
  static R CallFunction(void* /*object*/, const unsigned char* /*pointer*/, const P&... args) {
    return static_cast<R>(F(args...));
  }

  cVBinding VBinding;  ///< The adjusted member-function record.

 private:
  template <class TClass, class TMember, class... P>
  static R CallMember(void* object, const unsigned char* pointer, const P&... args) {
    TMember member;
    std::memcpy(&member, pointer, sizeof(TMember));
    return static_cast<R>((static_cast<TClass*>(object)->*member)(args...));
  }

  template <class TFunction, class... P>
  static R CallFree(void* /*object*/, const unsigned char* pointer, const P&... args) {
    void (*stored)() = nullptr;
    std::memcpy(&stored, pointer, sizeof(stored));
    return static_cast<R>(reinterpret_cast<TFunction>(stored)(args...));
  }

  bool MBindingSet() const { return this->MBinding.MemberFunction.Call != nullptr; }

  template <class... P>
  R Dispatch(const P&... args) const {
    return Call<P...>(Resolve<P...>(), args...);
  }
};

/// @brief Binds a free function with 0 to 5 parameters: a holder with only its 'S' record set.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cFreeFunctor : public cFunctor<R, A1, A2, A3, A4, A5> {
 public:
  ///@{
  /// @brief Binds @p function; a null function leaves the holder empty.
  cFreeFunctor(R (*function)()) { this->BindFree(function); }
  cFreeFunctor(R (*function)(A1)) { this->BindFree(function); }
  cFreeFunctor(R (*function)(A1, A2)) { this->BindFree(function); }
  cFreeFunctor(R (*function)(A1, A2, A3)) { this->BindFree(function); }
  cFreeFunctor(R (*function)(A1, A2, A3, A4)) { this->BindFree(function); }
  cFreeFunctor(R (*function)(A1, A2, A3, A4, A5)) { this->BindFree(function); }
  ///@}
};

/// @brief Binds a member function of T with 0 to 5 parameters, const or not, to a T object: a
/// holder with only its 'M' record set.
template <class T, class R, class A1, class A2, class A3, class A4, class A5>
class cMemberFunctor : public cFunctor<R, A1, A2, A3, A4, A5> {
 public:
  ///@{
  /// @brief Binds @p member on @p object; a null member leaves the holder empty, a null object
  /// leaves it unbound.
  cMemberFunctor(T* object, R (T::*member)()) { Bind<>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1)) { Bind<A1>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2)) { Bind<A1, A2>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3)) { Bind<A1, A2, A3>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3, A4)) {
    Bind<A1, A2, A3, A4>(object, member);
  }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3, A4, A5)) {
    Bind<A1, A2, A3, A4, A5>(object, member);
  }
  cMemberFunctor(T* object, R (T::*member)() const) { Bind<>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1) const) { Bind<A1>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2) const) { Bind<A1, A2>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3) const) { Bind<A1, A2, A3>(object, member); }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3, A4) const) {
    Bind<A1, A2, A3, A4>(object, member);
  }
  cMemberFunctor(T* object, R (T::*member)(A1, A2, A3, A4, A5) const) {
    Bind<A1, A2, A3, A4, A5>(object, member);
  }
  ///@}

 private:
  template <class... P, class TMember>
  void Bind(T* object, TMember member) {
    this->template BindObjectMember<T, P...>(object, member);
  }
};

/// @brief Binds a member function of a class TBase, typically a virtual base of T, to a T
/// object: a holder with only its 'V' record set.
///
/// The object is adjusted to its TBase part when a call is resolved (`cFunctor::Resolve`), from
/// the object's own layout at run time, so the binding stays right whatever that layout is. A
/// slot resolves its handler once, when it is bound; the holder's own call operators resolve at
/// every call.
template <class T, class R, class A1, class A2, class A3, class A4, class A5>
class cVirtualMemberFunctor : public cFunctor<R, A1, A2, A3, A4, A5> {
 public:
  ///@{
  /// @brief Binds @p member of T's base TBase on @p object.
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)()) {
    Bind<TBase>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1)) {
    Bind<TBase, A1>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2)) {
    Bind<TBase, A1, A2>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3)) {
    Bind<TBase, A1, A2, A3>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3, A4)) {
    Bind<TBase, A1, A2, A3, A4>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3, A4, A5)) {
    Bind<TBase, A1, A2, A3, A4, A5>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)() const) {
    Bind<TBase>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1) const) {
    Bind<TBase, A1>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2) const) {
    Bind<TBase, A1, A2>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3) const) {
    Bind<TBase, A1, A2, A3>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3, A4) const) {
    Bind<TBase, A1, A2, A3, A4>(object, member);
  }
  template <class TBase>
  cVirtualMemberFunctor(T* object, R (TBase::*member)(A1, A2, A3, A4, A5) const) {
    Bind<TBase, A1, A2, A3, A4, A5>(object, member);
  }
  ///@}

 private:
  template <class TBase>
  static void* AdjustToBase(void* object) {
    return static_cast<TBase*>(static_cast<T*>(object));
  }

  template <class TBase, class... P, class TMember>
  void Bind(T* object, TMember member) {
    if (member == nullptr) {
      return;
    }
    auto& record = this->VBinding;
    this->template BindMember<TBase, TMember, P...>(record.MemberFunction, member);
    record.Arity = sizeof...(P);
    record.Object = object;
    record.Adjust = &AdjustToBase<TBase>;
  }
};

}  // namespace event

#endif
