// The ordered list of linked peers that every endpoint keeps.
#ifndef EVENT_PEER_LIST_H
#define EVENT_PEER_LIST_H

#include <cstddef>
#include <cstring>
#include <new>

namespace event {

/// @brief An ordered list of non-owned pointers that grows at either end and erases in place.
///
/// The live entries sit in the middle of one buffer with free room on both sides, so inserting
/// at the front or at the end is amortised constant, and erasing shifts only the shorter side.
/// The order of the remaining entries never changes. The list allocates only when an end runs
/// out of room, never throws, and reports a failed allocation through `Reserve`.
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
    return hasRoom || Relocate();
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

  /// @brief Erases the entry at @p position; the later entries move one place forward.
  void EraseAt(std::size_t position) {
    T** const first = mp_Data + mi_Begin;
    // Entries leave mostly from one end or the other, where nothing has to move.
    if (position < mi_Size / 2) {
      if (position > 0) {
        std::memmove(first + 1, first, position * sizeof(T*));
      }
      ++mi_Begin;
    } else if (position + 1 < mi_Size) {
      std::memmove(first + position, first + position + 1, (mi_Size - position - 1) * sizeof(T*));
    }
    --mi_Size;
  }

  /// @brief Empties the list and releases its storage.
  void Clear() {
    delete[] mp_Data;
    mp_Data = nullptr;
    mi_Capacity = mi_Begin = mi_Size = 0;
  }

 private:
  static constexpr std::size_t kMinCapacity = 4;

  // Moves the entries to the middle of a buffer with room at both ends: the same buffer when it
  // is at most half full, otherwise one twice as large. Either way each end gains room for a
  // number of insertions proportional to the size, which keeps insertion amortised constant.
  bool Relocate() {
    std::size_t capacity = mi_Capacity;
    T** data = mp_Data;
    if (mi_Size + 1 > mi_Capacity / 2) {
      capacity = mi_Capacity * 2 < kMinCapacity ? kMinCapacity : mi_Capacity * 2;
      data = new (std::nothrow) T*[capacity];
      if (data == nullptr) {
        return false;
      }
    }
    const std::size_t begin = (capacity - mi_Size) / 2;
    if (mi_Size > 0) {
      std::memmove(data + begin, mp_Data + mi_Begin, mi_Size * sizeof(T*));
    }
    if (data != mp_Data) {
      delete[] mp_Data;
      mp_Data = data;
      mi_Capacity = capacity;
    }
    mi_Begin = begin;
    return true;
  }

  T** mp_Data = nullptr;
  std::size_t mi_Capacity = 0;
  std::size_t mi_Begin = 0;
  std::size_t mi_Size = 0;
};

}  // namespace event

#endif
