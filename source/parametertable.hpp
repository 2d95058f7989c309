// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's 449 parameters as one table: identifier, ID, value kind and scale, default,
// display offset and flags. The store, the host parameters, the editor's integer knobs and the
// MIDI map all read it. The ID order is the state blob's layout: never reorder.
// No SDK header: the engine includes this.
#pragma once

#include "../common/dsp/scale.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

constexpr size_t nDelay = 64;      // FDN lines
constexpr size_t nWavetable = 128; // envelope wave points

namespace ParameterID {
enum ID : uint32_t {
  bypass,
  gain,
  gateAttackSecond,
  gateReleaseSecond,
  octave,
  semitone,
  milli,
  equalTemperament,
  pitchA4Hz,
  pitchBend,
  pitchBendRange,
  resetAtNoteOn,
  commonSmoothingTimeSecond,
  slideTimeSecond,
  slideType,
  impulseGain,
  oscGain,
  oscNoisePulseRatio,
  oscAttack,
  oscDecay,
  oscDensityHz,
  oscDensityKeyFollow,
  oscNoiseDecay,
  oscBounce,
  oscBounceCurve,
  oscJitter,
  oscPulseAmpRandomness,
  oscLowpassCutoffSemi,
  oscLowpassQ,
  oscLowpassKeyFollow,
  fdnEnable,
  fdnMatrixIdentityAmount,
  fdnFeedback,
  fdnOvertoneAdd,
  fdnOvertoneMul,
  fdnOvertoneOffset,
  fdnOvertoneModulo,
  fdnOvertoneRandomness,
  fdnInterpRate,
  fdnInterpLowpassSecond,
  fdnSeed,
  fdnRandomizeRatio,
  lowpassCutoffSemi0,
  fdnLowpassQ0 = lowpassCutoffSemi0 + nDelay,
  fdnHighpassCutoffSemi0 = fdnLowpassQ0 + nDelay,
  fdnHighpassQ0 = fdnHighpassCutoffSemi0 + nDelay,
  fdnLowpassCutoffSemi = fdnHighpassQ0 + nDelay,
  fdnLowpassCutoffSlope,
  fdnLowpassQ,
  fdnLowpassQSlope,
  fdnLowpassKeyFollow,
  fdnHighpassCutoffSemi,
  fdnHighpassCutoffSlope,
  fdnHighpassQ,
  fdnHighpassQSlope,
  fdnHighpassKeyFollow,
  modEnvelopeWavetable0,
  modEnvelopeInterpolation = modEnvelopeWavetable0 + nWavetable,
  modEnvelopeTime,
  modEnvelopeToFdnLowpassCutoff,
  modEnvelopeToFdnHighpassCutoff,
  modEnvelopeToFdnPitch,
  modEnvelopeToFdnOvertoneAdd,
  modEnvelopeToOscJitter,
  modEnvelopeToOscNoisePulseRatio,
  tremoloMix,
  tremoloDepth,
  tremoloDelayTime,
  tremoloModulationToDelayTimeOffset,
  tremoloModulationSmoothingHz,

  ID_ENUM_LENGTH,
};
} // namespace ParameterID

static_assert(ParameterID::ID_ENUM_LENGTH == 449, "the parameter list has 449 entries");

// Program-wide scale constants, shared by values, host parameters and widgets.
struct Scales {
  using Linear = SomeDSP::LinearScale<double>;
  using Decibel = SomeDSP::DecibelScale<double>;
  using NegativeDecibel = SomeDSP::NegativeDecibelScale<double>;
  using UInt = SomeDSP::UIntScale<double>;

  static const UInt boolScale;
  static const Linear defaultScale; // 0..1
  static const Linear bipolarScale; // -1..1

