// SPDX-License-Identifier: GPL-3.0-or-later
// The notes held down, oldest first, in storage fixed at construction. Adding a note, removing
// the oldest note of an id and reading the newest take constant time (an index by id), so a
// block costs in proportion to its note events however many notes are held. Everything but the
// constructor is real-time safe: no allocation, no lock.
#pragma once

#include "source/dsp/noteevent.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Steinberg {
namespace Synth {

class HeldNoteList {
  using Index = uint16_t; // small nodes and slots keep the index in the nearest cache
  static constexpr Index none = 0xffff;

  struct Node {
    HeldNote note;
    Index older = none;
    Index newer = none;    // also the free list's link
    Index nextSame = none; // the next younger node of the same id
  };
  // Open addressing with linear probing; `first` is none in an empty slot.
  struct Slot {
    int32_t id = 0;
    Index first = none; // oldest node of the id
    Index last = none;  // youngest node of the id
  };

public:
  static constexpr size_t maxCapacity = 0x8000;
  explicit HeldNoteList(size_t capacity); // 1 to maxCapacity

  size_t size() const noexcept { return count; }
  bool empty() const noexcept { return count == 0; }
  size_t capacity() const noexcept { return nodes.size(); }
  const HeldNote &front() const noexcept { return nodes[oldest].note; } // oldest; not empty
  const HeldNote &back() const noexcept { return nodes[newest].note; }  // newest; not empty

  // Appends `note` as the newest. A full list forgets its oldest note first.
  void push(const HeldNote &note) noexcept;
  // Removes the oldest note with `id`; false when no note of that id is held.
  bool removeFirst(int32_t id) noexcept;
  void clear() noexcept;

  size_t memoryBytes() const
  {
    return nodes.capacity() * sizeof(Node) + table.capacity() * sizeof(Slot);
  }

  // Oldest to newest.
  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = HeldNote;
    using difference_type = std::ptrdiff_t;
    using pointer = const HeldNote *;
    using reference = const HeldNote &;

    Iterator(const HeldNoteList *list, Index at) : list(list), at(at) {}
    reference operator*() const { return list->nodes[at].note; }
    pointer operator->() const { return &list->nodes[at].note; }
    Iterator &operator++()
    {
      at = list->nodes[at].newer;
      return *this;
    }
    bool operator==(const Iterator &o) const { return at == o.at; }
    bool operator!=(const Iterator &o) const { return at != o.at; }

  private:
    const HeldNoteList *list;
    Index at;
  };
  Iterator begin() const { return {this, oldest}; }
  Iterator end() const { return {this, none}; }

private:
  size_t home(int32_t id) const noexcept;
  size_t find(int32_t id) const noexcept; // the id's slot, or the empty slot where it would go
  void eraseSlot(size_t slot) noexcept;

  std::vector<Node> nodes;
  std::vector<Slot> table; // a power of two, at least twice the capacity
  uint32_t shift = 32;     // 32 - log2 of the table's size
  Index oldest = none;
  Index newest = none;
  Index freeHead = none;
  size_t count = 0;
};

} // namespace Synth
} // namespace Steinberg
