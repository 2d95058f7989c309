// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 bundle's descriptions, written from the parameter table, and the conversion between
// a state blob and the control ports' values, both ways through the table.
#pragma once

#include "source/lv2/uris.hpp"
#include "source/stateblob.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel {
namespace Lv2 {

using PortValues = std::array<double, Steinberg::Synth::Lv2::controlPortCount>;

// A control port's symbol: the parameter's identifier.
std::string portSymbol(uint32_t id);

// The port values of a blob; false when the blob is cut short.
bool portValuesOf(const uint8_t *blob, size_t size, PortValues &ports);
// The blob of port values. A port value survives the round trip at the precision of a port,
// and a blob made of single-precision port values comes back byte for byte; the blob itself
// moves whole as the plug-in's state property (stateDescription).
Steinberg::Synth::StateBlob::Bytes blobOf(const PortValues &ports);

// A number as a Turtle literal: the shortest text that reads back as the same single-precision
// value (what a port holds).
std::string portLiteral(double value);

std::string base64(const uint8_t *data, size_t size);

struct PresetEntry {
  std::string group;       // "Cymbals"
  std::string name;        // "Crash"
  std::string description; // one line, may be empty
  Steinberg::Synth::StateBlob::Bytes blob{};

  std::string label() const { return group + " - " + name; }
  std::string uri() const;      // urn:mirelo:vantrel:preset:cymbals-crash
  std::string fileName() const; // cymbals-crash.ttl
};

// manifest.ttl: the plug-in, its editor (when built) and every preset.
std::string manifest(bool withUi, const std::vector<PresetEntry> &presets);
// vantrel.ttl: the plug-in, its ports and what it needs of a host.
std::string pluginDescription(int minorVersion, int microVersion);
// vantrel_ui.ttl: the editor.
std::string uiDescription();
// A state of the plug-in as lilv reads it: every port's value and, as the plug-in's property,
// the blob itself, which keeps the values to double precision.
std::string stateDescription(const std::string &subject, const std::string &label,
                             const std::string &comment,
                             const Steinberg::Synth::StateBlob::Bytes &blob);
// A factory preset: its state with its name and description.
std::string presetDescription(const PresetEntry &preset);

} // namespace Lv2
} // namespace Vantrel
