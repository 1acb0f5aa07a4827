// One link kept in a handle that can be a class member: default-constructible and movable.
#ifndef EVENT_LINK_H
#define EVENT_LINK_H

#include <type_traits>
#include <utility>

#include "callable_slot.h"
#include "signature.h"

namespace event {

/// @brief Owns one callable slot that it makes and links, and unlinks it when it is destroyed or
/// reset: `mi_Link = event::cLink(model.Changed, [this](int value) { Show(value); });`.
///
/// The slot lives in a heap block of its own and stays there, so moving the handle moves only the
/// pointer to it and the callable is never moved. Default-constructible (linked to nothing),
/// movable, not copyable; whatever the signal's family, the handle's type is `cLink`. Like the
/// slot it holds, it belongs to one thread.
class cLink {
 public:
  cLink() = default;
  /// @brief Makes a slot of @p signal's family that holds @p callable and links it at the end or
  /// at the front of both lists, as the signal's one-line `Connect` does.
  template <class TSignal, class F>
  cLink(TSignal& signal, F&& callable, const char* name = detail::kConnectionName,
        bool atEnd = true) {
    using tSlot = std::remove_pointer_t<decltype(detail::CallableFor<std::decay_t<F>>(&signal))>;
    mp_Slot = new tSlot(std::forward<F>(callable), name,
                        [&signal, atEnd](tSlot& slot) { signal.Connect(&slot, atEnd); });
    mp_Kind = &kKindOf<tSlot>;
  }
  cLink(const cLink&) = delete;
  cLink& operator=(const cLink&) = delete;
  /// @brief Takes over the slot of @p other, which is left empty.
  cLink(cLink&& other) noexcept
      : mp_Slot(std::exchange(other.mp_Slot, nullptr)),
        mp_Kind(std::exchange(other.mp_Kind, nullptr)) {}
  /// @brief Unlinks and destroys its own slot, then takes over that of @p other.
  cLink& operator=(cLink&& other) noexcept {
    if (this != &other) {
      Reset();
      mp_Slot = std::exchange(other.mp_Slot, nullptr);
      mp_Kind = std::exchange(other.mp_Kind, nullptr);
    }
    return *this;
  }
  /// @brief Unlinks and destroys the slot.
  ~cLink() { Reset(); }

  /// @brief Unlinks and destroys the slot, if any; the handle is empty afterwards. May run in the
  /// slot's own call, as after `delete this`.
  void Reset() {
    if (mp_Slot != nullptr) {
      mp_Kind->Delete(std::exchange(mp_Slot, nullptr));
    }
  }

  /// @brief True while the slot is linked to a signal: not after `Reset`, nor once the signal
  /// died, the slot was disconnected or it withdrew.
  bool IsLinked() const { return mp_Slot != nullptr && mp_Kind->IsLinked(mp_Slot); }

  /// @brief Blocks or unblocks the slot, as its `SetBlocked` does; an empty handle ignores it.
  void SetBlocked(bool blocked) {
    if (mp_Slot != nullptr) {
      mp_Kind->SetBlocked(mp_Slot, blocked);
    }
  }

  /// @brief True while the slot is blocked; false for an empty handle.
  bool IsBlocked() const { return mp_Slot != nullptr && mp_Kind->IsBlocked(mp_Slot); }

 private:
  // What the handle does with a slot of one class, whose pointer it keeps untyped.
  struct cKind {
    void (*Delete)(void*);
    bool (*IsLinked)(const void*);
    void (*SetBlocked)(void*, bool);
    bool (*IsBlocked)(const void*);
  };
  template <class TSlot>
  static constexpr cKind kKindOf = {
      [](void* slot) { delete static_cast<TSlot*>(slot); },
      [](const void* slot) { return static_cast<const TSlot*>(slot)->GetPeerCount() != 0; },
      [](void* slot, bool blocked) { static_cast<TSlot*>(slot)->SetBlocked(blocked); },
      [](const void* slot) { return static_cast<const TSlot*>(slot)->IsBlocked(); }};

  void* mp_Slot = nullptr;
  const cKind* mp_Kind = nullptr;
};

}  // namespace event

#endif