  static const Decibel gain;
  static const Decibel gateAttack;
  static const Decibel envelopeTime; // 0.0001..100 s
  static const UInt octave;
  static const UInt semitone;
  static const UInt milli;
  static const UInt equalTemperament;
  static const UInt pitchA4Hz;
  static const Linear pitchBendRange;
  static const Decibel smoothingTime;
  static const UInt slideType;
  static const Decibel level; // -100..0 dB, minToZero
  static const Decibel oscDensityHz;
  static const Linear oscDensityKeyFollow;
  static const Decibel oscBounceCurve;
  static const Linear cutoffSemi; // -120..200
  static const Decibel oscLowpassQ;
  static const Decibel matrixIdentityAmount;
  static const NegativeDecibel feedback;
  static const Decibel overtoneAdd; // -60..40 dB, minToZero
  static const Linear overtoneOffset;
  static const Decibel overtoneModulo;
  static const Decibel interpRate;
  static const UInt seed;
  static const Linear cutoffOffsetSemi; // -120..120
  static const Linear qOffset;
  static const Linear cutoffSlope;
  static const Linear filterQ;
  static const Linear qSlope;
  static const UInt envelopeInterpolation;
  static const Linear tremoloDepth;
  static const Decibel tremoloDelayTime;
  static const Decibel tremoloSmoothingHz;
};

// The choices of the list parameters in their raw order, with the names the panel shows.
enum class SlideType : uint32_t { sustain = 0, always = 1, resetToZero = 2 };
constexpr const char *slideTypeNames[] = {"Sustain", "Always", "Reset to 0"};
static_assert(std::size(slideTypeNames) == size_t(SlideType::resetToZero) + 1);

enum class EnvelopeInterpolation : uint32_t { step = 0, linear = 1, pchip = 2 };
constexpr const char *envelopeInterpolationNames[] = {"Step", "Linear", "PCHIP"};
static_assert(std::size(envelopeInterpolationNames) == size_t(EnvelopeInterpolation::pchip) + 1);

struct ChoiceNames {
  const char *const *names = nullptr;
  size_t count = 0;
};
template<size_t n> constexpr ChoiceNames choiceNames(const char *const (&names)[n])
{
  return {names, n};
}

enum class ValueKind : uint8_t { linear, decibel, negativeDecibel, integer };

// A row's scale, of any of the four kinds.
struct ScaleRef {
  ValueKind kind;
  const Scales::Linear *linear = nullptr;
  const Scales::Decibel *decibel = nullptr;
  const Scales::NegativeDecibel *negativeDecibel = nullptr;
  const Scales::UInt *integer = nullptr;

  constexpr ScaleRef(const Scales::Linear &s) : kind(ValueKind::linear), linear(&s) {}
  constexpr ScaleRef(const Scales::Decibel &s) : kind(ValueKind::decibel), decibel(&s) {}
  constexpr ScaleRef(const Scales::NegativeDecibel &s)
    : kind(ValueKind::negativeDecibel), negativeDecibel(&s)
  {
  }
  constexpr ScaleRef(const Scales::UInt &s) : kind(ValueKind::integer), integer(&s) {}
};

// A default given in the form that reads best: normalized, in the scale's unit, or in
// decibels. Array element k of a `descending` row is `value - k * step`, normalized.
struct DefaultValue {
  enum Form : uint8_t { normalized, raw, decibel, descending };
  Form form;
  double value;
  double step = 0.0;
};
constexpr DefaultValue normalizedDefault(double v) { return {DefaultValue::normalized, v}; }
constexpr DefaultValue rawDefault(double v) { return {DefaultValue::raw, v}; }
constexpr DefaultValue decibelDefault(double v) { return {DefaultValue::decibel, v}; }
constexpr DefaultValue descendingDefault(double first, double step)
{
  return {DefaultValue::descending, first, step};
}

// Host parameter flags, with the host protocol's values.
namespace ParameterFlag {
constexpr int32_t canAutomate = 1;
constexpr int32_t isBypass = 1 << 16;
} // namespace ParameterFlag

// The parameters a MIDI controller moves.
enum class MidiRole : uint8_t { none, volume, pitchBend };

struct ParameterRow {
  const char *identifier; // array elements append their index
  uint32_t id;            // of the first element
  uint32_t count;         // 1, or the array length
  ScaleRef scale;
  DefaultValue defaultValue;
  int32_t displayOffset = 0; // added to an integer's raw value where people read it
  int32_t flags = ParameterFlag::canAutomate;
  MidiRole midi = MidiRole::none;
  ChoiceNames choices{}; // list parameters only
};

