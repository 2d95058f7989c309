// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter's value as CLAP hosts see it. A continuous parameter travels as its normalized
// value (0..1, the VST 3 face's mapping, so automation keeps its shape there and here); a whole
// number or a list travels as its step index, 0..step count, as hosts expect of a stepped
// parameter. Input outside the range is limited to it, NaN taken as its bottom. No SDK header.
#pragma once

#include "source/parametertext.hpp"

#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace Clap {

// The top of the wire range: the step count, or 1.
inline double wireMax(uint32_t id)
{
  const int32_t steps = parameterStepCount(id);
  return steps > 0 ? double(steps) : 1.0;
}

inline double normalizedOfWire(uint32_t id, double wire)
{
  const double top = wireMax(id);
  if (!(wire > 0.0)) return 0.0; // NaN too
  if (wire >= top) return 1.0;
  return wire / top;
}

inline double wireOfNormalized(uint32_t id, double normalized)
{
  return wireMax(id) * SomeDSP::clamp01(normalized);
}

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
