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
  ~cGroupOrder() {
    if (mp_Table != nullptr) {
      Free(mp_Table);
    }
  }

  /// @brief Number of grouped slots.
  std::size_t Size() const { return mp_Table != nullptr ? mp_Table->Size : 0; }
  /// @brief Entry @p index, counted from the first grouped slot.
  const cEntry& operator[](std::size_t index) const { return Entries(mp_Table)[index]; }
  /// @brief The serial the next link in a group gets; links older than an emission have less.
  std::uint64_t NextSerial() const { return mp_Table != nullptr ? mp_Table->NextSerial : 0; }

  /// @brief Where a slot of @p group goes among the grouped slots: after the last of its group,
  /// or before the first of it when not @p atEnd.
  std::size_t Place(int group, bool atEnd) const {
    const std::size_t size = Size();
    std::size_t index = 0;
    while (index < size &&
           ((*this)[index].Group < group || (atEnd && (*this)[index].Group == group))) {
      ++index;
    }
    return index;
  }

  /// @brief Makes sure that one insertion needs no allocation.
  /// @return False when the storage could not be obtained; nothing changed then.
  bool Reserve() {
    const std::size_t size = Size();
    const std::size_t capacity = mp_Table != nullptr ? mp_Table->Capacity : 0;
    if (size < capacity) {
      return true;
    }
    const std::size_t grown = capacity == 0 ? 4 : 2 * capacity;
    void* const block = ::operator new(sizeof(cTable) + grown * sizeof(cEntry), std::nothrow);
    if (block == nullptr) {
      return false;
    }
    auto* const table = new (block) cTable{size, grown, NextSerial()};
    for (std::size_t i = 0; i < size; ++i) {
      new (Entries(table) + i) cEntry((*this)[i]);
    }
    Free(mp_Table);
    mp_Table = table;
    return true;
  }

  /// @brief Inserts a slot of @p group at @p index; `Reserve` must have made room.
  void Insert(std::size_t index, int group) {
    cEntry* const entries = Entries(mp_Table);
    for (std::size_t i = mp_Table->Size; i > index; --i) {
      entries[i] = entries[i - 1];
    }
    entries[index] = cEntry{group, mp_Table->NextSerial++};
    ++mp_Table->Size;
  }

  /// @brief Erases entry @p index.
  void Erase(std::size_t index) {
    cEntry* const entries = Entries(mp_Table);
    for (std::size_t i = index + 1; i < mp_Table->Size; ++i) {
      entries[i - 1] = entries[i];
    }
    --mp_Table->Size;
  }

 private:
  // The entries follow the table's own fields in one block, which a signal that never links in
  // a group does not have: it keeps one pointer, not the table.
  struct cTable {
    std::size_t Size;
    std::size_t Capacity;
    std::uint64_t NextSerial;
  };
  static_assert(sizeof(cTable) % alignof(cEntry) == 0, "the entries follow the table aligned");

  static cEntry* Entries(cTable* table) {
    return reinterpret_cast<cEntry*>(reinterpret_cast<unsigned char*>(table) + sizeof(cTable));
  }
  static const cEntry* Entries(const cTable* table) {
    return reinterpret_cast<const cEntry*>(reinterpret_cast<const unsigned char*>(table) +
                                           sizeof(cTable));
  }
  static void Free(cTable* table) { ::operator delete(table); }

  cTable* mp_Table = nullptr;
};

}  // namespace event::detail

#endif
