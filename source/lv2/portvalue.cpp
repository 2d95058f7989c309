// SPDX-License-Identifier: GPL-3.0-or-later
#include "portvalue.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace Steinberg {
namespace Synth {
namespace PortValue {

namespace {
uint32_t floatBits(float x)
{
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  return bits;
}
} // namespace

double ofNormalized(uint32_t id, double normalized) noexcept
{
  const double shown = panelFromNormalized(id, normalized);
  if (std::isfinite(shown)) return shown;
  // The bottom of a decibel range that reaches silence: the smallest gain above it.
  return panelFromNormalized(id, std::numeric_limits<double>::min());
}

double of(uint32_t id, const ValueInterface &value) noexcept
{
  return ofNormalized(id, value.getNormalized());
}

double normalizedOf(uint32_t id, double port) noexcept { return normalizedFromPanel(id, port); }

void store(uint32_t id, double port, ValueInterface &value) noexcept
{
  value.setFromNormalized(normalizedFromPanel(id, port));
}

Range range(uint32_t id)
{
  // The ends go through the same fallback as live values, so the minimum equals what a port shows
  // at normalized 0, even where the panel itself would show -inf.
  return {ofNormalized(id, 0.0), ofNormalized(id, 1.0), ofNormalized(id, defaultNormalized(id))};
}

bool holds(uint32_t id, const ValueInterface &value, float port) noexcept
{
  // The stored value is rounded to single precision first, then compared by bits, so 0.0 and -0.0
  // count as different.
  return floatBits(float(of(id, value))) == floatBits(port);
}

bool showsSaved(uint32_t id, const ValueInterface &value, float port) noexcept
{
  if (holds(id, value, port)) return true;
  const double v = of(id, value);
  // The relative part is one single-precision step, about 0.00012 at 1000. The fixed 1e-8 takes
  // over near zero and covers the 5e-9 that rounding to eight decimals can add. A NaN port fails
  // the comparison.
  return std::fabs(double(port) - v) <= 1e-8 + std::fabs(v) * 0x1p-23;
}

} // namespace PortValue
} // namespace Synth
} // namespace Steinberg
