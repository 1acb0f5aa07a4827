// The order of a signal's grouped slots: their group numbers, kept beside the signal's list.
#ifndef EVENT_GROUP_ORDER_H
#define EVENT_GROUP_ORDER_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace event::detail {

/// @brief The group numbers of a signal's grouped slots, in list order, and when each was linked.
///
/// A signal that links in groups keeps its list as front slots, then the grouped slots by
/// ascending group number, then back slots; this record covers the middle part, entry i for the
/// list's place front + i. It allocates like a link list, never throws, and reports a failed
/// allocation through `Reserve`. Neither copyable nor movable.
class cGroupOrder {
 public:
  /// @brief One grouped slot: its group, and the number of its link among the signal's links
  /// in groups, which tells an emission whether the link is newer than the emission.
  struct cEntry {
    int Group = 0;
    std::uint64_t Serial = 0;
  };

  cGroupOrder() = default;
  cGroupOrder(const cGroupOrder&) = delete;
  cGroupOrder& operator=(const cGroupOrder&) = delete;
  ~cGroupOrder() { delete[] mp_Entries; }

  /// @brief Number of grouped slots.
  std::size_t Size() const { return mi_Size; }
  /// @brief Entry @p index, counted from the first grouped slot.
  const cEntry& operator[](std::size_t index) const { return mp_Entries[index]; }
  /// @brief The serial the next link in a group gets; links older than an emission have less.
  std::uint64_t NextSerial() const { return mi_NextSerial; }

  /// @brief Where a slot of @p group goes among the grouped slots: after the last of its group,
  /// or before the first of it when not @p atEnd.
  std::size_t Place(int group, bool atEnd) const {
    std::size_t index = 0;
    while (index < mi_Size &&
           (mp_Entries[index].Group < group || (atEnd && mp_Entries[index].Group == group))) {
      ++index;
    }
    return index;
  }

  /// @brief Makes sure that one insertion needs no allocation.
  /// @return False when the storage could not be obtained; nothing changed then.
  bool Reserve() {
    if (mi_Size < mi_Capacity) {
      return true;
    }
    const std::size_t capacity = mi_Capacity == 0 ? 4 : 2 * mi_Capacity;
    auto* const entries = new (std::nothrow) cEntry[capacity];
    if (entries == nullptr) {
      return false;
    }
    for (std::size_t i = 0; i < mi_Size; ++i) {
      entries[i] = mp_Entries[i];
    }
    delete[] mp_Entries;
    mp_Entries = entries;
    mi_Capacity = capacity;
    return true;
  }

  /// @brief Inserts a slot of @p group at @p index; `Reserve` must have made room.
  void Insert(std::size_t index, int group) {
    for (std::size_t i = mi_Size; i > index; --i) {
      mp_Entries[i] = mp_Entries[i - 1];
    }
    mp_Entries[index] = cEntry{group, mi_NextSerial++};
    ++mi_Size;
  }

  /// @brief Erases entry @p index.
  void Erase(std::size_t index) {
    for (std::size_t i = index + 1; i < mi_Size; ++i) {
      mp_Entries[i - 1] = mp_Entries[i];
    }
    --mi_Size;
  }

 private:
  cEntry* mp_Entries = nullptr;
  std::size_t mi_Size = 0;
  std::size_t mi_Capacity = 0;
  std::uint64_t mi_NextSerial = 0;
};

}  // namespace event::detail

#endif
