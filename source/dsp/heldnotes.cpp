// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldnotes.hpp"

#include <algorithm>

namespace Steinberg {
namespace Synth {

HeldNoteList::HeldNoteList(size_t capacity) : nodes(std::clamp<size_t>(capacity, 1, maxCapacity))
{
  size_t slots = 2;
  shift = 31;
  while (slots < 2 * nodes.size()) { // load at most 1/2: short probes
    slots *= 2;
    --shift;
  }
  table.resize(slots);
  clear();
}

// Fibonacci hashing: host ids are mostly consecutive or note numbers, which it spreads evenly.
size_t HeldNoteList::home(int32_t id) const noexcept
{
  return size_t((uint32_t(id) * 2654435769u) >> shift);
}

size_t HeldNoteList::find(int32_t id) const noexcept
{
  const size_t mask = table.size() - 1;
  size_t i = home(id);
  while (table[i].first != none && table[i].id != id) i = (i + 1) & mask;
  return i;
}

// Backward-shift deletion: later entries of the probe run move up, so no tombstones build up.
void HeldNoteList::eraseSlot(size_t i) noexcept
{
  const size_t mask = table.size() - 1;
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
