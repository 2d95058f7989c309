// SPDX-License-Identifier: GPL-3.0-or-later
#include "factorypresets.hpp"
#include "plugin.hpp"

#include "preset/presetsource.hpp"
#include "source/version.hpp"

#include <cstring>
#include <new>

namespace Steinberg {
namespace Synth {
namespace Clap {

namespace {

const EmbeddedPreset *findPreset(const char *key)
{
  // A null key can arrive from a host's preset-load call, and strcmp must not see it.
  if (!key) return nullptr;
  for (size_t i = 0; i < embeddedPresetCount; ++i)
    if (std::strcmp(embeddedPresets[i].key, key) == 0) return &embeddedPresets[i];
  return nullptr;
}

// Both callers run this inside a try block, since building the strings can throw. For the key
// "Cymbals/Crash" the name handed to the parser is "presets/Cymbals/Crash.txt".
bool parsePreset(const EmbeddedPreset &preset, Vantrel::Preset::Source &source, std::string &error)
{
  // The length is passed explicitly, so the embedded text needs no terminating zero.
  const std::string text(reinterpret_cast<const char *>(preset.text), preset.size);
  return Vantrel::Preset::parse(text, std::string("presets/") + preset.key + ".txt", source, error);
}

// "Cymbals - Crash" for "Cymbals/Crash", as the other faces name it.
std::string labelOf(const std::string &key)
{
  // Only the first slash is replaced: "A/B/C" becomes "A - B/C", and a key without a slash is its
  // own label.
  const auto slash = key.find('/');
  return slash == std::string::npos ? key : key.substr(0, slash) + " - " + key.substr(slash + 1);
}

// The provider: one location, the plug-in itself, holding every factory preset.
const clap_preset_discovery_provider_descriptor_t providerDescriptor = {
  CLAP_VERSION_INIT, "example.mirelo.vantrel.factory-presets", "Vantrel factory presets",
  vendorName};

// What the host holds is the inner `provider`; its provider_data points back to this whole object,
// which is how the callbacks reach the indexer. The indexer is borrowed, never freed here.
struct Provider {
  clap_preset_discovery_provider_t provider;
  const clap_preset_discovery_indexer_t *indexer;
};

bool providerInit(const clap_preset_discovery_provider_t *p)
{
  const auto *indexer = static_cast<const Provider *>(p->provider_data)->indexer;
  // The location path is null because the presets lie inside the plug-in; providerMetadata and
  // Plugin::loadPreset both refuse a non-null one.
  const clap_preset_discovery_location_t location = {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Vantrel factory presets",
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
  return indexer->declare_location(indexer, &location);
}

void providerDestroy(const clap_preset_discovery_provider_t *p)
{
  // Pairs with the new in factoryCreate. `p` itself lies inside the deleted object, so nothing may
  // touch it afterwards.
  delete static_cast<Provider *>(p->provider_data);
}

bool providerMetadata(const clap_preset_discovery_provider_t *, uint32_t kind, const char *location,
                      const clap_preset_discovery_metadata_receiver_t *receiver)
{
  if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !receiver) return false;
  try {
    const clap_universal_plugin_id_t plugin = {"clap", descriptor.id};
    for (size_t i = 0; i < embeddedPresetCount; ++i) {
      const EmbeddedPreset &preset = embeddedPresets[i];
      Vantrel::Preset::Source source;
      std::string error;
      // A source that does not parse is reported and skipped; the presets after it are still
      // offered.
      if (!parsePreset(preset, source, error)) {
        receiver->on_error(receiver, 0, error.c_str());
        continue;
      }
      // For "Cymbals/Crash" the label becomes "Cymbals - Crash" and the first feature "Cymbals",
      // while the load key stays the unchanged key, because findPreset compares it exactly.
      const std::string key = preset.key;
      if (!receiver->begin_preset(receiver, labelOf(key).c_str(), preset.key)) continue;
      receiver->add_plugin_id(receiver, &plugin);
      receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
      receiver->add_creator(receiver, vendorName);
      if (!source.description.empty())
        receiver->set_description(receiver, source.description.c_str());
      // The group and the kind of sound, for a host's tags.
      receiver->add_feature(receiver, key.substr(0, key.find('/')).c_str());
      if (source.info.hasClass)
        receiver->add_feature(receiver, Vantrel::Preset::soundClassName(source.info.soundClass));
    }
  } catch (...) {
    // No exception may cross the C interface into the host; presets already handed to the receiver
    // are not withdrawn.
    return false;
  }
  return true;
}

const void *providerExtension(const clap_preset_discovery_provider_t *, const char *)
{
  return nullptr;
}

uint32_t factoryCount(const clap_preset_discovery_factory_t *) { return 1; }

const clap_preset_discovery_provider_descriptor_t *factoryDescriptor(
  const clap_preset_discovery_factory_t *, uint32_t index)
{
  return index == 0 ? &providerDescriptor : nullptr;
}

const clap_preset_discovery_provider_t *factoryCreate(
  const clap_preset_discovery_factory_t *, const clap_preset_discovery_indexer_t *indexer,
  const char *id)
{
  if (!indexer || !indexer->declare_location || !id || std::strcmp(id, providerDescriptor.id) != 0)
    return nullptr;
  // The nothrow form turns a failed allocation into a null result. provider_data starts null
  // because the object's address is known only once it exists.
  auto *p = new (std::nothrow) Provider{{&providerDescriptor, nullptr, providerInit,
                                         providerDestroy, providerMetadata, providerExtension},
                                        indexer};
  if (!p) return nullptr;
  p->provider.provider_data = p;
  return &p->provider;
}

const clap_preset_discovery_factory_t discoveryFactory = {factoryCount, factoryDescriptor,
                                                          factoryCreate};

} // namespace

// Finds the source by key, parses it and converts it to state bytes. `blob` is replaced only after
// parsing succeeds, so an unknown key or unreadable source leaves it as it was.
bool factoryPresetBlob(const char *key, std::vector<uint8_t> &blob, std::string &error)
{
  const EmbeddedPreset *preset = findPreset(key);
  if (!preset) {
    error = std::string("no factory preset ") + (key ? key : "(none)");
    return false;
  }
  Vantrel::Preset::Source source;
  if (!parsePreset(*preset, source, error)) return false;
  const auto bytes = Vantrel::Preset::stateBlob(source);
  blob.assign(bytes.begin(), bytes.end());
  return true;
}

const clap_preset_discovery_factory_t &presetDiscoveryFactory() { return discoveryFactory; }

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
