// A receiver's links: callable slots made and owned in one place, destroyed together with it.
#ifndef EVENT_CONNECTIONS_H
#define EVENT_CONNECTIONS_H

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "binding_tags.h"
#include "callable_slot.h"
#include "member_callable.h"
#include "signature.h"

namespace event {

/// @brief Owns callable slots that it makes and links: the links of a receiver, which end with it.
///
/// A class that keeps a `cConnections` member and connects lambdas that capture `this` is
/// unlinked from every signal when it dies, whichever of it and the signals dies first:
/// `mi_Links.Connect(model.Changed, [this](int value) { Show(value); });`. Each slot lives in a
/// heap block of its own, the only allocation, and stays where it is until it is removed, so the
/// references `Connect` returns stay valid. A slot whose tracked receiver expired and that
/// withdrew is freed by the next `Connect`, `ConnectInGroup`, `Remove` or `Clear`, and `Size`
/// no longer counts it. Every operation may run in a handler during an emission, the running
/// slot's own included, under the rules of a destruction during an emission; a handler whose own
/// slot it removes must not touch its captures afterwards, as after `delete this`. Neither
/// copyable nor movable, so that a class holding one, whose lambdas point at it, cannot be moved
/// from under them either. Like the endpoints it holds, it belongs to one thread.
class cConnections {
 public:
  cConnections() = default;
  cConnections(const cConnections&) = delete;
  cConnections& operator=(const cConnections&) = delete;
  /// @brief Destroys every slot it holds, which unlinks them.
  ~cConnections() { Clear(); }

  /// @brief Makes a slot of @p signal's family that holds @p callable, links it at the end or at
  /// the front of both lists, and keeps it.
  /// @return The slot, to block, describe or disconnect it, or to hand to `Remove`.
  template <class TSignal, class F,
            std::enable_if_t<!detail::kIsReceiver<std::decay_t<F>>, int> = 0>
  auto& Connect(TSignal& signal, F&& callable, const char* name = detail::kConnectionName,
                bool atEnd = true) {
    return Make(signal, std::forward<F>(callable), name,
                [&signal, atEnd](auto& slot) { signal.Connect(&slot, atEnd); });
  }

  /// @brief Makes, links and keeps a slot that calls @p member, or the member function that
  /// `event::Method<&T::F>` names, on @p object, as the `Connect` above does with a callable:
  /// `links.Connect(model.Changed, this, &cView::Show)`. The member function takes the leading
  /// arguments of every emission that passes enough, as a callable does.
  template <
      class TSignal, class TObject, class TMember,
      std::enable_if_t<std::is_member_function_pointer_v<TMember> || detail::kIsMethodTag<TMember>,
                       int> = 0>
  auto& Connect(TSignal& signal, TObject* object, TMember member,
                const char* name = detail::kConnectionName, bool atEnd = true) {
    return Connect(signal, detail::MemberCallable(object, member), name, atEnd);
  }

  /// @brief Makes a slot that holds @p callable, links it in @p signal's group @p group, as the
  /// signal's `ConnectInGroup` does, and keeps it.
  template <class TSignal, class F>
  auto& ConnectInGroup(TSignal& signal, F&& callable, int group,
                       const char* name = detail::kConnectionName, bool atEnd = true) {
    return Make(signal, std::forward<F>(callable), name, [&signal, group, atEnd](auto& slot) {
      signal.ConnectInGroup(&slot, group, atEnd);
    });
  }

  /// @brief Makes a link of @p signal's family to @p receiver, a `cReceiver` (receiver.h), queued
  /// or in the mode named (`event::kBlocking`, `event::kAuto`), links it and keeps it.
  /// @return The link.
  template <class TSignal, class TReceiver, class... TMode,
            std::enable_if_t<detail::kIsReceiver<TReceiver>, int> = 0>
  auto& Connect(TSignal& signal, TReceiver& receiver, TMode... /*mode*/) {
    using tSlot = typename TReceiver::template tLinkFor<TSignal, TMode...>;
    return Keep<tSlot>(receiver, receiver.GetName(),
                       [&signal](tSlot& slot) { signal.Connect(&slot, true); });
  }

  /// @brief Destroys @p slot, which unlinks it, if this container holds it.
  /// @param slot A live slot, named by any of its classes; not one already destroyed.
  /// @return False, changing nothing, for a slot it does not hold.
  template <class TSlot>
  bool Remove(TSlot& slot) {
    // Named by the class Connect returned, the slot is where it says; named by another of its
    // classes, it is wherever its whole object starts.
    cNode* node = Find(static_cast<const void*>(&slot));
    if (node == nullptr) {
      node = Find(dynamic_cast<const void*>(&slot));
    }
    if (node != nullptr) {
      Destroy(*node);
    }
    FreeWithdrawn();
    return node != nullptr;
  }

  /// @brief Destroys every slot it holds.
  void Clear() {
    // One at a time, each taken out first: a callable's destruction may come back here.
    while (mp_First != nullptr || mp_Withdrawn != nullptr) {
      Destroy(mp_First != nullptr ? *mp_First : *mp_Withdrawn);
    }
  }

