// A receiver's links: callable slots made and owned in one place, destroyed together with it.
#ifndef EVENT_CONNECTIONS_H
#define EVENT_CONNECTIONS_H

#include <cstddef>
#include <type_traits>
#include <utility>

#include "callable_slot.h"
#include "signature.h"

namespace event {

/// @brief Owns callable slots that it makes and links: the links of a receiver, which end with it.
///
/// A class that keeps a `cConnections` member and connects lambdas that capture `this` is
/// unlinked from every signal when it dies, whichever of it and the signals dies first:
/// `mi_Links.Connect(model.Changed, [this](int value) { Show(value); });`. Each slot lives in a
/// heap block of its own, the only allocation, and stays where it is until it is removed, so the
/// references `Connect` returns stay valid. Every operation may run in a handler during an
/// emission, the running slot's own included, under the rules of a destruction during an
/// emission; a handler whose own slot it removes must not touch its captures afterwards, as after
/// `delete this`. Movable (the slots are handed over and stay where they are; the moved-from
/// container is empty), not copyable. Like the endpoints it holds, it belongs to one thread.
class cConnections {
 public:
  cConnections() = default;
  cConnections(const cConnections&) = delete;
  cConnections& operator=(const cConnections&) = delete;
  /// @brief Takes over the slots of @p other, which is left empty; the slots stay where they are.
  cConnections(cConnections&& other) noexcept
      : mp_First(std::exchange(other.mp_First, nullptr)),
        mi_Size(std::exchange(other.mi_Size, 0)) {}
  /// @brief Destroys the slots it holds, then takes over those of @p other, as above.
  cConnections& operator=(cConnections&& other) noexcept {
    if (this != &other) {
      Clear();
      mp_First = std::exchange(other.mp_First, nullptr);
      mi_Size = std::exchange(other.mi_Size, 0);
    }
    return *this;
  }
  /// @brief Destroys every slot it holds, which unlinks them.
  ~cConnections() { Clear(); }

  /// @brief Makes a slot of @p signal's family that holds @p callable, links it at the end or at
  /// the front of both lists, and keeps it.
  /// @return The slot, to block, describe or disconnect it, or to hand to `Remove`.
  template <class TSignal, class F,
            std::enable_if_t<!detail::kIsReceiver<std::decay_t<F>>, int> = 0>
  auto& Connect(TSignal& signal, F&& callable, const char* name = detail::kConnectionName,
                bool atEnd = true) {
    using tSlot = std::remove_pointer_t<decltype(detail::CallableFor<std::decay_t<F>>(&signal))>;
    auto* const held =
        new cHeld<tSlot>(std::forward<F>(callable), name,
                         [&signal, atEnd](tSlot& slot) { signal.Connect(&slot, atEnd); });
    Push(*held);
    return held->Slot;
  }

  /// @brief Makes a link of @p signal's family to @p receiver, a `cReceiver` (receiver.h), queued
  /// or in the mode named (`event::kBlocking`, `event::kAuto`), links it and keeps it.
  /// @return The link.
  template <class TSignal, class TReceiver, class... TMode,
            std::enable_if_t<detail::kIsReceiver<TReceiver>, int> = 0>
  auto& Connect(TSignal& signal, TReceiver& receiver, TMode... /*mode*/) {
    using tSlot = typename TReceiver::template tLinkFor<TSignal, TMode...>;
    auto* const held = new cHeld<tSlot>(receiver, receiver.GetName(),
                                        [&signal](tSlot& slot) { signal.Connect(&slot, true); });
    Push(*held);
    return held->Slot;
  }

  /// @brief Destroys @p slot, which unlinks it, if this container holds it.
  /// @param slot A live slot, named by any of its classes; not one already destroyed.
  /// @return False, changing nothing, for a slot it does not hold.
  template <class TSlot>
  bool Remove(TSlot& slot) {
    // Named by the class Connect returned, the slot is where it says; named by another of its
    // classes, it is wherever its whole object starts.
    return Destroy(static_cast<const void*>(&slot)) || Destroy(dynamic_cast<const void*>(&slot));
  }

  /// @brief Destroys every slot it holds.
  void Clear() {
    // One at a time, each taken out first: a callable's destruction may come back here.
    while (mp_First != nullptr) {
      Destroy(*mp_First);
    }
  }

  /// @brief How many slots it holds.
  std::size_t Size() const { return mi_Size; }

 private:
  struct cNode {
    cNode* mp_Next = nullptr;
    cNode* mp_Previous = nullptr;
    const void* mp_Slot = nullptr;
    void (*mp_Delete)(cNode&) = nullptr;
  };

  // A slot and its place in the list, in one block.
  template <class TSlot>
  struct cHeld final : cNode {
    template <class F, class TLink>
    cHeld(F&& callable, const char* name, TLink link)
        : Slot(std::forward<F>(callable), name, link) {
      mp_Slot = &Slot;
      mp_Delete = &Delete;
    }
    static void Delete(cNode& node) { delete &static_cast<cHeld&>(node); }
    TSlot Slot;
  };

  // The newest first, where a churn of connect and remove finds it at once.
  void Push(cNode& node) {
    node.mp_Next = mp_First;
    if (mp_First != nullptr) {
      mp_First->mp_Previous = &node;
    }
    mp_First = &node;
    ++mi_Size;
  }

  // Destroys the slot whose whole object starts at @p whole, if it holds it.
  bool Destroy(const void* whole) {
    for (cNode* node = mp_First; node != nullptr; node = node->mp_Next) {
      if (node->mp_Slot == whole) {
        Destroy(*node);
        return true;
      }
    }
    return false;
  }

  void Destroy(cNode& node) {
    (node.mp_Previous != nullptr ? node.mp_Previous->mp_Next : mp_First) = node.mp_Next;
    if (node.mp_Next != nullptr) {
      node.mp_Next->mp_Previous = node.mp_Previous;
    }
    --mi_Size;
    node.mp_Delete(node);
  }

  cNode* mp_First = nullptr;
  std::size_t mi_Size = 0;
};

}  // namespace event

#endif
