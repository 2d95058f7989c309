// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets inside the module: each preset source as the build found it in presets/,
// read as the other faces' preset tools read it, so a single .clap file carries its sounds.
// Offered through CLAP's preset discovery (a location of the plug-in itself, each preset by
// its key "<Group>/<Name>") and loaded through preset-load.
#pragma once

#include <clap/clap.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace Clap {

// The source text of one factory preset, built in (factorypresetdata.cpp, generated).
struct EmbeddedPreset {
  const char *key; // "<Group>/<Name>", as the file lies in presets/
  const unsigned char *text;
  size_t size;
};
extern const EmbeddedPreset embeddedPresets[];
extern const size_t embeddedPresetCount;

// The 3540-byte state of the preset with `key`; false and one line in `error` when no preset
// has it, or its source does not read.
bool factoryPresetBlob(const char *key, std::vector<uint8_t> &blob, std::string &error);

// The preset discovery factory.
const clap_preset_discovery_factory_t &presetDiscoveryFactory();

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
