// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter as an LV2 control port holds it: the number the panel shows, converted by the
// parameter table. A port's number is finite: where the panel shows a gain of 0 as -inf dB,
// the port shows the bottom of its range, which means the same silence. No SDK header.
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
Range range(uint32_t id);

// The port value of a normalized value, and of a stored value.
double ofNormalized(uint32_t id, double normalized) noexcept;
double of(uint32_t id, const ValueInterface &value) noexcept;
// The normalized value of a port value: limited to the range, an integer's to the nearest
// whole value, NaN to 0.
double normalizedOf(uint32_t id, double port) noexcept;
// Sets a stored value from a port value. Real-time safe.
void store(uint32_t id, double port, ValueInterface &value) noexcept;

// Whether a port holding `port` shows exactly this stored value (a port is single precision,
// so many stored values share one port value).
bool holds(uint32_t id, const ValueInterface &value, float port) noexcept;
// The same to the precision hosts save port values with: single precision, or eight digits
// after the point (as lilv writes them).
bool showsSaved(uint32_t id, const ValueInterface &value, float port) noexcept;

} // namespace PortValue
} // namespace Synth
} // namespace Steinberg
