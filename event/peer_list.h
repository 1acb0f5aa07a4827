// The ordered list of linked peers that every endpoint keeps.
#ifndef EVENT_PEER_LIST_H
#define EVENT_PEER_LIST_H

#include <cstddef>
#include <new>

#include "traits.h"

namespace event {

/// @brief An ordered list of non-owned pointers that grows at either end and erases in place.
///
/// The live entries sit in the middle of one buffer with free room on both sides, so inserting
/// at the front or at the end is amortised constant, and erasing shifts only the shorter side.
/// The order of the remaining entries never changes. The first entry lives inside the list
/// object itself, so an endpoint with one link, the common slot, needs no heap storage. The
/// list allocates only when it outgrows that and an end runs out of room, never throws, and
/// reports a failed allocation through `Reserve`. Neither copyable nor movable.
template <class T>
class cPeerList {
 public:
  cPeerList() = default;
  cPeerList(const cPeerList&) = delete;
  cPeerList& operator=(const cPeerList&) = delete;
  ~cPeerList() { Clear(); }

  /// @brief Number of entries.
  std::size_t Size() const { return mi_Size; }

  /// @brief Entry at place @p position, counted from the front.
  T* operator[](std::size_t position) const { return mp_Data[mi_Begin + position]; }

  /// @brief The first entry's place in the buffer, valid until the list changes.
  T* const* Begin() const { return mp_Data + mi_Begin; }

  /// @brief Looks for @p peer; on success stores its place in @p position.
  ///
  /// The list never holds an entry twice, so the scan may run inwards from both ends at once:
  /// an entry near either end is found at once.
  bool Find(const T* peer, std::size_t& position) const {
    T* const* const first = mp_Data + mi_Begin;
    std::size_t low = 0;
    std::size_t high = mi_Size;
    while (low < high) {
      if (first[low] == peer) {
        position = low;
        return true;
      }
      --high;
      if (first[high] == peer) {
        position = high;
        return true;
      }
      ++low;
    }
    return false;
  }

  /// @brief Makes sure that one insertion at the given end needs no allocation.
  /// @return False when the storage could not be obtained; the list is unchanged then.
  bool Reserve(bool atEnd) {
    const bool hasRoom = atEnd ? mi_Begin + mi_Size < mi_Capacity : mi_Begin > 0;
    return hasRoom || Relocate(atEnd);
  }

  /// @brief Inserts @p peer at the end or at the front; `Reserve` must have made room.
  void Insert(T* peer, bool atEnd) {
    if (atEnd) {
      mp_Data[mi_Begin + mi_Size] = peer;
    } else {
      mp_Data[--mi_Begin] = peer;
    }
    ++mi_Size;
  }

  /// @brief Inserts @p peer at place @p position; the later entries move one place back.
  /// `Reserve(true)` must have made room at the end.
  void InsertAt(std::size_t position, T* peer) {
    T** const first = mp_Data + mi_Begin;
    for (std::size_t i = mi_Size; i > position; --i) {
      first[i] = first[i - 1];
    }
    first[position] = peer;
    ++mi_Size;
  }

  /// @brief Erases the entry at @p position; the later entries move one place forward.
  void EraseAt(std::size_t position) {
    T** const first = mp_Data + mi_Begin;
    // Entries leave mostly from one end or the other, where nothing has to move.
    if (position < mi_Size / 2) {
      for (std::size_t i = position; i > 0; --i) {
        first[i] = first[i - 1];
      }
      ++mi_Begin;
    } else {
      for (std::size_t i = position + 1; i < mi_Size; ++i) {
        first[i - 1] = first[i];
      }
    }
    --mi_Size;
  }

  /// @brief Empties the list and releases its storage.
  void Clear() {
    if (mp_Data != mi_Inline) {
      delete[] mp_Data;
    }
    mp_Data = mi_Inline;
    mi_Capacity = kInlineCapacity;
    mi_Begin = mi_Size = 0;
  }

 private:
  static constexpr std::size_t kInlineCapacity = 1;
  static constexpr std::size_t kMinCapacity = 4;

  // Moves the entries to a place with room at the wanted end. Inside the inline buffer there is
  // room as long as it is not full. Otherwise the entries go to the middle of a heap buffer with
  // room at both ends: the same buffer when it is at most half full, else one twice as large.
  // Either way each end gains room for a number of insertions proportional to the size, which
  // keeps insertion amortised constant.
  EVENT_NOINLINE bool Relocate(bool atEnd) {
    const bool isInline = mp_Data == mi_Inline;
    if (isInline && mi_Size < kInlineCapacity) {
      Move(mp_Data, atEnd ? 0 : kInlineCapacity - mi_Size);
      return true;
    }
    std::size_t capacity = mi_Capacity;
    T** data = mp_Data;
    if (isInline || mi_Size + 1 > mi_Capacity / 2) {
      capacity = mi_Capacity * 2 < kMinCapacity ? kMinCapacity : mi_Capacity * 2;
      data = new (std::nothrow) T*[capacity];
      if (data == nullptr) {
        return false;
      }
    }
    Move(data, (capacity - mi_Size) / 2);
    if (data != mp_Data) {
      if (!isInline) {
        delete[] mp_Data;
      }
      mp_Data = data;
      mi_Capacity = capacity;
    }
    return true;
  }

  // Places the entries at @p begin of @p data, which may be the current buffer; within one
  // buffer the copy runs in the direction that the overlap needs.
  void Move(T** data, std::size_t begin) {
    T** const from = mp_Data + mi_Begin;
    T** const to = data + begin;
    if (data != mp_Data || to < from) {
      for (std::size_t i = 0; i < mi_Size; ++i) {
        to[i] = from[i];
      }
    } else {
      for (std::size_t i = mi_Size; i > 0; --i) {
        to[i - 1] = from[i - 1];
      }
    }
    mi_Begin = begin;
  }

  T** mp_Data = mi_Inline;
  std::size_t mi_Capacity = kInlineCapacity;
  std::size_t mi_Begin = 0;
  std::size_t mi_Size = 0;
  T* mi_Inline[kInlineCapacity] = {};
};

}  // namespace event

#endif
