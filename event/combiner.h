// What a signal folds its slots' results with: the combiner and the value it starts from.
#ifndef EVENT_COMBINER_H
#define EVENT_COMBINER_H

#include <new>
#include <type_traits>

#include "binding_tags.h"
#include "direct_call.h"
#include "functor.h"

namespace event::detail {

/// @brief The combiner of a signal whose family has a result R, and its settings.
///
/// The combiner is called after each slot with a pointer to the running result, which starts at
/// the initial result, and that slot's result; it answers true to go on. A family without a
/// result has no combiner: its signals use the empty specialisation below. TSignal is the
/// signal class, which makes the emissions for a combiner named at compile time.
template <class R, class TSignal>
class cCombining {
 public:
  cCombining(const cCombining&) = delete;
  cCombining& operator=(const cCombining&) = delete;

  /// @brief The holder type of a combiner.
  using tCombiner = cFunctor<bool, R*, R>;

 private:
  // A function object that is not a holder and that no function pointer stands for: a lambda
  // without captures and a holder keep their own overloads.
  template <class F>
  static constexpr bool kIsCombinerObject =
      std::is_invocable_r_v<bool, F&, R*, R> && !std::is_convertible_v<F&, bool (*)(R*, R)> &&
      !std::is_base_of_v<tCombiner, std::remove_cv_t<std::remove_reference_t<F>>>;

  // A holder whose member record calls the function object's call operator.
  template <class F>
  class cCallOperator final : public tCombiner {
   public:
    explicit cCallOperator(F& object) {
      this->MBinding.Arity = 2;
      this->MBinding.Object = const_cast<void*>(static_cast<const void*>(&object));
      this->MBinding.MemberFunction.Call = reinterpret_cast<void (*)()>(&Call);
    }

   private:
    static bool Call(void* object, const unsigned char* /*pointer*/, R* const& running,
                     const R& result) {
      return (*static_cast<F*>(object))(running, result);
    }
  };

  // A holder that keeps a small function object in its own bytes, those where a member record
  // keeps its member function's pointer, so that a copy of the holder copies the object too.
  template <class F>
  static constexpr bool kFitsInside = std::is_trivially_copyable_v<F> &&
                                      sizeof(F) <= detail::kMemberPointerSize &&
                                      alignof(F) <= alignof(void*);
  template <class F>
  class cKept final : public tCombiner {
   public:
    explicit cKept(const F& object) {
      this->MBinding.Arity = 2;
      // Only a bound record is called; the call finds the object in the holder's bytes.
      this->MBinding.Object = this;
      ::new (static_cast<void*>(this->MBinding.MemberFunction.Pointer)) F(object);
      this->MBinding.MemberFunction.Call = reinterpret_cast<void (*)()>(&Call);
    }

   private:
    static bool Call(void* /*object*/, const unsigned char* bytes, R* const& running,
                     const R& result) {
      // The bytes are the signal's own, which it changes as its combiner's state.
      F& object = *std::launder(reinterpret_cast<F*>(const_cast<unsigned char*>(bytes)));
      return object(running, result);
    }
  };

 public:
  /// @brief Replaces the combiner as a whole and sets the value every emission starts from.
  /// @param combiner Needs a two-argument binding; without one an emission stops after the first
  /// slot.
  void SetCombiner(tCombiner combiner, R initialResult) {
    Replace(combiner, initialResult, nullptr);
  }

  /// @brief Sets a free function, or a lambda without captures, as the combiner.
  /// @param combiner Null leaves the signal without a combiner, as an empty holder does.
  void SetCombiner(bool (*combiner)(R*, R), R initialResult) {
    Replace(cFreeFunctor<bool, R*, R>(combiner), initialResult, nullptr);
  }

  /// @brief Sets the free function F, named at compile time, as the combiner: the emissions
  /// then run a walk made for it, into which it may inline.
  template <auto F>
  void SetCombiner(cFunction<F> /*combiner*/, R initialResult) {
    static_assert(std::is_same_v<decltype(F), bool (*)(R*, R)> ||
                      std::is_same_v<decltype(F), bool (*)(R*, R) noexcept>,
                  "a combiner is a function bool(R* running, R result)");
    Replace(cFreeFunctor<bool, R*, R>(F), initialResult, TSignal::template WalksFor<F>());
  }

  /// @brief Binds @p combiner, a function object that the caller keeps alive (a capturing lambda
  /// held in a variable, an object with a call operator `bool(R* running, R result)`), and sets
  /// the value every emission starts from. The signal refers to the object, as a holder refers
  /// to its object, so its state lasts across emissions.
  template <class F, std::enable_if_t<kIsCombinerObject<F>, int> = 0>
  void SetCombiner(F& combiner, R initialResult) {
    Replace(cCallOperator<F>(combiner), initialResult, nullptr);
  }

