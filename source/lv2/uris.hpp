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

constexpr const char *binaryName = "vantrel.so";
constexpr const char *uiBinaryName = "vantrel_ui.so";

// Ports: one control input per parameter at the index of its ID, then the MIDI input and the
// two outputs.
constexpr uint32_t controlPortCount = uint32_t(parameterCount);
constexpr uint32_t midiInPort = controlPortCount;
constexpr uint32_t leftOutPort = controlPortCount + 1;
constexpr uint32_t rightOutPort = controlPortCount + 2;
constexpr uint32_t portCount = controlPortCount + 3;

} // namespace Lv2
} // namespace Synth
} // namespace Steinberg
