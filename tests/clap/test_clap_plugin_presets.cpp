// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets through CLAP's preset discovery and preset-load: every preset source of
// presets/ is offered, named and described as the other faces name them, and loads into the
// same state bytes as the VST 3 face's compiled preset; what names no preset is refused and
// changes nothing, the host hearing why.
#include "clapfixture.hpp"

#include "host/presetfile.hpp"

#include <filesystem>
#include <map>
#include <set>

#ifndef VANTREL_PRESET_SOURCES
  #error "VANTREL_PRESET_SOURCES must name the presets/ folder"
#endif
#ifndef VANTREL_PRESET_DIR
  #error "VANTREL_PRESET_DIR must name the built .vstpreset folder"
#endif

namespace VantrelTest {
namespace Clap {
namespace {

// The indexer's side: what the provider declared and told of each preset.
struct Indexer {
  // One preset as the receiver's callbacks fill it. The strings are copies, so they stay valid
  // after the provider is destroyed. The member order matters, because the begin callback
  // initialises a Preset by position.
  struct Preset {
    std::string name, key, description;
    std::vector<std::string> pluginIds, creators, features;
    uint32_t flags = 0;
  };
  // Shallow copies: the pointers inside still belong to the provider, so once it is destroyed they
  // may be compared with null but not read. The names are kept as strings in locationNames for
  // that reason.
  std::vector<clap_preset_discovery_location_t> locations;
  std::vector<std::string> locationNames;
  std::vector<Preset> presets;
  std::vector<std::string> errors;

  // Carries this as its data pointer, which the static callbacks turn back into the Indexer. A
  // copied Indexer would still report into the one it was copied from, so it is passed by
  // reference.
  clap_preset_discovery_indexer_t indexer{
    CLAP_VERSION_INIT, "Vantrel test",  "Mirelo",         "",       "1", this,
    declareFiletype,   declareLocation, declareSoundpack, extension};

  static Indexer &of(const clap_preset_discovery_indexer_t *i)
  {
    return *static_cast<Indexer *>(i->indexer_data);
  }
  static bool declareFiletype(const clap_preset_discovery_indexer_t *,
                              const clap_preset_discovery_filetype_t *)
  {
    // Accepted but not recorded: no check here depends on file types.
    return true;
  }
  static bool declareLocation(const clap_preset_discovery_indexer_t *i,
                              const clap_preset_discovery_location_t *l)
  {
    of(i).locations.push_back(*l);
    // A location without a name is stored as an empty string, since building a std::string from
    // null is undefined. Both vectors grow together, so an index means the same location in each.
    of(i).locationNames.emplace_back(l->name ? l->name : "");
    return true;
  }
  static bool declareSoundpack(const clap_preset_discovery_indexer_t *,
                               const clap_preset_discovery_soundpack_t *)
  {
    return true;
  }
  static const void *extension(const clap_preset_discovery_indexer_t *, const char *)
  {
    return nullptr;
  }

