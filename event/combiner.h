// What a signal folds its slots' results with: the combiner and the value it starts from.
#ifndef EVENT_COMBINER_H
#define EVENT_COMBINER_H

#include "functor.h"

namespace event {

namespace detail {

/// @brief The combiner of a signal whose family has a result R, and its settings.
///
/// The combiner is called after each slot with a pointer to the running result, which starts at
/// the initial result, and that slot's result; it answers true to go on. A family without a
/// result has no combiner: its signals use the empty specialisation below.
template <class R>
class cCombining {
 public:
  /// @brief The holder type of a combiner.
  using tCombiner = cFunctor<bool, R*, R>;

  /// @brief Replaces the combiner as a whole and sets the value every emission starts from.
  /// @param combiner Needs a two-argument binding; without one an emission stops after the first
  /// slot.
  void SetCombiner(tCombiner combiner, R initialResult) {
    Combiner = combiner;
    mi_Combine = Combiner.Resolve(2);
    mi_DefaultCombining = false;
    InitialResult = initialResult;
  }

  /// @brief Sets a free function, or a lambda without captures, as the combiner.
  /// @param combiner Null leaves the signal without a combiner, as an empty holder does.
  void SetCombiner(bool (*combiner)(R*, R), R initialResult) {
    SetCombiner(cFreeFunctor<bool, R*, R>(combiner), initialResult);
  }

  /// @brief The combiner a signal starts with: stores R's zero value and goes on.
  bool DefaultCombiner(R* result, R /*peerResult*/) {
    *result = R();
    return true;
  }

  /// @brief The current combiner.
  const tCombiner& GetCombiner() const { return Combiner; }
  /// @brief The value every emission starts from.
  R GetInitialResult() const { return InitialResult; }

 protected:
  cCombining() = default;
  ~cCombining() = default;
  cCombining(const cCombining&) = delete;
  cCombining& operator=(const cCombining&) = delete;

  // Folds one slot's result into the running one; false ends the emission.
  bool Combine(R& result, R& peerResult) const {
    // The default combiner's effect is known, so it is applied without a call.
    if (mi_DefaultCombining) {
      result = R();
      return true;
    }
    R* running = &result;
    return tCombiner::template Call<R*, R>(mi_Combine, running, peerResult);
  }

  tCombiner Combiner;
  R InitialResult{};
  // What Combiner's two-argument call reaches; renewed whenever Combiner changes.
  typename tCombiner::cResolved mi_Combine;
  bool mi_DefaultCombining = true;
};

template <>
class cCombining<void> {
 protected:
  cCombining() = default;
  ~cCombining() = default;
  cCombining(const cCombining&) = delete;
  cCombining& operator=(const cCombining&) = delete;
};

}  // namespace detail

}  // namespace event

#endif
