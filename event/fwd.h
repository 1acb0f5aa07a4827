// Forward declarations of the event library; the default template arguments of its classes live
// here only.
#ifndef EVENT_FWD_H
#define EVENT_FWD_H

namespace event {

/// @brief Placeholder type for argument positions that a family of endpoints does not use.
struct cNoArg {};

template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cFunctorBase;

template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cFunctor;

template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cFreeFunctor;

template <class T, class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg,
          class A4 = cNoArg, class A5 = cNoArg>
class cMemberFunctor;

template <class T, class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg,
          class A4 = cNoArg, class A5 = cNoArg>
class cVirtualMemberFunctor;

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cEventBase;

template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cSlot;

template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cSignal;
#pragma GCC diagnostic pop

template <class F, class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg,
          class A4 = cNoArg, class A5 = cNoArg>
class cCallableSlot;

template <class F, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cQueuedSlot;

template <class F, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg>
class cReceiver;

enum class eLink;

template <class TReceiver, eLink M, class R, class A1 = cNoArg, class A2 = cNoArg,
          class A3 = cNoArg, class A4 = cNoArg, class A5 = cNoArg>
class cReceiverLink;

}  // namespace event

#endif
