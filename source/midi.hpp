// SPDX-License-Identifier: GPL-3.0-or-later
// Raw MIDI as the instrument reads it wherever it gets bytes (the LV2 face, the render tool's
// files): 7-bit values and the 14-bit bend scaled to 0..1, a note-on of velocity 0 taken as a
// note-off, every channel alike. No SDK header.
#pragma once

#include "parametertable.hpp"

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace Midi {

// Velocities and controller values, 0..127 to 0..1.
constexpr double valueNormalized(uint32_t sevenBits) { return double(sevenBits) / 127.0; }
// The wheel, 0..16383 to 0..1: its centre, 8192, lies just above 0.5.
constexpr double pitchBendNormalized(uint32_t fourteenBits)
{
  return double(fourteenBits) / 16383.0;
}

// Channel mode messages that end every sounding note.
constexpr uint8_t allSoundOff = 120;
constexpr uint8_t allNotesOff = 123;

struct Message {
  enum class Kind : uint8_t { none, noteOn, noteOff, controller, allNotesOff };
  Kind kind = Kind::none;
  uint8_t channel = 0;
  int32_t number = 0; // the note, or the controller (MidiController numbers: the wheel is 129)
  double value = 0.0; // velocity or controller value, 0..1
};

// One complete message (status byte first). Anything else, system messages included, is
// Kind::none; data bytes are read only as far as `size` reaches.
constexpr Message decode(const uint8_t *bytes, size_t size)
{
  Message m;
  if (!bytes || size < 2 || bytes[0] < 0x80 || bytes[0] >= 0xf0) return m;
  const uint8_t kind = bytes[0] & 0xf0;
  if (kind == 0xc0 || kind == 0xd0) return m; // program change and channel pressure: unused
  if (size < 3 || (bytes[1] & 0x80) || (bytes[2] & 0x80)) return m;
  m.channel = bytes[0] & 0x0f;
  const uint8_t a = bytes[1], b = bytes[2];
  switch (kind) {
    case 0x90:
      if (b > 0) {
        m.kind = Message::Kind::noteOn;
        m.number = a;
        m.value = valueNormalized(b);
        return m;
      }
      [[fallthrough]];
    case 0x80:
      m.kind = Message::Kind::noteOff;
      m.number = a;
      return m;
    case 0xb0:
      if (a == allSoundOff || a == allNotesOff) {
        m.kind = Message::Kind::allNotesOff;
        return m;
      }
      m.kind = Message::Kind::controller;
      m.number = a;
      m.value = valueNormalized(b);
      return m;
    case 0xe0:
      m.kind = Message::Kind::controller;
      m.number = MidiController::pitchBend;
      m.value = pitchBendNormalized(uint32_t(b) << 7 | a);
      return m;
    default: return m; // polyphonic pressure
  }
}

} // namespace Midi
} // namespace Synth
} // namespace Steinberg