  static Indexer &ofReceiver(const clap_preset_discovery_metadata_receiver_t *r)
  {
    return *static_cast<Indexer *>(r->receiver_data);
  }
  static Preset &current(const clap_preset_discovery_metadata_receiver_t *r)
  {
    // Valid only after the begin callback has pushed a preset; back() on an empty vector is
    // undefined.
    return ofReceiver(r).presets.back();
  }
  // The callbacks are placed by position. The begin callback appends a Preset, and the plug-in id,
  // flags, creator, description and feature that follow go to the last one appended, until the
  // next begin.
  clap_preset_discovery_metadata_receiver_t receiver{
    this,
    [](const clap_preset_discovery_metadata_receiver_t *r, int32_t, const char *message) {
      ofReceiver(r).errors.emplace_back(message);
    },
    [](const clap_preset_discovery_metadata_receiver_t *r, const char *name, const char *key) {
      // A null key becomes an empty string. Returning true tells the provider to go on with this
      // preset.
      ofReceiver(r).presets.push_back({name, key ? key : "", "", {}, {}, {}, 0});
      return true;
    },
    [](const clap_preset_discovery_metadata_receiver_t *r, const clap_universal_plugin_id_t *id) {
      // ABI and id are joined into one string, so a single comparison checks both: "clap" and
      // "example.mirelo.vantrel" give "clap:example.mirelo.vantrel".
      current(r).pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    },
    [](const clap_preset_discovery_metadata_receiver_t *, const char *) {},
    [](const clap_preset_discovery_metadata_receiver_t *r, uint32_t flags) {
      // Replaces rather than combines: if flags are told twice, the last call counts.
      current(r).flags = flags;
    },
    [](const clap_preset_discovery_metadata_receiver_t *r, const char *creator) {
      current(r).creators.emplace_back(creator);
    },
    [](const clap_preset_discovery_metadata_receiver_t *r, const char *description) {
      current(r).description = description;
    },
    [](const clap_preset_discovery_metadata_receiver_t *, clap_timestamp, clap_timestamp) {},
    [](const clap_preset_discovery_metadata_receiver_t *r, const char *feature) {
      current(r).features.emplace_back(feature);
    },
    [](const clap_preset_discovery_metadata_receiver_t *, const char *, const char *) {},
  };
};

// "Cymbals/Crash" for every presets/Cymbals/Crash.txt.
std::set<std::string> presetSourceKeys()
{
  std::set<std::string> keys;
  for (const auto &group : std::filesystem::directory_iterator(VANTREL_PRESET_SOURCES)) {
    // Files lying directly in the presets folder belong to no group and give no key.
    if (!group.is_directory()) continue;
    for (const auto &file : std::filesystem::directory_iterator(group.path()))
      if (file.path().extension() == ".txt")
        keys.insert(group.path().filename().string() + "/" + file.path().stem().string());
  }
  return keys;
}

// Takes the provider through its whole life: create, init, get_metadata, destroy. It needs a fresh
// Indexer, because it expects no presets before the plug-in's location is read. The caller gets a
// copy of the presets, while locations and errors stay in the indexer.
std::vector<Indexer::Preset> discoveredPresets(Indexer &indexer)
{
  const auto *factory = static_cast<const clap_preset_discovery_factory_t *>(
    entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
  EXPECT_NE(factory, nullptr);
  // The function returns a value, so the fatal ASSERT macros cannot be used; the early return
  // keeps the null pointer from being called through.
  if (!factory) return {};
  EXPECT_EQ(factory->count(factory), 1u);
  const auto *descriptor = factory->get_descriptor(factory, 0);
  EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
  EXPECT_EQ(factory->create(factory, &indexer.indexer, "no.such.provider"), nullptr);
  const auto *provider = factory->create(factory, &indexer.indexer, descriptor->id);
  EXPECT_NE(provider, nullptr);
  if (!provider) return {};
  EXPECT_TRUE(provider->init(provider));
  // Only the plug-in's own location holds presets.
  EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp",
                                      &indexer.receiver));
  // The refused location must not have begun a preset either.
  EXPECT_TRUE(indexer.presets.empty());
  EXPECT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                     &indexer.receiver));
  provider->destroy(provider);
  return indexer.presets;
}