namespace ParameterTable {
using namespace ParameterID;
using S = Scales;
constexpr double invSqrt2 = 0.7071067811865476;
constexpr int32_t bypassFlags = ParameterFlag::canAutomate | ParameterFlag::isBypass;

constexpr ParameterRow parameterRows[] = {
  {"bypass", bypass, 1, S::boolScale, rawDefault(0), 0, bypassFlags},
  {"gain", gain, 1, S::gain, decibelDefault(0.0), 0, ParameterFlag::canAutomate, MidiRole::volume},
  {"gateAttackSecond", gateAttackSecond, 1, S::gateAttack, rawDefault(0.01)},
  {"gateReleaseSecond", gateReleaseSecond, 1, S::envelopeTime, rawDefault(0.01)},
  {"octave", octave, 1, S::octave, rawDefault(12), -12},
  {"semitone", semitone, 1, S::semitone, rawDefault(120), -120},
  {"milli", milli, 1, S::milli, rawDefault(1000), -1000},
  {"equalTemperament", equalTemperament, 1, S::equalTemperament, rawDefault(11), 1},
  {"pitchA4Hz", pitchA4Hz, 1, S::pitchA4Hz, rawDefault(340), 100},
  {"pitchBend", pitchBend, 1, S::bipolarScale, normalizedDefault(0.5), 0,
   ParameterFlag::canAutomate, MidiRole::pitchBend},
  {"pitchBendRange", pitchBendRange, 1, S::pitchBendRange, rawDefault(2.0)},
  {"resetAtNoteOn", resetAtNoteOn, 1, S::boolScale, rawDefault(0)},
  {"commonSmoothingTimeSecond", commonSmoothingTimeSecond, 1, S::smoothingTime, rawDefault(0.02)},
  {"slideTimeSecond", slideTimeSecond, 1, S::smoothingTime, normalizedDefault(0.0)},
  {"slideType", slideType, 1, S::slideType, rawDefault(double(SlideType::sustain)), 0,
   ParameterFlag::canAutomate, MidiRole::none, choiceNames(slideTypeNames)},

  {"impulseGain", impulseGain, 1, S::level, normalizedDefault(1.0)},
  {"oscGain", oscGain, 1, S::level, decibelDefault(0.0)},
  {"oscNoisePulseRatio", oscNoisePulseRatio, 1, S::defaultScale, normalizedDefault(0.0)},
  {"oscAttack", oscAttack, 1, S::envelopeTime, rawDefault(0.001)},
  {"oscDecay", oscDecay, 1, S::envelopeTime, rawDefault(1.0)},
  {"oscDensityHz", oscDensityHz, 1, S::oscDensityHz, rawDefault(7000.0)},
  {"oscDensityKeyFollow", oscDensityKeyFollow, 1, S::oscDensityKeyFollow, rawDefault(1.0)},
  {"oscNoiseDecay", oscNoiseDecay, 1, S::envelopeTime, rawDefault(1.0)},
  {"oscBounce", oscBounce, 1, S::defaultScale, normalizedDefault(0.0)},
  {"oscBounceCurve", oscBounceCurve, 1, S::oscBounceCurve, rawDefault(1.0)},
  {"oscJitter", oscJitter, 1, S::defaultScale, normalizedDefault(1.0)},
  {"oscPulseAmpRandomness", oscPulseAmpRandomness, 1, S::defaultScale, normalizedDefault(1.0)},
  {"oscLowpassCutoffSemi", oscLowpassCutoffSemi, 1, S::cutoffSemi, normalizedDefault(1.0)},
  {"oscLowpassQ", oscLowpassQ, 1, S::oscLowpassQ, rawDefault(invSqrt2)},
  {"oscLowpassKeyFollow", oscLowpassKeyFollow, 1, S::defaultScale, normalizedDefault(0.0)},

  {"fdnEnable", fdnEnable, 1, S::boolScale, rawDefault(1)},
  {"fdnMatrixIdentityAmount", fdnMatrixIdentityAmount, 1, S::matrixIdentityAmount,
   rawDefault(0.1)},
  {"fdnFeedback", fdnFeedback, 1, S::feedback, normalizedDefault(1.0)},
  {"fdnOvertoneAdd", fdnOvertoneAdd, 1, S::overtoneAdd, rawDefault(1.0)},
  {"fdnOvertoneMul", fdnOvertoneMul, 1, S::overtoneAdd, rawDefault(1.0)},
  {"fdnOvertoneOffset", fdnOvertoneOffset, 1, S::overtoneOffset, rawDefault(0.0)},
  {"fdnOvertoneModulo", fdnOvertoneModulo, 1, S::overtoneModulo, rawDefault(0.0)},
  {"fdnOvertoneRandomness", fdnOvertoneRandomness, 1, S::defaultScale, normalizedDefault(0.0)},
  {"fdnInterpRate", fdnInterpRate, 1, S::interpRate, normalizedDefault(1.0)},
  {"fdnInterpLowpassSecond", fdnInterpLowpassSecond, 1, S::smoothingTime, rawDefault(0.005)},
  {"fdnSeed", fdnSeed, 1, S::seed, rawDefault(0)},
  {"fdnRandomizeRatio", fdnRandomizeRatio, 1, S::defaultScale, normalizedDefault(0.2)},

  {"lowpassCutoffSemi", lowpassCutoffSemi0, nDelay, S::cutoffOffsetSemi, rawDefault(0.0)},
  {"fdnLowpassQ", fdnLowpassQ0, nDelay, S::qOffset, rawDefault(0.0)},
  {"fdnHighpassCutoffSemi", fdnHighpassCutoffSemi0, nDelay, S::cutoffOffsetSemi, rawDefault(0.0)},
  {"fdnHighpassQ", fdnHighpassQ0, nDelay, S::qOffset, rawDefault(0.0)},

  {"fdnLowpassCutoffSemi", fdnLowpassCutoffSemi, 1, S::cutoffSemi, normalizedDefault(1.0)},
  {"fdnLowpassCutoffSlope", fdnLowpassCutoffSlope, 1, S::cutoffSlope, rawDefault(0.0)},
  {"fdnLowpassQ", fdnLowpassQ, 1, S::filterQ, normalizedDefault(1.0)},
  {"fdnLowpassQSlope", fdnLowpassQSlope, 1, S::qSlope, rawDefault(0.0)},
  {"fdnLowpassKeyFollow", fdnLowpassKeyFollow, 1, S::boolScale, rawDefault(1)},
  {"fdnHighpassCutoffSemi", fdnHighpassCutoffSemi, 1, S::cutoffSemi, rawDefault(-12.0)},
  {"fdnHighpassCutoffSlope", fdnHighpassCutoffSlope, 1, S::cutoffSlope, rawDefault(0.0)},
  {"fdnHighpassQ", fdnHighpassQ, 1, S::filterQ, normalizedDefault(1.0)},
  {"fdnHighpassQSlope", fdnHighpassQSlope, 1, S::qSlope, rawDefault(0.0)},
  {"fdnHighpassKeyFollow", fdnHighpassKeyFollow, 1, S::boolScale, rawDefault(1)},

  // A falling ramp: each curve starts at 1 and ends near 0.
  {"modEnvelopeWavetable", modEnvelopeWavetable0, nWavetable, S::defaultScale,
   descendingDefault(1.0, 0.0078125)},
  {"modEnvelopeInterpolation", modEnvelopeInterpolation, 1, S::envelopeInterpolation,
   rawDefault(double(EnvelopeInterpolation::pchip)), 0, ParameterFlag::canAutomate,
   MidiRole::none, choiceNames(envelopeInterpolationNames)},
  {"modEnvelopeTime", modEnvelopeTime, 1, S::envelopeTime, decibelDefault(0.0)},
  {"modEnvelopeToFdnLowpassCutoff", modEnvelopeToFdnLowpassCutoff, 1, S::cutoffOffsetSemi,
   rawDefault(0.0)},
  {"modEnvelopeToFdnHighpassCutoff", modEnvelopeToFdnHighpassCutoff, 1, S::cutoffOffsetSemi,
   rawDefault(0.0)},
  {"modEnvelopeToFdnPitch", modEnvelopeToFdnPitch, 1, S::cutoffOffsetSemi, rawDefault(0.0)},
  {"modEnvelopeToFdnOvertoneAdd", modEnvelopeToFdnOvertoneAdd, 1, S::overtoneAdd,
   normalizedDefault(0.0)},
  {"modEnvelopeToOscJitter", modEnvelopeToOscJitter, 1, S::bipolarScale, rawDefault(0.0)},
  {"modEnvelopeToOscNoisePulseRatio", modEnvelopeToOscNoisePulseRatio, 1, S::bipolarScale,
   rawDefault(0.0)},

  {"tremoloMix", tremoloMix, 1, S::defaultScale, normalizedDefault(0.0)},
  {"tremoloDepth", tremoloDepth, 1, S::tremoloDepth, rawDefault(2.0)},
  {"tremoloDelayTime", tremoloDelayTime, 1, S::tremoloDelayTime, decibelDefault(-60.0)},
  {"tremoloModulationToDelayTimeOffset", tremoloModulationToDelayTimeOffset, 1, S::defaultScale,
   normalizedDefault(0.1)},
  {"tremoloModulationSmoothingHz", tremoloModulationSmoothingHz, 1, S::tremoloSmoothingHz,
   rawDefault(10.0)},
};

// The rows cover every ID once, in order.
constexpr bool rowsAreContiguous()
{
  uint32_t next = 0;
  for (const auto &row : parameterRows) {
    if (row.id != next || row.count == 0) return false;
    next += row.count;
  }
  return next == ParameterID::ID_ENUM_LENGTH;
}
static_assert(rowsAreContiguous(), "every parameter has exactly one row, in ID order");
} // namespace ParameterTable

