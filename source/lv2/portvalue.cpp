// SPDX-License-Identifier: GPL-3.0-or-later
#include "portvalue.hpp"

#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Synth {
namespace PortValue {

namespace {
using namespace ParameterID;

const ScaleRef &scaleOf(uint32_t id) { return parameterRow(id).scale; }

// The port value of a raw value (the unit the engine reads).
double ofRaw(uint32_t id, double raw)
{
  const ScaleRef &s = scaleOf(id);
  if (s.kind == ValueKind::integer) return raw + double(displayOffset(id));
  if (showsDecibels(id)) {
    // Only decibel scales are shown in decibels (checked in showsDecibels).
    if (!(raw > 0.0)) return s.decibel->getMinDB();
    return 20.0 * std::log10(raw);
  }
  return raw;
}

// The raw value of a port value, before the store limits it. NaN stays NaN.
double rawOf(uint32_t id, double port)
{
  const ScaleRef &s = scaleOf(id);
  if (s.kind == ValueKind::integer) return std::floor(port + 0.5) - double(displayOffset(id));
  if (showsDecibels(id)) {
    const auto &scale = *s.decibel;
    if (port <= scale.getMinDB()) return scale.getMin(); // 0 where the range reaches silence
    // The scale's own formula, so a decibel value the normalized side reaches gives its bits.
    return std::pow(10.0, SomeDSP::limitTo(port, scale.getMinDB(), scale.getMaxDB()) * 0.05);
  }
  return port;
}

double rawMin(const ScaleRef &s)
{
  switch (s.kind) {
    case ValueKind::linear: return s.linear->getMin();
    case ValueKind::decibel: return s.decibel->getMin();
    case ValueKind::negativeDecibel: return s.negativeDecibel->getMin();
    default: return double(s.integer->getMin());
  }
}

double rawMax(const ScaleRef &s)
{
  switch (s.kind) {
    case ValueKind::linear: return s.linear->getMax();
    case ValueKind::decibel: return s.decibel->getMax();
    case ValueKind::negativeDecibel: return s.negativeDecibel->getMax();
    default: return double(s.integer->getMax());
  }
}

double mapOf(const ScaleRef &s, double normalized)
{
  switch (s.kind) {
    case ValueKind::linear: return s.linear->map(normalized);
    case ValueKind::decibel: return s.decibel->map(normalized);
    case ValueKind::negativeDecibel: return s.negativeDecibel->map(normalized);
    default: return double(s.integer->map(normalized));
  }
}

double invmapOf(const ScaleRef &s, double raw)
{
  switch (s.kind) {
    case ValueKind::linear: return s.linear->invmap(raw);
    case ValueKind::decibel: return s.decibel->invmap(raw);
    case ValueKind::negativeDecibel: return s.negativeDecibel->invmap(raw);
    default: return s.integer->invmap(double(s.integer->fromReal(raw)));
  }
}

uint32_t floatBits(float x)
{
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  return bits;
}
} // namespace

bool showsDecibels(uint32_t id)
{
  if (scaleOf(id).kind != ValueKind::decibel) return false;
  return id == gain || id == impulseGain || id == oscGain;
}

Unit unitOf(uint32_t id)
{
  if (showsDecibels(id)) return Unit::decibel;
  switch (id) {
    case gateAttackSecond:
    case gateReleaseSecond:
    case commonSmoothingTimeSecond:
    case slideTimeSecond:
    case oscAttack:
    case oscDecay:
    case oscNoiseDecay:
    case fdnInterpLowpassSecond:
    case modEnvelopeTime:
    case tremoloDelayTime: return Unit::second;
    case pitchA4Hz:
    case oscDensityHz:
    case tremoloModulationSmoothingHz: return Unit::hertz;
    case oscLowpassCutoffSemi:
    case fdnLowpassCutoffSemi:
    case fdnHighpassCutoffSemi: return Unit::semitone;
    default: break;
  }
  if (id >= lowpassCutoffSemi0 && id < lowpassCutoffSemi0 + nDelay) return Unit::semitone;
  if (id >= fdnHighpassCutoffSemi0 && id < fdnHighpassCutoffSemi0 + nDelay) return Unit::semitone;
  return Unit::none;
}

Range range(uint32_t id)
{
  const ScaleRef &s = scaleOf(id);
  static const GlobalParameter defaults;
  return {ofRaw(id, rawMin(s)), ofRaw(id, rawMax(s)), of(id, *defaults.value[id])};
}

double of(uint32_t id, const ValueInterface &value) { return ofRaw(id, value.getDouble()); }

void store(uint32_t id, double port, ValueInterface &value) noexcept
{
  if (std::isnan(port)) {
    value.setFromNormalized(0.0);
    return;
  }
  value.setFromFloat(rawOf(id, port)); // limits to the scale's bounds
}

bool holds(uint32_t id, const ValueInterface &value, float port) noexcept
{
  return floatBits(float(of(id, value))) == floatBits(port);
}

bool showsSaved(uint32_t id, const ValueInterface &value, float port) noexcept
{
  if (holds(id, value, port)) return true;
  const double v = of(id, value);
  return std::fabs(double(port) - v) <= 1e-8 + std::fabs(v) * 0x1p-23;
}

double ofNormalized(uint32_t id, double normalized)
{
  const double n = SomeDSP::clamp01(normalized);
  const ScaleRef &s = scaleOf(id);
  if (showsDecibels(id)) {
    // The decibels inside the scale's own map, so that the way back gives the map's bits.
    const auto &scale = *s.decibel;
    if (scale.isMinZero() && !(n > 0.0)) return scale.getMinDB();
    const double minDB = scale.getMinDB(), maxDB = scale.getMaxDB();
    return SomeDSP::limitTo(n * (maxDB - minDB) + minDB, minDB, maxDB);
  }
  return ofRaw(id, mapOf(s, n));
}

double normalizedOf(uint32_t id, double port)
{
  const ScaleRef &s = scaleOf(id);
  if (std::isnan(port)) return 0.0;
  const double raw = rawOf(id, port);
  if (!(raw <= rawMax(s))) return 1.0;
  if (!(raw >= rawMin(s))) return 0.0;
  return invmapOf(s, raw);
}

} // namespace PortValue
} // namespace Synth
} // namespace Steinberg