  /// @brief How many slots it holds, not counting those that withdrew.
  std::size_t Size() const { return mi_Size; }

 private:
  struct cNode {
    explicit cNode(cConnections& owner) : mp_Owner(&owner) {}
    cNode* mp_Next = nullptr;
    cNode* mp_Previous = nullptr;
    cConnections* mp_Owner;
    const void* mp_Slot = nullptr;
    void (*mp_Delete)(cNode&) = nullptr;
    bool mi_Withdrawn = false;
  };

  // A tracked callable that tells the container when its slot withdraws: the slot does so right
  // after the receiver failed to lock, running nothing else meanwhile.
  template <class F>
  class cWatched : public F {
   public:
    cWatched(F callable, cNode& node) : F(std::move(callable)), mp_Node(&node) {}
    auto Lock() const {
      auto receiver = F::Lock();
      if (!receiver) {
        mp_Node->mp_Owner->Withdrew(*mp_Node);
      }
      return receiver;
    }

   private:
    cNode* mp_Node;
  };
  template <class F>
  using tHeldCallable = std::conditional_t<detail::kIsTracked<F>, cWatched<F>, F>;

  // A slot and its place in the list, in one block.
  template <class TSlot>
  struct cHeld final : cNode {
    template <class F, class TLink>
    cHeld(cConnections& owner, F&& callable, const char* name, TLink link)
        : cNode(owner), Slot(Hold(std::forward<F>(callable)), name, link) {
      mp_Slot = &Slot;
      mp_Delete = &Delete;
    }
    // A receiver is passed on as it is: its link refers to it.
    template <class F>
    decltype(auto) Hold(F&& callable) {
      if constexpr (detail::kIsReceiver<std::decay_t<F>>) {
        return std::forward<F>(callable);
      } else if constexpr (detail::kIsTracked<std::decay_t<F>>) {
        return cWatched<std::decay_t<F>>(std::forward<F>(callable), *this);
      } else {
        return std::decay_t<F>(std::forward<F>(callable));
      }
    }
    static void Delete(cNode& node) { delete &static_cast<cHeld&>(node); }
    TSlot Slot;
  };

  template <class TSignal, class F, class TLink>
  auto& Make(TSignal& signal, F&& callable, const char* name, TLink link) {
    using tSlot =
        std::remove_pointer_t<decltype(detail::CallableFor<tHeldCallable<std::decay_t<F>>>(
            &signal))>;
    return Keep<tSlot>(std::forward<F>(callable), name, link);
  }

  // Frees what withdrew, then makes, links and holds a slot of class TSlot.
  template <class TSlot, class F, class TLink>
  TSlot& Keep(F&& callable, const char* name, TLink link) {
    FreeWithdrawn();
    auto* const held = new cHeld<TSlot>(*this, std::forward<F>(callable), name, link);
    Push(*held);
    return held->Slot;
  }

  // The newest first, where a churn of connect and remove finds it at once.
  void Push(cNode& node) {
    node.mp_Next = mp_First;
    if (mp_First != nullptr) {
      mp_First->mp_Previous = &node;
    }
    mp_First = &node;
    ++mi_Size;
  }

  // Moves a slot that withdrew to the list that the next change frees; it is called then.
  void Withdrew(cNode& node) {
    if (node.mi_Withdrawn) {
      return;
    }
    Unlink(node);
    node.mi_Withdrawn = true;
    node.mp_Previous = nullptr;
    node.mp_Next = mp_Withdrawn;
    if (mp_Withdrawn != nullptr) {
      mp_Withdrawn->mp_Previous = &node;
    }
    mp_Withdrawn = &node;
  }

  void FreeWithdrawn() {
    while (mp_Withdrawn != nullptr) {
      Destroy(*mp_Withdrawn);
    }
  }

  // The held slot whose whole object starts at @p whole, withdrawn or not, or null.
  cNode* Find(const void* whole) const {
    for (cNode* list : {mp_First, mp_Withdrawn}) {
      for (cNode* node = list; node != nullptr; node = node->mp_Next) {
        if (node->mp_Slot == whole) {
          return node;
        }
      }
    }
    return nullptr;
  }

  void Unlink(cNode& node) {
    (node.mp_Previous != nullptr ? node.mp_Previous->mp_Next
                                 : (node.mi_Withdrawn ? mp_Withdrawn : mp_First)) = node.mp_Next;
    if (node.mp_Next != nullptr) {
      node.mp_Next->mp_Previous = node.mp_Previous;
    }
    if (!node.mi_Withdrawn) {
      --mi_Size;
    }
  }

  // Out of its list before the slot and its callable are destroyed, which may come back here.
  void Destroy(cNode& node) {
    Unlink(node);
    node.mp_Delete(node);
  }

  cNode* mp_First = nullptr;
  cNode* mp_Withdrawn = nullptr;
  std::size_t mi_Size = 0;
};

}  // namespace event

#endif
