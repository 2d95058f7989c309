// SPDX-License-Identifier: GPL-3.0-or-later
// What the table's rows give: the state blob's layout, the MIDI map, the identifiers, and the
// conversions normalized <-> raw <-> the number the panel shows. No SDK header.
#pragma once

#include "../common/value/statecodec.hpp"
#include "parameterrows.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Steinberg {
namespace Synth {

// A value's entry in the state blob (laid out by common/value/statecodec.hpp).
constexpr StateCodec::Entry stateEntryOf(uint32_t id)
{
  return parameterRow(id).scale.kind == ValueKind::integer ? StateCodec::Entry::integer
                                                           : StateCodec::Entry::real;
}
constexpr size_t stateBlobBytes = StateCodec::blobBytes(parameterCount, stateEntryOf);
static_assert(stateBlobBytes == 3540, "saved projects hold blobs of this layout");

constexpr int32_t displayOffset(uint32_t id) { return parameterRow(id).panel.offset; }

// Digits after the point on the panel: none for integers, five for the rest.
constexpr int32_t panelPrecision(uint32_t id)
{
  return parameterRow(id).scale.kind == ValueKind::integer ? 0 : 5;
}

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

// Offsets only shift integers; decibels are shown only of a decibel scale's amplitudes.
constexpr bool panelFormsFitTheirScales()
{
  for (const auto &row : ParameterTable::parameterRows) {
    if (row.panel.offset != 0 && row.scale.kind != ValueKind::integer) return false;
    if (row.panel.display == PanelDisplay::decibel && row.scale.kind != ValueKind::decibel)
      return false;
  }
  return true;
}
static_assert(panelFormsFitTheirScales());

// A host shows exactly the choice parameters as lists.
constexpr bool listsAreTheChoices()
{
  for (const auto &row : ParameterTable::parameterRows) {
    const bool isList = (row.flags & ParameterFlag::isList) != 0;
    if (isList != (row.choices.count > 0) || (isList && row.scale.kind != ValueKind::integer))
      return false;
  }
  return true;
}
static_assert(listsAreTheChoices());

// Where parameter `id` sits in the state blob.
constexpr size_t stateBlobOffset(uint32_t id)
{
  return StateCodec::offsetOf(id < parameterCount ? id : uint32_t(parameterCount), stateEntryOf);
}
static_assert(stateBlobOffset(ParameterID::gain) == 4);

// The identifier of `id`: the row's, with an array element's index appended.
inline std::string parameterIdentifier(uint32_t id)
{
  if (id >= parameterCount) return {};
  const ParameterRow &row = parameterRow(id);
  return row.count == 1 ? std::string(row.identifier)
                        : row.identifier + std::to_string(id - row.id);
}

// The ID whose identifier is `identifier` (case matters), or `parameterCount` when none is.
inline uint32_t parameterIdOf(const std::string &identifier)
{
  for (uint32_t id = 0; id < parameterCount; ++id)
    if (parameterIdentifier(id) == identifier) return id;
  return uint32_t(parameterCount);
}

// A scale's two directions, whatever its kind. `toRaw` takes a normalized value already limited
// to 0..1; an integer's raw value comes back as a whole number.
inline double toRaw(const ScaleRef &scale, double normalized)
{
  switch (scale.kind) {
    case ValueKind::linear: return scale.linear->map(normalized);
    case ValueKind::decibel: return scale.decibel->map(normalized);
    case ValueKind::negativeDecibel: return scale.negativeDecibel->map(normalized);
    default: return double(scale.integer->map(normalized));
  }
}
inline double toNormalized(const ScaleRef &scale, double raw)
{
  switch (scale.kind) {
    case ValueKind::linear: return scale.linear->invmap(raw);
    case ValueKind::decibel: return scale.decibel->invmap(raw);
    case ValueKind::negativeDecibel: return scale.negativeDecibel->invmap(raw);
    default: return SomeDSP::clamp01(scale.integer->invmap(raw));
  }
}

// The normalized default of `id`, as the store keeps it.
inline double defaultNormalized(uint32_t id)
{
  const ParameterRow &row = parameterRow(id);
  const DefaultValue &d = row.defaultValue;
  switch (d.form) {
    case DefaultValue::raw: return toNormalized(row.scale, d.value);
    case DefaultValue::decibel: return row.scale.decibel->invmapDB(d.value);
    case DefaultValue::descending: return d.value - double(id - row.id) * d.step;
    default: return d.value;
  }
}

// The decibel form of a default only exists for decibel scales; raw integers are whole numbers
// in range.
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

// The number the panel shows for a normalized value (before rounding to its digits): the raw
// value, in decibels where the panel shows decibels (-inf for a gain of 0), plus an integer's
// offset. Input outside 0..1 is limited to it; NaN counts as 0.
inline double panelFromNormalized(uint32_t id, double normalized)
{
  const ParameterRow &row = parameterRow(id);
  const double raw = toRaw(row.scale, SomeDSP::clamp01(normalized));
  if (row.panel.display == PanelDisplay::decibel) return 20.0 * std::log10(raw);
  return raw + double(row.panel.offset);
}

// The normalized value whose panel number is `shown`: limited to the scale's range, an
// integer's to the nearest whole value; NaN gives 0.
inline double normalizedFromPanel(uint32_t id, double shown)
{
  if (std::isnan(shown)) return 0.0;
  const ParameterRow &row = parameterRow(id);
  if (row.panel.display == PanelDisplay::decibel) return row.scale.decibel->invmapDB(shown);
  if (row.scale.kind != ValueKind::integer) return toNormalized(row.scale, shown);
  const double raw = shown - double(row.panel.offset);
  const double top = double(row.scale.integer->getMax());
  const double whole = !(raw > 0.0) ? 0.0 : raw >= top ? top : std::floor(raw + 0.5);
  return toNormalized(row.scale, whole);
}

static_assert(displayOffset(ParameterID::octave) == -12);
static_assert(midiMappedId(MidiRole::volume) == ParameterID::gain);
static_assert(midiMappedId(MidiRole::pitchBend) == ParameterID::pitchBend);
static_assert(midiControllerParameter(MidiController::expression) == ParameterID::gain);
static_assert(midiControllerParameter(1) == ParameterID::ID_ENUM_LENGTH);

} // namespace Synth
} // namespace Steinberg
