// A member function bound to its object as a callable, for the containers that make slots of
// callables.
#ifndef EVENT_MEMBER_CALLABLE_H
#define EVENT_MEMBER_CALLABLE_H

#include <utility>

#include "binding_tags.h"
#include "traits.h"

namespace event::detail {

/// @brief Calls the member function TMember, of the parameters TParams, on an object; it takes
/// exactly those parameters, so that a callable slot hands it its leading arguments.
template <class TObject, class TMember, class TParams = typename cMemberTraits<TMember>::tParams>
class cMemberCall;
template <class TObject, class TMember, class... P>
class cMemberCall<TObject, TMember, cTypes<P...>> {
 public:
  /// @brief Binds @p member on @p object, which must outlive every call.
  cMemberCall(TObject* object, TMember member) : mp_Object(object), mi_Member(member) {}
  /// @brief Calls the member function with @p args.
  decltype(auto) operator()(P... args) const {
    return (mp_Object->*mi_Member)(std::forward<P>(args)...);
  }

 private:
  TObject* mp_Object;
  TMember mi_Member;
};

/// @brief Calls the member function M, named at compile time, on an object, as above: the call
/// may inline it.
template <auto M, class TObject, class TParams = typename cMemberTraits<decltype(M)>::tParams>
class cMethodCall;
template <auto M, class TObject, class... P>
class cMethodCall<M, TObject, cTypes<P...>> {
 public:
  /// @brief Binds M on @p object, which must outlive every call.
  explicit cMethodCall(TObject* object) : mp_Object(object) {}
  /// @brief Calls M with @p args.
  decltype(auto) operator()(P... args) const { return (mp_Object->*M)(std::forward<P>(args)...); }

 private:
  TObject* mp_Object;
};

/// True for the tag `event::Method<&T::F>`.
template <class T>
inline constexpr bool kIsMethodTag = false;
template <auto M>
inline constexpr bool kIsMethodTag<cMethod<M>> = true;

/// The callable that calls @p member on @p object.
template <class TObject, class TMember>
cMemberCall<TObject, TMember> MemberCallable(TObject* object, TMember member) {
  return {object, member};
}
/// The callable that calls M on @p object.
template <class TObject, auto M>
cMethodCall<M, TObject> MemberCallable(TObject* object, cMethod<M> /*method*/) {
  return cMethodCall<M, TObject>(object);
}

}  // namespace event::detail

#endif