  /// @brief Keeps a copy of @p combiner, a function object given by value (a temporary, or one
  /// moved from), inside the signal, with its state, and sets the value every emission starts
  /// from. It must be trivially copyable and take at most `4 * sizeof(void*)` bytes: the room
  /// that the combiner's holder has for a member function's pointer.
  template <class F,
            std::enable_if_t<!std::is_lvalue_reference_v<F> && kIsCombinerObject<F>, int> = 0>
  void SetCombiner(F&& combiner, R initialResult) {
    using tObject = std::remove_cv_t<F>;
    static_assert(kFitsInside<tObject>,
                  "the combiner must outlive the signal: a temporary one is kept inside it only "
                  "when trivially copyable and at most four pointers large, else keep it in a "
                  "variable and pass the variable");
    if constexpr (kFitsInside<tObject>) {
      Replace(cKept<tObject>(combiner), initialResult, nullptr);
    }
  }

  /// @brief The combiner a signal starts with: stores R's zero value and goes on.
  bool DefaultCombiner(R* result, R /*peerResult*/) {
    *result = R();
    return true;
  }

  /// @brief The current combiner.
  const tCombiner& GetCombiner() const {
    // The default combiner's holder is bound only when it is asked for: an emission applies the
    // default's effect without it, and binding it would cost most of a signal's construction.
    tCombiner& combiner = Holder();
    if (mi_DefaultCombining && !combiner.IsBound()) {
      auto* const signal = const_cast<TSignal*>(static_cast<const TSignal*>(this));
      combiner = cMemberFunctor<TSignal, bool, R*, R>(signal, &TSignal::DefaultCombiner);
    }
    return combiner;
  }
  /// @brief The value every emission starts from.
  R GetInitialResult() const { return InitialResult; }

 protected:
  cCombining() = default;
  ~cCombining() {
    if (mi_HasHolder) {
      Holder().~tCombiner();
    }
  }

  void Replace(const tCombiner& combiner, R initialResult, void (*walks)()) {
    static_cast<TSignal&>(*this).CheckThread();
    tCombiner& held = Holder();
    held = combiner;
    const auto resolved = held.template Resolve<R*, R>();
    detail::cCombinerLine& line = Line();
    line.Function = resolved.Function;
    line.Object = resolved.Object;
    line.Pointer = resolved.Pointer;
    line.Free = reinterpret_cast<void (*)()>(held.template ExactFreeFunction<R*, R>());
    line.Walks = walks;
    mi_DefaultCombining = false;
    InitialResult = initialResult;
    static_cast<TSignal&>(*this).Recombined();
  }

  // The combiner as a call reaches it, which a walk may also keep for as long as it is not
  // replaced. Folds one slot's result into the running one; false ends the emission.
  struct cFold {
    bool mi_Default;
    bool (*mp_Free)(R*, R);
    const detail::cCombinerLine* mp_Line;

    bool operator()(R& result, R& peerResult) const {
      // The default combiner's effect is known, so it is applied without a call.
      if (mi_Default) {
        result = R();
        return true;
      }
      R* running = &result;
      if (mp_Free != nullptr) {
        return mp_Free(running, peerResult);
      }
      // No record answers: the fold stops, as a holder's call yields false.
      if (mp_Line->Function == nullptr) {
        return false;
      }
      using tCall = detail::tTrampoline<bool, R*, R>;
      return reinterpret_cast<tCall>(mp_Line->Function)(mp_Line->Object, mp_Line->Pointer, running,
                                                        peerResult);
    }
  };
  cFold Fold() const {
    const detail::cCombinerLine& line = Line();
    return {mi_DefaultCombining, reinterpret_cast<bool (*)(R*, R)>(line.Free), &line};
  }

  bool Combine(R& result, R& peerResult) const { return Fold()(result, peerResult); }

  // What the holder's two-argument call reaches, renewed whenever the holder changes; the signal
  // keeps it in its first cache line, beside the gate.
  detail::cCombinerLine& Line() { return static_cast<TSignal&>(*this).CombinerLine(); }
  const detail::cCombinerLine& Line() const {
    return static_cast<const TSignal&>(*this).CombinerLine();
  }

  // The combiner's holder, built in its room inside the signal by the first SetCombiner or
  // GetCombiner: a signal that keeps the default combiner never builds it.
  tCombiner& Holder() const {
    if (!mi_HasHolder) {
      ::new (static_cast<void*>(mi_Holder)) tCombiner();
      mi_HasHolder = true;
    }
    return *std::launder(reinterpret_cast<tCombiner*>(mi_Holder));
  }

  alignas(tCombiner) mutable unsigned char mi_Holder[sizeof(tCombiner)];
  R InitialResult{};
  bool mi_DefaultCombining = true;
  mutable bool mi_HasHolder = false;
};

template <class TSignal>
class cCombining<void, TSignal> {
 public:
  cCombining(const cCombining&) = delete;
  cCombining& operator=(const cCombining&) = delete;

 protected:
  cCombining() = default;
  ~cCombining() = default;
};

}  // namespace event::detail

#endif
