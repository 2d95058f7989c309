// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of one audio block, the same for every plug-in face, in this order: parameter
// changes into the live store, the engine's per-block parameters, the block's notes, the
// render. Real-time safe: no allocation, lock or I/O. No SDK header.
#pragma once

#include "dsp/synthengine.hpp"
#include "parameter.hpp"

#include <algorithm>
#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace Block {

// A normalized value from the host or a MIDI controller; IDs past the store are ignored.
inline void setParameter(SynthEngine &engine, uint32_t id, double normalized) noexcept
{
  auto &values = engine.param.value;
  if (id < values.size()) values[id]->setFromNormalized(normalized);
}

inline void begin(SynthEngine &engine) noexcept { engine.setParameters(); }

// A host's note without an id (-1) is known by its pitch, so its note-off finds it.
constexpr int32_t noteIdOf(int32_t noteId, int32_t pitch) { return noteId == -1 ? pitch : noteId; }

// Velocity 0..1; tuning in cents.
inline void noteOn(SynthEngine &engine, int64_t frame, int32_t noteId, int32_t pitch, float tuning,
                   float velocity) noexcept
{
  engine.pushNoteEvent(true, frame, noteIdOf(noteId, pitch), pitch, tuning, velocity);
}

inline void noteOff(SynthEngine &engine, int64_t frame, int32_t noteId, int32_t pitch) noexcept
{
  engine.pushNoteEvent(false, frame, noteIdOf(noteId, pitch), 0, 0.0f, 0.0f);
}

// Renders `frames` into both outputs; a null output is not written. Bypassed, an instrument is
// silent; the engine keeps running so that notes released meanwhile are not left hanging when
// the bypass ends. Returns whether the block is silent by the bypass.
inline bool render(SynthEngine &engine, uint64_t frames, float *left, float *right) noexcept
{
  engine.process(frames, left, right);
  if (engine.param.value[ParameterID::bypass]->getInt() == 0) return false;
  if (left) std::fill(left, left + frames, 0.0f);
  if (right) std::fill(right, right + frames, 0.0f);
  return true;
}

} // namespace Block
} // namespace Synth
} // namespace Steinberg
