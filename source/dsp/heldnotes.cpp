// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldnotes.hpp"

#include <algorithm>

namespace Steinberg {
namespace Synth {

HeldNoteList::HeldNoteList(size_t capacity) : nodes(std::max<size_t>(capacity, 1))
{
  size_t slots = 1;
  while (slots < 2 * nodes.size()) slots *= 2; // load at most 1/2: short probes
  table.resize(slots);
  mask = slots - 1;
  clear();
}

// The murmur3 finalizer: host ids are often consecutive or note numbers, and this spreads them.
size_t HeldNoteList::home(int32_t id) const noexcept
{
  uint32_t h = uint32_t(id);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return size_t(h) & mask;
}

size_t HeldNoteList::find(int32_t id) const noexcept
{
  size_t i = home(id);
  while (table[i].first != none && table[i].id != id) i = (i + 1) & mask;
  return i;
}

// Backward-shift deletion: later entries of the probe run move up, so no tombstones build up.
void HeldNoteList::eraseSlot(size_t i) noexcept
{
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (table[j].first == none) break;
    const size_t k = home(table[j].id);
    // The entry at j may fill the hole at i unless its home lies cyclically in (i, j].
    const bool staysPut = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (staysPut) continue;
    table[i] = table[j];
    i = j;
  }
  table[i] = Slot{};
}

void HeldNoteList::push(const HeldNote &note) noexcept
{
  if (count == nodes.size()) removeFirst(nodes[oldest].note.id); // the oldest of its id too

  const Index n = freeHead;
  freeHead = nodes[n].newer;
  nodes[n] = Node{note, newest, none, none};
  if (newest != none) nodes[newest].newer = n;
  else oldest = n;
  newest = n;
  ++count;

  Slot &slot = table[find(note.id)];
  if (slot.first == none) {
    slot = Slot{note.id, n, n};
  } else {
    nodes[slot.last].nextSame = n;
    slot.last = n;
  }
}

bool HeldNoteList::removeFirst(int32_t id) noexcept
{
  const size_t s = find(id);
  if (table[s].first == none) return false;
  const Index n = table[s].first;
  Node &node = nodes[n];
  if (node.nextSame == none) eraseSlot(s);
  else table[s].first = node.nextSame;

  if (node.older != none) nodes[node.older].newer = node.newer;
  else oldest = node.newer;
  if (node.newer != none) nodes[node.newer].older = node.older;
  else newest = node.older;

  node = Node{};
  node.newer = freeHead;
  freeHead = n;
  --count;
  return true;
}

void HeldNoteList::clear() noexcept
{
  std::fill(table.begin(), table.end(), Slot{});
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i] = Node{};
    nodes[i].newer = i + 1 < nodes.size() ? Index(i + 1) : none;
  }
  freeHead = 0;
  oldest = newest = none;
  count = 0;
}

} // namespace Synth
} // namespace Steinberg