TEST(ClapPluginPresets, DiscoveryOffersEveryFactoryPresetAsTheOtherFacesNameIt)
{
  // The draft's id, which hosts of CLAP before 1.2 ask for, gives the same factory.
  EXPECT_EQ(entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID),
            entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
  Indexer indexer;
  const auto presets = discoveredPresets(indexer);
  ASSERT_EQ(indexer.locations.size(), 1u);
  EXPECT_EQ(indexer.locations[0].kind, uint32_t(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  EXPECT_EQ(indexer.locations[0].location, nullptr);
  EXPECT_EQ(indexer.locations[0].flags, uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
  EXPECT_TRUE(indexer.errors.empty());

  const auto sources = presetSourceKeys();
  // Guards the set comparison below, which two empty sets would also pass.
  ASSERT_GE(sources.size(), 20u);
  std::set<std::string> keys;
  for (const auto &p : presets) {
    SCOPED_TRACE(p.key);
    keys.insert(p.key);
    const auto slash = p.key.find('/');
    ASSERT_NE(slash, std::string::npos);
    // For the key "Cymbals/Crash" the slash is at 7, so the expected name is "Cymbals - Crash".
    EXPECT_EQ(p.name, p.key.substr(0, slash) + " - " + p.key.substr(slash + 1));
    EXPECT_EQ(p.pluginIds, std::vector<std::string>{"clap:example.mirelo.vantrel"});
    EXPECT_EQ(p.flags, uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    EXPECT_EQ(p.creators, std::vector<std::string>{"Mirelo"});
    EXPECT_FALSE(p.description.empty());
    ASSERT_FALSE(p.features.empty());
    // The first feature told is the group, so the order in which the receiver stored them matters.
    EXPECT_EQ(p.features[0], p.key.substr(0, slash));
  }
  EXPECT_EQ(keys, sources);
  // The set drops repeated keys, so equal sizes show that no preset was told twice.
  EXPECT_EQ(keys.size(), presets.size());
}

// Every preset loads into the state bytes of the VST 3 face's compiled preset of the same
// source, the host hearing it loaded and rereading the values.
TEST(ClapPluginPresets, EveryPresetLoadsTheVst3PresetsState)
{
  struct Heard {
    std::vector<std::string> loaded, errors;
  };
  // Static, so that the lambdas below can reach it without a capture; only lambdas without
  // captures convert to the C function pointers of the host's table.
  static Heard heard;
  static const clap_host_preset_load_t hostPresets = {
    [](const clap_host_t *, uint32_t, const char *, const char *, int32_t, const char *msg) {
      heard.errors.emplace_back(msg);
    },
    [](const clap_host_t *, uint32_t, const char *, const char *key) {
      heard.loaded.emplace_back(key);
    }};
  Host host;
  host.presetLoad = &hostPresets;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  const auto *load = p.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load, p.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT));

  Indexer indexer;
  const auto presets = discoveredPresets(indexer);
  ASSERT_FALSE(presets.empty());
  std::set<std::vector<uint8_t>> states;
  for (const auto &preset : presets) {
    SCOPED_TRACE(preset.key);
    // Counted anew for each preset, so every load must cause exactly one rescan, neither none nor
    // several.
    const int rescans = host.rescans;
    ASSERT_TRUE(load->from_location(p.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                    preset.key.c_str()));
    EXPECT_EQ(host.rescans, rescans + 1);
    ASSERT_FALSE(heard.loaded.empty());
    // If the host had not been told of this load, the previous preset's key would still be last.
    EXPECT_EQ(heard.loaded.back(), preset.key);
    Vantrel::Host::PresetContents vst3;
    std::string error;
    // The compiled preset is found by its display name, not its key: "Cymbals - Crash.vstpreset"
    // for "Cymbals/Crash".
    ASSERT_TRUE(Vantrel::Host::readPresetFile(
      std::string(VANTREL_PRESET_DIR) + "/" + preset.name + ".vstpreset", vst3, error))
      << error;
    const auto state = p.save();
    EXPECT_EQ(state, std::vector<uint8_t>(vst3.componentState.begin(), vst3.componentState.end()));
    states.insert(state);
  }
  EXPECT_EQ(states.size(), presets.size()) << "two presets load the same state";
  EXPECT_TRUE(heard.errors.empty());

  // What names no preset: refused, nothing changes, the host hears why.
  const auto before = p.save();
  // Owns the text that the cases point to through c_str(), so it must outlive them.
  const std::string some = presets.front().key;
  struct Case {
    uint32_t kind;
    const char *location;
    const char *key;
  };
  // The first two cases have a good location and a key that names nothing. The last two have a
  // real key, so only the location can be the reason for the refusal.
  const Case cases[] = {
    {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Cymbals/No Such Cymbal"},
    {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, ""},
    {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "/somewhere", some.c_str()},
    {CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/somewhere/Crash.txt", some.c_str()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    const size_t errors = heard.errors.size();
    EXPECT_FALSE(load->from_location(p.plugin, c.kind, c.location, c.key));
    // Exactly one more error for each refusal.
    EXPECT_EQ(heard.errors.size(), errors + 1);
    EXPECT_EQ(p.save(), before);
  }
  // A null key is tried apart from the table; here only the refusal and the unchanged state are
  // checked, not the number of errors heard.
  EXPECT_FALSE(
    load->from_location(p.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
  EXPECT_EQ(p.save(), before);
}

} // namespace
} // namespace Clap
} // namespace VantrelTest
