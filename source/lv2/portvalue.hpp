// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter as an LV2 control port holds it: the number the panel shows. Levels the panel
// shows in decibels are decibels (the bottom of a range that reaches silence is silence),
// integers carry their display offset, every other value is in its own unit. No SDK header.
#pragma once

#include "source/parameter.hpp"

#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace PortValue {

struct Range {
  double minimum;
  double maximum;
  double defaultValue;
};

enum class Unit : uint8_t { none, decibel, second, hertz, semitone };

bool showsDecibels(uint32_t id);
// The unit the panel's caption names.
Unit unitOf(uint32_t id);
Range range(uint32_t id);

// The port value of a stored value, in double precision.
double of(uint32_t id, const ValueInterface &value);
// The stored value a port value gives: limited to the range; NaN gives the value at the
// bottom of the range (normalized 0); an integer is the nearest one. Real-time safe.
void store(uint32_t id, double port, ValueInterface &value) noexcept;
// Whether a port holding `port` shows exactly this stored value (a port is single precision,
// so many stored values share one port value).
bool holds(uint32_t id, const ValueInterface &value, float port) noexcept;
// The same to the precision hosts save port values with: single precision, or eight digits
// after the point (as lilv writes them).
bool showsSaved(uint32_t id, const ValueInterface &value, float port) noexcept;

// The same conversions by the normalized value, for the editor's side.
double ofNormalized(uint32_t id, double normalized);
double normalizedOf(uint32_t id, double port);

} // namespace PortValue
} // namespace Synth
} // namespace Steinberg
