// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters as hosts show them, from the parameter table: the panel's names and units,
// the steps of whole numbers and lists, and a value's text as the panel shows it, both ways.
// Both faces name their parameters here. No SDK header.
#pragma once

#include "../common/value/valueobject.hpp"
#include "parametertable.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace Steinberg {
namespace Synth {

// "Gain: Output [dB]", "FDN: Lowpass Cutoff [st.]", "FDN Filter: LP Cut Offset 7 [st.]": the
// panel's section, the grid column, the caption and an array element's index; a name of its
// own where the panel has no control. No two parameters share a title. Empty past the list.
std::string parameterTitle(uint32_t id);
// The title without the caption's bracketed unit, for hosts that show the unit beside it.
std::string parameterPortName(uint32_t id);
// The title without its section and unit: "Output", "Lowpass Cutoff", "LP Cut Offset 7".
std::string parameterShortTitle(uint32_t id);
// The unit of the shown number ("dB", "Hz", "oct."), or empty.
std::string parameterUnit(uint32_t id);
// The values past the first of a whole number or a list (its raw maximum); 0 when continuous.
int32_t parameterStepCount(uint32_t id);

// A normalized value (limited to 0..1, NaN as 0) as the panel shows it: a choice's name, On or
// Off for a switch, a whole number with the panel's offset, else the number with the panel's
// five decimals, in decibels where the panel shows decibels ("-inf" for silence). No unit; the
// decimal point is always '.'.
std::string parameterText(uint32_t id, double normalized);
// Typed text as the normalized value the panel would give it: a choice's name or a switch's
// On/Off (any case), or a number ('.' as decimal point, "-inf" and "inf" too) with or without
// the unit, limited to the range, a whole number's to the nearest value; "-inf" is silence, and
// a number the scale cannot hold reads as the nearest one it can. Anything else (text after
// the number, a number a double cannot hold, NaN) is false and leaves `normalized` as it was.
bool normalizedFromText(uint32_t id, std::string_view text, double &normalized);

// The host form of every value in the store: the functions above. One instance, never freed.
const HostForm &parameterHostForm();

} // namespace Synth
} // namespace Steinberg