constexpr size_t parameterRowCount = std::size(ParameterTable::parameterRows);

// The row that holds parameter `id` (an array's row for any of its elements).
constexpr const ParameterRow &parameterRow(uint32_t id)
{
  size_t i = 0;
  while (i + 1 < parameterRowCount && ParameterTable::parameterRows[i + 1].id <= id) ++i;
  return ParameterTable::parameterRows[i];
}

constexpr size_t parameterCount = ParameterID::ID_ENUM_LENGTH;

// The state blob holds every value in ID order: a real value as 8 bytes, an integer as 4.
constexpr size_t stateBlobBytesOf()
{
  size_t bytes = 0;
  for (const auto &row : ParameterTable::parameterRows)
    bytes += size_t(row.count) * (row.scale.kind == ValueKind::integer ? 4 : 8);
  return bytes;
}
constexpr size_t stateBlobBytes = stateBlobBytesOf();
static_assert(stateBlobBytes == 3540, "saved projects hold blobs of this layout");

constexpr int32_t displayOffset(uint32_t id) { return parameterRow(id).displayOffset; }

constexpr uint32_t midiMappedId(MidiRole role)
{
  for (const auto &row : ParameterTable::parameterRows)
    if (row.midi == role) return row.id;
  return ParameterID::ID_ENUM_LENGTH;
}

