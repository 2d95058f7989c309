// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter table's rows: per parameter or array its identifier, ID, value kind and scale,
// default, how the panel shows it, its host flags and MIDI role. No SDK header.
#pragma once

#include "../common/dsp/scale.hpp"
#include "parameterids.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Steinberg {
namespace Synth {

// Program-wide scale constants, shared by values, host parameters, widgets and the tools.
// Defined here, so whatever includes the table can convert values without linking anything.
struct Scales {
  using Linear = SomeDSP::LinearScale<double>;
  using Decibel = SomeDSP::DecibelScale<double>;
  using NegativeDecibel = SomeDSP::NegativeDecibelScale<double>;
  using UInt = SomeDSP::UIntScale<double>;

  // Upper end of the filter Q range, and the reach of the per-line Q offsets in both directions.
  static constexpr double invSqrt2 = 0.7071067811865476;
  // A slope of this size, taken over 64 lines, adds up to invSqrt2. It is a literal, so it does
  // not follow nDelay.
  static constexpr double qSlopeMax = 0.011048543456039806; // 1 / (64 sqrt 2)

  // A maximum of 1 on a row without choice names is what makes the text code treat the parameter
  // as an on/off switch.
  inline static const UInt boolScale{1};
  inline static const Linear defaultScale{0.0, 1.0};
  inline static const Linear bipolarScale{-1.0, 1.0};

  // The decibel scales take their ends in decibels but yield plain amplitudes: 60 dB is a raw
  // value of 1000, and 0 dB is 1.
  inline static const Decibel gain{-60.0, 60.0, true};
  inline static const Decibel gateAttack{-80.0, 40.0, true};
  inline static const Decibel envelopeTime{-80.0, 40.0, false}; // 0.0001..100 s
  // Integer scales are given by their maximum and count from 0. Signed or shifted ranges come from
  // the row's panel offset: 0..16 with offset -12 shows as -12..4.
  inline static const UInt octave{16};
  inline static const UInt semitone{168};
  inline static const UInt milli{2000};
  // Shown with offset 1, so raw 0..119 reads as 1..120 steps and the panel never shows a division
  // into 0 steps.
  inline static const UInt equalTemperament{119};
  // Shown with offset 100: raw 0..900 reads as 100..1000 Hz, and the default of 340 reads as 440
  // Hz.
  inline static const UInt pitchA4Hz{900};
  inline static const Linear pitchBendRange{0.0, 120.0};
  inline static const Decibel smoothingTime{-120.0, 40.0, true};
  inline static const UInt slideType{2};
  inline static const Decibel level{-100.0, 0.0, true};
  // In raw terms 0.1 to 100000 Hz, since -20 dB is a factor of 0.1 and 100 dB a factor of 100000.
  inline static const Decibel oscDensityHz{-20.0, 100.0, false};
  inline static const Linear oscDensityKeyFollow{0.0, 2.0};
  inline static const Decibel oscBounceCurve{-20.0, 20.0, false};
  // An absolute position in semitones, for the cutoffs themselves. The per-line offsets and the
  // envelope amounts use the symmetric cutoffOffsetSemi instead.
  inline static const Linear cutoffSemi{-120.0, 200.0};
  inline static const Decibel oscLowpassQ{-40.0, 60.0, false};
  inline static const Decibel matrixIdentityAmount{-60.0, 60.0, false};
  inline static const NegativeDecibel feedback{-100.0, 0.0, 1.0, true};
  inline static const Decibel overtoneAdd{-60.0, 40.0, true};
  inline static const Linear overtoneOffset{0.0, 64.0};
  inline static const Decibel overtoneModulo{-60.0, 60.0, true};
  inline static const Decibel interpRate{-40.0, 40.0, false};
  inline static const UInt seed{8388608};
  inline static const Linear cutoffOffsetSemi{-120.0, 120.0};
  // Symmetric around 0, so a raw default of 0.0 sits at normalized 0.5 and leaves room both ways.
  inline static const Linear qOffset{-invSqrt2, invSqrt2};
  inline static const Linear cutoffSlope{-12.0, 12.0};
  inline static const Linear filterQ{0.01, invSqrt2};
  inline static const Linear qSlope{-qSlopeMax, qSlopeMax};
  inline static const UInt envelopeInterpolation{2};
  inline static const Linear tremoloDepth{-10.0, 10.0};
  // From 0.00001 to 0.1 seconds; the default of -60 dB is 0.001 s.
  inline static const Decibel tremoloDelayTime{-100.0, -20.0, false};
  inline static const Decibel tremoloSmoothingHz{-40.0, 40.0, false};
};

// The choices of the list parameters in their raw order, with the names the panel shows.
enum class SlideType : uint32_t { sustain = 0, always = 1, resetToZero = 2 };
// Indexed by the raw value, so the order must match SlideType. The assertion below compares only
// the lengths: swapped names would still compile.
constexpr const char *slideTypeNames[] = {"Sustain", "Always", "Reset to 0"};
static_assert(std::size(slideTypeNames) == size_t(SlideType::resetToZero) + 1);

// The numbers are the parameter's raw values, and envelopeInterpolation's maximum of 2 must stay
// equal to the last of them.
enum class EnvelopeInterpolation : uint32_t { step = 0, linear = 1, pchip = 2 };
constexpr const char *envelopeInterpolationNames[] = {"Step", "Linear", "PCHIP"};
static_assert(std::size(envelopeInterpolationNames) == size_t(EnvelopeInterpolation::pchip) + 1);

// A view of a name array, not a copy: the array must outlive it, which the namespace-level arrays
// do. A count of 0 means that the parameter is not a list.
struct ChoiceNames {
  const char *const *names = nullptr;
  size_t count = 0;
};
// Takes the array by reference so that the compiler deduces its length, and the count cannot drift
// from the names.
template<size_t n> constexpr ChoiceNames choiceNames(const char *const (&names)[n])
{
  return {names, n};
}

// Tells which pointer of a ScaleRef is set, so code must look at it before following one.
enum class ValueKind : uint8_t { linear, decibel, negativeDecibel, integer };

// A row's scale, of any of the four kinds.
struct ScaleRef {
  // The constructors set this together with the one matching pointer; the other three stay null.
  // Reading `integer` on a decibel row would follow a null pointer.
  ValueKind kind;
  const Scales::Linear *linear = nullptr;
  const Scales::Decibel *decibel = nullptr;
  const Scales::NegativeDecibel *negativeDecibel = nullptr;
  const Scales::UInt *integer = nullptr;

