// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter.hpp"

#include <cmath>
#include <string>
#include <type_traits>

namespace Steinberg {
namespace Synth {

namespace {
using ParameterTable::invSqrt2;
constexpr double qSlopeMax = 0.011048543456039806; // 1 / (64 sqrt 2)
} // namespace

const Scales::UInt Scales::boolScale(1);
const Scales::Linear Scales::defaultScale(0.0, 1.0);
const Scales::Linear Scales::bipolarScale(-1.0, 1.0);

const Scales::Decibel Scales::gain(-60.0, 60.0, true);
const Scales::Decibel Scales::gateAttack(-80.0, 40.0, true);
const Scales::Decibel Scales::envelopeTime(-80.0, 40.0, false);
const Scales::UInt Scales::octave(16);
const Scales::UInt Scales::semitone(168);
const Scales::UInt Scales::milli(2000);
const Scales::UInt Scales::equalTemperament(119);
const Scales::UInt Scales::pitchA4Hz(900);
const Scales::Linear Scales::pitchBendRange(0.0, 120.0);
const Scales::Decibel Scales::smoothingTime(-120.0, 40.0, true);
const Scales::UInt Scales::slideType(2);
const Scales::Decibel Scales::level(-100.0, 0.0, true);
const Scales::Decibel Scales::oscDensityHz(-20.0, 100.0, false);
const Scales::Linear Scales::oscDensityKeyFollow(0.0, 2.0);
const Scales::Decibel Scales::oscBounceCurve(-20.0, 20.0, false);
const Scales::Linear Scales::cutoffSemi(-120.0, 200.0);
const Scales::Decibel Scales::oscLowpassQ(-40.0, 60.0, false);
const Scales::Decibel Scales::matrixIdentityAmount(-60.0, 60.0, false);
const Scales::NegativeDecibel Scales::feedback(-100.0, 0.0, 1.0, true);
const Scales::Decibel Scales::overtoneAdd(-60.0, 40.0, true);
const Scales::Linear Scales::overtoneOffset(0.0, 64.0);
const Scales::Decibel Scales::overtoneModulo(-60.0, 60.0, true);
const Scales::Decibel Scales::interpRate(-40.0, 40.0, false);
const Scales::UInt Scales::seed(8388608);
const Scales::Linear Scales::cutoffOffsetSemi(-120.0, 120.0);
const Scales::Linear Scales::qOffset(-invSqrt2, invSqrt2);
const Scales::Linear Scales::cutoffSlope(-12.0, 12.0);
const Scales::Linear Scales::filterQ(0.01, invSqrt2);
const Scales::Linear Scales::qSlope(-qSlopeMax, qSlopeMax);
const Scales::UInt Scales::envelopeInterpolation(2);
const Scales::Linear Scales::tremoloDepth(-10.0, 10.0);
const Scales::Decibel Scales::tremoloDelayTime(-100.0, -20.0, false);
const Scales::Decibel Scales::tremoloSmoothingHz(-40.0, 40.0, false);

namespace {
template<typename Scale>
double normalizedDefault(const DefaultValue &d, const Scale &scale, size_t k)
{
  switch (d.form) {
    case DefaultValue::raw:
      return scale.invmap(d.value);
    case DefaultValue::decibel:
      if constexpr (std::is_same_v<Scale, Scales::Decibel>) return scale.invmapDB(d.value);
      return 0.0; // rejected below
    case DefaultValue::descending:
      return d.value - double(k) * d.step;
    default:
      return d.value;
  }
}

// The decibel form only exists for decibel scales; raw integers are whole numbers in range.
constexpr bool defaultsAreWellFormed()
{
  for (const auto &row : ParameterTable::parameterRows) {
    const auto form = row.defaultValue.form;
    if (form == DefaultValue::decibel && row.scale.kind != ValueKind::decibel) return false;
    if (row.scale.kind == ValueKind::integer
        && (form != DefaultValue::raw || row.defaultValue.value < 0.0
            || double(uint32_t(row.defaultValue.value)) != row.defaultValue.value))
      return false;
  }
  return true;
}
static_assert(defaultsAreWellFormed());

std::unique_ptr<ValueInterface> makeValue(const ParameterRow &row, size_t k)
{
  const std::string name = row.count == 1 ? row.identifier : row.identifier + std::to_string(k);
  const auto &d = row.defaultValue;
  switch (row.scale.kind) {
    case ValueKind::linear: {
      const auto &s = *row.scale.linear;
      return std::make_unique<DoubleValue<Scales::Linear>>(normalizedDefault(d, s, k), s,
                                                           name.c_str(), row.flags);
    }
    case ValueKind::decibel: {
      const auto &s = *row.scale.decibel;
      return std::make_unique<DoubleValue<Scales::Decibel>>(normalizedDefault(d, s, k), s,
                                                            name.c_str(), row.flags);
    }
    case ValueKind::negativeDecibel: {
      const auto &s = *row.scale.negativeDecibel;
      return std::make_unique<DoubleValue<Scales::NegativeDecibel>>(normalizedDefault(d, s, k),
                                                                    s, name.c_str(), row.flags);
    }
    default:
      return std::make_unique<UIntValue>(uint32_t(d.value), *row.scale.integer, name.c_str(),
                                         row.flags);
  }
}
} // namespace

GlobalParameter::GlobalParameter()
{
  value.reserve(ParameterID::ID_ENUM_LENGTH);
  for (const auto &row : ParameterTable::parameterRows)
    for (size_t k = 0; k < row.count; ++k) value.push_back(makeValue(row, k));
  for (size_t i = 0; i < value.size(); ++i) value[i]->setId(uint32_t(i));
}

double GlobalParameter::getDefaultNormalized(int32_t id)
{
  if (id < 0 || size_t(id) >= value.size()) return 0.0;
  return value[size_t(id)]->getDefaultNormalized();
}

} // namespace Synth
} // namespace Steinberg
