// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one export: the entry with the plug-in factory and its one descriptor.
#include "factorypresets.hpp"
#include "plugin.hpp"

#include "source/version.hpp"

#include <cstring>
#include <new>

namespace Steinberg {
namespace Synth {
namespace Clap {

namespace {

// A single struck instrument: "drum" as CLAP means it, one drum rather than a kit.
const char *const features[] = {
  CLAP_PLUGIN_FEATURE_INSTRUMENT,
  CLAP_PLUGIN_FEATURE_SYNTHESIZER,
  CLAP_PLUGIN_FEATURE_MONO,
  CLAP_PLUGIN_FEATURE_DRUM,
  nullptr,
};

// The reverse of the vendor's domain, then the product.
constexpr const char *pluginId = "example.mirelo.vantrel";

int entryCount = 0; // the host may init and deinit more than once

bool entryInit(const char *) { return ++entryCount > 0; }
void entryDeinit()
{
  if (entryCount > 0) --entryCount;
}

uint32_t pluginCount(const clap_plugin_factory_t *) { return 1; }

const clap_plugin_descriptor_t *pluginDescriptor(const clap_plugin_factory_t *, uint32_t index)
{
  return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t *createPlugin(const clap_plugin_factory_t *, const clap_host_t *host,
                                  const char *id)
{
  if (!host || !id || std::strcmp(id, pluginId) != 0
      || !clap_version_is_compatible(host->clap_version))
    return nullptr;
  try {
    return (new Plugin(host))->clapPlugin();
  } catch (...) {
    return nullptr; // no memory for the store
  }
}

const clap_plugin_factory_t pluginFactory = {pluginCount, pluginDescriptor, createPlugin};

const void *factory(const char *id)
{
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &pluginFactory;
  if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
      || std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
    return &presetDiscoveryFactory();
  return nullptr;
}

} // namespace

const clap_plugin_descriptor_t descriptor = {
  CLAP_VERSION_INIT,
  pluginId,
  pluginName,
  vendorName,
  vendorUrl,
  "",
  "",
  fullVersionNumber,
  "Struck, metallic, cymbal-like tones from a network of 64 feedback delays",
  features,
};

} // namespace Clap
} // namespace Synth
} // namespace Steinberg

extern "C" {
CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;
const clap_plugin_entry_t clap_entry = {
  CLAP_VERSION_INIT,
  Steinberg::Synth::Clap::entryInit,
  Steinberg::Synth::Clap::entryDeinit,
  Steinberg::Synth::Clap::factory,
};
}