  // The constructors are implicit so that a row can simply name its scale. They store the address,
  // so the scale must have static lifetime, as the members of Scales do; a temporary would dangle.
  // Storing only addresses also lets the table be constexpr although the scales are merely const.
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
  // Says how `value` is to be read. The number alone is ambiguous: 0.0 is the bottom of the range
  // when normalized, but unity gain in decibels.
  enum Form : uint8_t { normalized, raw, decibel, descending };
  Form form;
  double value;
  // Used by `descending` alone; the other forms leave it at 0.
  double step = 0.0;
};
// Fits defaults that belong to a place in the range, such as an end or the middle: 0.5 on the
// bipolar scale is a raw 0, a centred pitch bend.
constexpr DefaultValue normalizedDefault(double v) { return {DefaultValue::normalized, v}; }
// In the scale's unit before any panel offset: octave's 12 is shown as 0, because its offset is
// -12.
constexpr DefaultValue rawDefault(double v) { return {DefaultValue::raw, v}; }
// For decibel scales even when the panel shows another unit: 0 dB on envelopeTime is a raw 1.0,
// thus one second.
constexpr DefaultValue decibelDefault(double v) { return {DefaultValue::decibel, v}; }
// The results are normalized, so count and step must keep them in 0..1. With first 1.0 and step
// 0.0078125 (1/128), element 64 is 0.5 and element 127 is 0.0078125.
constexpr DefaultValue descendingDefault(double first, double step)
{
  return {DefaultValue::descending, first, step};
}

// Host parameter flags, with the host protocol's values.
namespace ParameterFlag {
constexpr int32_t canAutomate = 1;
constexpr int32_t isList = 1 << 3; // a host shows its values as a menu of their names
constexpr int32_t isBypass = 1 << 16;
} // namespace ParameterFlag

// The parameters a MIDI controller moves.
enum class MidiRole : uint8_t { none, volume, pitchBend };

// The panel's section titles.
namespace PanelSection {
// Each title is also the prefix of the names hosts show, as in "Gain: Output [dB]", so editing one
// renames that section's parameters in hosts.
constexpr const char *gain = "Gain";
constexpr const char *tuning = "Tuning";
constexpr const char *tremolo = "Tremolo";
constexpr const char *misc = "Misc.";
constexpr const char *oscillator = "Oscillator";
// The fdnEnable row has this same text as its label. The name builder compares the two and then
// drops the prefix, so the switch is called "FDN" and not "FDN: FDN".
constexpr const char *fdn = "FDN";
constexpr const char *fdnFilter = "FDN Filter";
constexpr const char *envelope = "Envelope";
} // namespace PanelSection

// The columns of the network's filter grid, above the knobs of each filter.
namespace PanelColumn {
// The column becomes part of the host name, "FDN: Lowpass Cutoff [st.]". The low-pass and
// high-pass rows have equal labels, so without it their names would collide.
constexpr const char *lowpass = "Lowpass";
constexpr const char *highpass = "Highpass";
} // namespace PanelColumn

// How the panel shows a value. Its number is the scale's value, or that value in decibels,
// plus `offset` for an integer; integers show no digits after the point, the rest five.
enum class PanelDisplay : uint8_t { value, decibel };

// Built by the helpers below. Members are filled by position there, so a new one belongs at the
// end, with a default.
struct PanelForm {
  // When null, the host name also goes without a section prefix.
  const char *section = nullptr; // null: the panel has no control for it
  // A unit in the caption must be written as " [unit]" at the end: the name builder cuts the label
  // at the first " [" and takes the rest as the unit.
  const char *label = "";        // the caption, or the name a bar box or switch shows itself;
                                 // without a control, the name hosts show
  const char *unit = "";         // of the shown number
  // Affects only the number shown and typed, not the scale or the stored value.
  PanelDisplay display = PanelDisplay::value;
  // Added for display and taken off again on input, so the raw value stays unsigned.
  int32_t offset = 0;
  const char *column = nullptr; // the grid column above the control, if any
};
// For values shown as the scale gives them. The unit is wanted even if the caption has it, because
// hosts get it separately and typed text is checked against it.
constexpr PanelForm shown(const char *section, const char *label, const char *unit = "")
{
  return {section, label, unit};
}
// For gains: the raw value stays an amplitude, so a raw 1.0 is shown as 0 dB.
constexpr PanelForm shownInDecibels(const char *section, const char *label)
{
  return {section, label, "dB", PanelDisplay::decibel};
}
// For integer scales. Semitone has a raw range of 0..168 and offset -120, so it shows -120..48,
// and its default of 120 shows as 0.
constexpr PanelForm shownWithOffset(const char *section, const char *label, int32_t offset,
                                    const char *unit)
{
  return {section, label, unit, PanelDisplay::value, offset};
}
// No control on the panel: only hosts show it, by this name.
constexpr PanelForm hostOnly(const char *name) { return {nullptr, name}; }
// Works on its own copy of the form, so it can wrap any of the builders above without their
// needing a column argument.
constexpr PanelForm inColumn(PanelForm form, const char *column)
{
  form.column = column;
  return form;
}

// Rows are filled by position, and the last three members have defaults. A row that needs a later
// one must write out those before it: the list rows spell out MidiRole::none to reach the choices.
struct ParameterRow {
  // For an array this is only the stem, shared by all its elements.
  const char *identifier; // array elements append their index
  // Must equal the previous row's id plus its count; rowsAreContiguous checks this at compile
  // time.
  uint32_t id;            // of the first element
  // Above 1, names get the element's index, which is the ID minus this row's id.
  uint32_t count;         // 1, or the array length
  ScaleRef scale;
  DefaultValue defaultValue;
  PanelForm panel;
  int32_t flags = ParameterFlag::canAutomate;
  MidiRole midi = MidiRole::none;
  // Must hold a name for each raw value from 0 to the scale's maximum, in that order.
  ChoiceNames choices{}; // list parameters only
};

namespace ParameterTable {
using namespace ParameterID;
using S = Scales;
namespace P = PanelSection;
namespace C = PanelColumn;
constexpr double invSqrt2 = Scales::invSqrt2;
// Replaces the default flags instead of adding to them, so canAutomate has to be repeated here.
constexpr int32_t bypassFlags = ParameterFlag::canAutomate | ParameterFlag::isBypass;
// Same as the default; written out in rows that must get past the flags to name a MIDI role.
constexpr int32_t automate = ParameterFlag::canAutomate;
// The flag alone brings no names, so list rows also fill in their choices.
constexpr int32_t list = ParameterFlag::canAutomate | ParameterFlag::isList;

// One row per parameter or array, 70 rows for 449 IDs. The order must be that of the enum, since
// the lookup walks the rows by ascending id. To add a parameter, append its ID and its row at the
// end of both.
constexpr ParameterRow parameterRows[] = {
  {"bypass", bypass, 1, S::boolScale, rawDefault(0), hostOnly("Bypass"), bypassFlags},
  {"gain", gain, 1, S::gain, decibelDefault(0.0), shownInDecibels(P::gain, "Output [dB]"), automate,
   MidiRole::volume},
  {"gateAttackSecond", gateAttackSecond, 1, S::gateAttack, rawDefault(0.01),
   shown(P::gain, "Attack [s]", "s")},
  {"gateReleaseSecond", gateReleaseSecond, 1, S::envelopeTime, rawDefault(0.01),
   shown(P::gain, "Release [s]", "s")},
  {"octave", octave, 1, S::octave, rawDefault(12),
   shownWithOffset(P::tuning, "Octave", -12, "oct.")},
  {"semitone", semitone, 1, S::semitone, rawDefault(120),
   shownWithOffset(P::tuning, "Semitone", -120, "st.")},
  {"milli", milli, 1, S::milli, rawDefault(1000),
   shownWithOffset(P::tuning, "Milli", -1000, "st./1000")},
  {"equalTemperament", equalTemperament, 1, S::equalTemperament, rawDefault(11),
   shownWithOffset(P::tuning, "ET", 1, "steps/oct.")},
  {"pitchA4Hz", pitchA4Hz, 1, S::pitchA4Hz, rawDefault(340),
   shownWithOffset(P::tuning, "A4 [Hz]", 100, "Hz")},
  {"pitchBend", pitchBend, 1, S::bipolarScale, normalizedDefault(0.5), hostOnly("Pitch Bend"),
   automate, MidiRole::pitchBend},
  {"pitchBendRange", pitchBendRange, 1, S::pitchBendRange, rawDefault(2.0),
   shown(P::tuning, "P.Bend Range", "st.")},
  {"resetAtNoteOn", resetAtNoteOn, 1, S::boolScale, rawDefault(0),
   shown(P::fdn, "Reset at Note On")},
  {"commonSmoothingTimeSecond", commonSmoothingTimeSecond, 1, S::smoothingTime, rawDefault(0.02),
   shown(P::misc, "Smoothing [s]", "s")},
  {"slideTimeSecond", slideTimeSecond, 1, S::smoothingTime, normalizedDefault(0.0),
   shown(P::misc, "Slide [s]", "s")},
  {"slideType", slideType, 1, S::slideType, rawDefault(double(SlideType::sustain)),
   shown(P::misc, "Slide Type"), list, MidiRole::none, choiceNames(slideTypeNames)},

  {"impulseGain", impulseGain, 1, S::level, normalizedDefault(1.0),
   shownInDecibels(P::oscillator, "Impulse [dB]")},
  {"oscGain", oscGain, 1, S::level, decibelDefault(0.0),
   shownInDecibels(P::oscillator, "Gain [dB]")},
  {"oscNoisePulseRatio", oscNoisePulseRatio, 1, S::defaultScale, normalizedDefault(0.0),
   shown(P::oscillator, "Noise/Pulse")},
  {"oscAttack", oscAttack, 1, S::envelopeTime, rawDefault(0.001),
   shown(P::oscillator, "Attack [s]", "s")},
  {"oscDecay", oscDecay, 1, S::envelopeTime, rawDefault(1.0),
   shown(P::oscillator, "Decay [s]", "s")},
  {"oscDensityHz", oscDensityHz, 1, S::oscDensityHz, rawDefault(7000.0),
   shown(P::oscillator, "Density [Hz]", "Hz")},
  {"oscDensityKeyFollow", oscDensityKeyFollow, 1, S::oscDensityKeyFollow, rawDefault(1.0),
   shown(P::oscillator, "Density Key")},
  {"oscNoiseDecay", oscNoiseDecay, 1, S::envelopeTime, rawDefault(1.0),
   shown(P::oscillator, "Noise Decay [s]", "s")},
  {"oscBounce", oscBounce, 1, S::defaultScale, normalizedDefault(0.0),
   shown(P::oscillator, "Bounce")},
  {"oscBounceCurve", oscBounceCurve, 1, S::oscBounceCurve, rawDefault(1.0),
   shown(P::oscillator, "Bounce Curve")},
  {"oscJitter", oscJitter, 1, S::defaultScale, normalizedDefault(1.0),
   shown(P::oscillator, "Jitter")},
  {"oscPulseAmpRandomness", oscPulseAmpRandomness, 1, S::defaultScale, normalizedDefault(1.0),
   shown(P::oscillator, "Amp. Rand.")},
  {"oscLowpassCutoffSemi", oscLowpassCutoffSemi, 1, S::cutoffSemi, normalizedDefault(1.0),
   shown(P::oscillator, "LP Cutoff [st.]", "st.")},
  {"oscLowpassQ", oscLowpassQ, 1, S::oscLowpassQ, rawDefault(invSqrt2),
   shown(P::oscillator, "LP Q")},
  {"oscLowpassKeyFollow", oscLowpassKeyFollow, 1, S::defaultScale, normalizedDefault(0.0),
   shown(P::oscillator, "LP Key")},

  {"fdnEnable", fdnEnable, 1, S::boolScale, rawDefault(1), shown(P::fdn, "FDN")},
  {"fdnMatrixIdentityAmount", fdnMatrixIdentityAmount, 1, S::matrixIdentityAmount, rawDefault(0.1),
   shown(P::fdn, "Identity")},
  {"fdnFeedback", fdnFeedback, 1, S::feedback, normalizedDefault(1.0), shown(P::fdn, "Feedback")},
  {"fdnOvertoneAdd", fdnOvertoneAdd, 1, S::overtoneAdd, rawDefault(1.0), shown(P::fdn, "OT +")},
  {"fdnOvertoneMul", fdnOvertoneMul, 1, S::overtoneAdd, rawDefault(1.0), shown(P::fdn, "OT *")},
  {"fdnOvertoneOffset", fdnOvertoneOffset, 1, S::overtoneOffset, rawDefault(0.0),
   shown(P::fdn, "OT Offset")},
  {"fdnOvertoneModulo", fdnOvertoneModulo, 1, S::overtoneModulo, rawDefault(0.0),
   shown(P::fdn, "OT Modulo")},
  {"fdnOvertoneRandomness", fdnOvertoneRandomness, 1, S::defaultScale, normalizedDefault(0.0),
   shown(P::fdn, "OT Random")},
  {"fdnInterpRate", fdnInterpRate, 1, S::interpRate, normalizedDefault(1.0),
   shown(P::fdn, "Interp. Rate")},
  {"fdnInterpLowpassSecond", fdnInterpLowpassSecond, 1, S::smoothingTime, rawDefault(0.005),
   shown(P::fdn, "Interp. LP [s]", "s")},
  {"fdnSeed", fdnSeed, 1, S::seed, rawDefault(0), shown(P::fdn, "Seed")},
  {"fdnRandomizeRatio", fdnRandomizeRatio, 1, S::defaultScale, normalizedDefault(0.2),
   shown(P::fdn, "Randomize")},

  {"lowpassCutoffSemi", lowpassCutoffSemi0, nDelay, S::cutoffOffsetSemi, rawDefault(0.0),
   shown(P::fdnFilter, "LP Cut Offset [st.]", "st.")},
  {"fdnLowpassQ", fdnLowpassQ0, nDelay, S::qOffset, rawDefault(0.0),
   shown(P::fdnFilter, "LP Q Offset")},
  {"fdnHighpassCutoffSemi", fdnHighpassCutoffSemi0, nDelay, S::cutoffOffsetSemi, rawDefault(0.0),
   shown(P::fdnFilter, "HP Cut Offset [st.]", "st.")},
  {"fdnHighpassQ", fdnHighpassQ0, nDelay, S::qOffset, rawDefault(0.0),
   shown(P::fdnFilter, "HP Q Offset")},

  // The network's two filters share a grid: one caption per row, a column for each filter.
  {"fdnLowpassCutoffSemi", fdnLowpassCutoffSemi, 1, S::cutoffSemi, normalizedDefault(1.0),
   inColumn(shown(P::fdn, "Cutoff [st.]", "st."), C::lowpass)},
  {"fdnLowpassCutoffSlope", fdnLowpassCutoffSlope, 1, S::cutoffSlope, rawDefault(0.0),
   inColumn(shown(P::fdn, "Cutoff Slope"), C::lowpass)},
  {"fdnLowpassQ", fdnLowpassQ, 1, S::filterQ, normalizedDefault(1.0),
   inColumn(shown(P::fdn, "Q"), C::lowpass)},
  {"fdnLowpassQSlope", fdnLowpassQSlope, 1, S::qSlope, rawDefault(0.0),
   inColumn(shown(P::fdn, "Q Slope"), C::lowpass)},
  {"fdnLowpassKeyFollow", fdnLowpassKeyFollow, 1, S::boolScale, rawDefault(1),
   inColumn(shown(P::fdn, "Key Follow"), C::lowpass)},
  {"fdnHighpassCutoffSemi", fdnHighpassCutoffSemi, 1, S::cutoffSemi, rawDefault(-12.0),
   inColumn(shown(P::fdn, "Cutoff [st.]", "st."), C::highpass)},
  {"fdnHighpassCutoffSlope", fdnHighpassCutoffSlope, 1, S::cutoffSlope, rawDefault(0.0),
   inColumn(shown(P::fdn, "Cutoff Slope"), C::highpass)},
  {"fdnHighpassQ", fdnHighpassQ, 1, S::filterQ, normalizedDefault(1.0),
   inColumn(shown(P::fdn, "Q"), C::highpass)},
  {"fdnHighpassQSlope", fdnHighpassQSlope, 1, S::qSlope, rawDefault(0.0),
   inColumn(shown(P::fdn, "Q Slope"), C::highpass)},
  {"fdnHighpassKeyFollow", fdnHighpassKeyFollow, 1, S::boolScale, rawDefault(1),
   inColumn(shown(P::fdn, "Key Follow"), C::highpass)},

  // A falling ramp: each curve starts at 1 and ends near 0.
  {"modEnvelopeWavetable", modEnvelopeWavetable0, nWavetable, S::defaultScale,
   descendingDefault(1.0, 0.0078125), shown(P::envelope, "Envelope Wave")},
  {"modEnvelopeInterpolation", modEnvelopeInterpolation, 1, S::envelopeInterpolation,
   rawDefault(double(EnvelopeInterpolation::pchip)), shown(P::envelope, "Wave Interp."), list,
   MidiRole::none, choiceNames(envelopeInterpolationNames)},
  {"modEnvelopeTime", modEnvelopeTime, 1, S::envelopeTime, decibelDefault(0.0),
   shown(P::envelope, "Time [s]", "s")},
  {"modEnvelopeToFdnLowpassCutoff", modEnvelopeToFdnLowpassCutoff, 1, S::cutoffOffsetSemi,
   rawDefault(0.0), shown(P::envelope, "> LP Cut", "st.")},
  {"modEnvelopeToFdnHighpassCutoff", modEnvelopeToFdnHighpassCutoff, 1, S::cutoffOffsetSemi,
   rawDefault(0.0), shown(P::envelope, "> HP Cut", "st.")},
  {"modEnvelopeToFdnPitch", modEnvelopeToFdnPitch, 1, S::cutoffOffsetSemi, rawDefault(0.0),
   shown(P::envelope, "> FDN Pitch", "st.")},
  {"modEnvelopeToFdnOvertoneAdd", modEnvelopeToFdnOvertoneAdd, 1, S::overtoneAdd,
   normalizedDefault(0.0), shown(P::envelope, "> FDN OT +")},
  {"modEnvelopeToOscJitter", modEnvelopeToOscJitter, 1, S::bipolarScale, rawDefault(0.0),
   shown(P::envelope, "> Jitter")},
  {"modEnvelopeToOscNoisePulseRatio", modEnvelopeToOscNoisePulseRatio, 1, S::bipolarScale,
   rawDefault(0.0), shown(P::envelope, "> Noise/Pulse")},

  {"tremoloMix", tremoloMix, 1, S::defaultScale, normalizedDefault(0.0), shown(P::tremolo, "Mix")},
  {"tremoloDepth", tremoloDepth, 1, S::tremoloDepth, rawDefault(2.0), shown(P::tremolo, "Depth")},
  {"tremoloDelayTime", tremoloDelayTime, 1, S::tremoloDelayTime, decibelDefault(-60.0),
   shown(P::tremolo, "Delay [s]", "s")},
  {"tremoloModulationToDelayTimeOffset", tremoloModulationToDelayTimeOffset, 1, S::defaultScale,
   normalizedDefault(0.1), shown(P::tremolo, "Delay Offset")},
  {"tremoloModulationSmoothingHz", tremoloModulationSmoothingHz, 1, S::tremoloSmoothingHz,
   rawDefault(10.0), shown(P::tremolo, "Smooth [Hz]", "Hz")},
};

// The rows cover every ID once, in order.
constexpr bool rowsAreContiguous()
{
  // The ID the next row must start at. The row at 42 with 64 elements moves it to 106, where
  // fdnLowpassQ0 begins.
  uint32_t next = 0;
  for (const auto &row : parameterRows) {
    // A gap, an overlap or a swap shows up as a wrong start. An empty row is refused too: it would
    // share its id with the row after it, and the lookup could never return it.
    if (row.id != next || row.count == 0) return false;
    next += row.count;
  }
  // Catches IDs left without a row at the end, which the loop cannot notice.
  return next == ParameterID::ID_ENUM_LENGTH;
}
// Evaluated by the compiler, so a mismatch between enum and table stops the build.
static_assert(rowsAreContiguous(), "every parameter has exactly one row, in ID order");
} // namespace ParameterTable

// Counts rows, not parameters: an array is one row here, but counts in full in parameterCount.
constexpr size_t parameterRowCount = std::size(ParameterTable::parameterRows);

// The row that holds parameter `id` (an array's row for any of its elements).
constexpr const ParameterRow &parameterRow(uint32_t id)
{
  // Moves on while the next row still starts at or before `id`. For 107 it stops at the row
  // starting at 106, as the next one starts at 170, and the element is 107 - 106 = 1.
  size_t i = 0;
  while (i + 1 < parameterRowCount && ParameterTable::parameterRows[i + 1].id <= id) ++i;
  // An id past the end yields the last row rather than an error, so callers compare with
  // parameterCount first.
  return ParameterTable::parameterRows[i];
}

// The bound for IDs: valid ones are 0 to parameterCount - 1.
constexpr size_t parameterCount = ParameterID::ID_ENUM_LENGTH;

} // namespace Synth
} // namespace Steinberg