// MIDI controllers by the numbers the VST 3 host protocol gives them: control changes 0..127
// and the pitch-bend wheel as 129. Every channel alike.
namespace MidiController {
constexpr int32_t volume = 7;
constexpr int32_t expression = 11;
constexpr int32_t pitchBend = 129;
} // namespace MidiController

constexpr MidiRole midiRoleOfController(int32_t controller)
{
  switch (controller) {
    case MidiController::volume:
    case MidiController::expression: return MidiRole::volume;
    case MidiController::pitchBend: return MidiRole::pitchBend;
    default: return MidiRole::none;
  }
}

// The parameter a MIDI controller moves, or ID_ENUM_LENGTH when it moves none.
constexpr uint32_t midiControllerParameter(int32_t controller)
{
  const MidiRole role = midiRoleOfController(controller);
  return role == MidiRole::none ? uint32_t(ParameterID::ID_ENUM_LENGTH) : midiMappedId(role);
}

static_assert(displayOffset(ParameterID::octave) == -12);
static_assert(midiMappedId(MidiRole::volume) == ParameterID::gain);
static_assert(midiMappedId(MidiRole::pitchBend) == ParameterID::pitchBend);
static_assert(midiControllerParameter(MidiController::expression) == ParameterID::gain);
static_assert(midiControllerParameter(1) == ParameterID::ID_ENUM_LENGTH);

} // namespace Synth
} // namespace Steinberg
