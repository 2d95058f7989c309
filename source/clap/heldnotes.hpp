// SPDX-License-Identifier: GPL-3.0-or-later
// The notes a CLAP host holds down, by the id the engine knows each by, its key and channel,
// so that the host's wildcards (a note-off by key alone, or of every note) and the MIDI
// messages that end every note find the notes they end. Fixed storage; real-time safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace Clap {

class HeldNotes {
public:
  // Past this many held notes the oldest is forgotten: its own note-off, by its id, still ends
  // it in the engine; only a wildcard no longer finds it.
  static constexpr size_t capacity = 256;

  struct Note {
    int32_t engineId;
    int16_t key;
    int16_t channel;
  };

  size_t size() const noexcept { return count; }
  void clear() noexcept { count = 0; }

  void push(int32_t engineId, int16_t key, int16_t channel) noexcept
  {
    if (count == capacity) removeAt(0);
    notes[count++] = {engineId, key, channel};
  }

  // Forgets the oldest note of `engineId`, if one is held.
  void forget(int32_t engineId) noexcept
  {
    for (size_t i = 0; i < count; ++i)
      if (notes[i].engineId == engineId) return removeAt(i);
  }

  // Takes the oldest note on `key` (-1: any) and `channel` (-1: any) off the list into `note`;
  // false when none is held.
  bool takeOldest(int16_t key, int16_t channel, Note &note) noexcept
  {
    for (size_t i = 0; i < count; ++i) {
      const Note &n = notes[i];
      if ((key < 0 || n.key == key) && (channel < 0 || n.channel == channel)) {
        note = n;
        removeAt(i);
        return true;
      }
    }
    return false;
  }

private:
  void removeAt(size_t index) noexcept
  {
    for (size_t i = index + 1; i < count; ++i) notes[i - 1] = notes[i];
    --count;
  }

  std::array<Note, capacity> notes{};
  size_t count = 0;
};

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
