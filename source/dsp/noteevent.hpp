// SPDX-License-Identifier: GPL-3.0-or-later
// Note records passed from the processor to the engine, and the velocity-to-gain map.
#pragma once

#include <cmath>
#include <cstdint>

namespace Steinberg {
namespace Synth {

struct NoteEvent {
  bool isNoteOn = false;
  int64_t frame = 0;     // offset inside the current block, host samples
  int32_t id = 0;        // host note id, or the note number when the host gives -1
  int32_t pitch = 0;     // note number; 0 for note-off
  float tuning = 0.0f;   // cents; 0 for note-off
  float velocity = 0.0f; // linear gain from VelocityMap; 0 for note-off
};

struct HeldNote {
  int32_t id = 0;
  float pitch = 0.0f;    // note number plus tuning, semitones
  float velocity = 0.0f; // linear gain
};

// Velocity 0..1 to a gain over a 60 dB range; 0 (and NaN) is silence.
struct VelocityMap {
  bool zeroIsSilent = true;
  float dBPerVelocity = 60.0f;
  float floorDB = -60.0f;
  float ceilingDB = 0.0f;

  float map(float velocity) const
  {
    if (zeroIsSilent && !(velocity > 0.0f)) return 0.0f;
    float dB = velocity * dBPerVelocity + floorDB;
    if (!(dB >= floorDB)) dB = floorDB; // NaN lands on the floor
    if (dB > ceilingDB) dB = ceilingDB;
    return std::pow(10.0f, dB / 20.0f);
  }
};

} // namespace Synth
} // namespace Steinberg
