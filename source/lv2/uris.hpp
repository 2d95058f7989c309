// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 face's names and port layout. The URIs identify saved sessions and presets: never
// change them.
#pragma once

#include "source/parametertable.hpp"

#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace Lv2 {

constexpr const char *pluginUri = "urn:mirelo:vantrel";
constexpr const char *uiUri = "urn:mirelo:vantrel#ui";
// The state property: the state blob, which keeps the values to double precision where the
// ports hold single precision.
constexpr const char *stateKeyUri = "urn:mirelo:vantrel#state";
constexpr const char *stateTypeUri = "urn:mirelo:vantrel#StateBlob";
// A factory preset's URI is this followed by its group and name in lower case, words joined by
// '-': "urn:mirelo:vantrel:preset:cymbals-crash".
constexpr const char *presetUriPrefix = "urn:mirelo:vantrel:preset:";
// What the plug-in tells the panel through its notify port: an object of this class with two
// vectors of the same length, port indices (atom:Int) and the values those ports hold now
// (atom:Float). Hosts that change the plug-in's values without telling the panel (a preset
// restored through the state interface) still reach it this way.
constexpr const char *portValuesUri = "urn:mirelo:vantrel#PortValues";
constexpr const char *portIndicesKeyUri = "urn:mirelo:vantrel#portIndices";
constexpr const char *portValuesKeyUri = "urn:mirelo:vantrel#portValues";
// At most this many ports per message; the notify buffer asks for room for all of them.
constexpr uint32_t portValuesPerMessage = 64;
constexpr uint32_t notifyBufferBytes = 8192;

constexpr const char *binaryName = "vantrel.so";
constexpr const char *uiBinaryName = "vantrel_ui.so";

// Ports: one control input per parameter at the index of its ID, then the MIDI input, the
// two outputs and the notify output (atoms for the panel).
constexpr uint32_t controlPortCount = uint32_t(parameterCount);
constexpr uint32_t midiInPort = controlPortCount;
constexpr uint32_t leftOutPort = controlPortCount + 1;
constexpr uint32_t rightOutPort = controlPortCount + 2;
constexpr uint32_t notifyPort = controlPortCount + 3;
constexpr uint32_t portCount = controlPortCount + 4;

} // namespace Lv2
} // namespace Synth
} // namespace Steinberg
