// SPDX-License-Identifier: GPL-3.0-or-later
// A small LV2 host on lilv: loads one bundle, instantiates a plug-in with the features a host
// offers, connects every port to storage of its own, feeds MIDI in atom sequences, runs
// blocks, and saves, restores and loads states and presets through lilv. Blocks are assembled
// in preallocated storage, so `run` allocates nothing on the host's side.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantrel {
namespace Lv2Host {

// An LV2 state's Turtle as lilv reads it, checked first, as lilv only prints what it cannot
// read and goes on with the rest: null and one line in `error` for text with a NUL byte or a
// syntax error anywhere (a file cut short), no state (pset:Preset) in it, or a state of
// another plug-in than `pluginUri`. Nothing is printed. The caller frees the state.
LilvState *parseState(LilvWorld *world, LV2_URID_Map *map, const std::string &turtle,
                      const std::string &pluginUri, std::string &error);

// lilv_state_restore, telling what it does not: whether the plug-in's restore was called, what
// it answered and whether it was given a property. The call goes to a stand-in instance that
// passes it on. Ports go to `setValue` as lilv gives them.
struct RestoreOutcome {
  bool called = false;
  bool propertyGiven = false;
  int status = 0; // LV2_State_Status
};
RestoreOutcome restoreWatched(const LilvState *state, LilvInstance *instance,
                              LilvSetPortValueFunc setValue, void *user,
                              const LV2_Feature *const *features);

// URIs to numbers, as a host's urid:map and urid:unmap features; safe from any thread.
class UridMap {
public:
  UridMap();
  uint32_t map(const char *uri);
  const char *unmap(uint32_t urid);
  const void *mapFeatureData() const { return &mapData; }
  const void *unmapFeatureData() const { return &unmapData; }

private:
  struct MapData {
    void *handle;
    uint32_t (*map)(void *, const char *);
  } mapData;
  struct UnmapData {
    void *handle;
    const char *(*unmap)(void *, uint32_t);
  } unmapData;
  std::mutex lock;
  std::map<std::string, uint32_t> ids;
  std::vector<std::string> uris; // urid n is uris[n - 1]
};

// One lilv world that holds the bundle's descriptions (and nothing else from the system).
class World {
public:
  // `bundle` is a bundle folder (…/Name.lv2). Null and one line in `error` on failure.
  static std::unique_ptr<World> load(const std::string &bundle, std::string &error);
  ~World();
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  LilvWorld *world() const { return lilv; }
  const LilvPlugin *plugin(const std::string &uri) const;
  // The first plug-in of the bundle.
  const LilvPlugin *firstPlugin() const;
  UridMap &urids() { return uridMap; }
  const std::string &bundlePath() const { return bundle; }

  struct Preset {
    std::string uri;
    std::string label;
  };
  std::vector<Preset> presets(const LilvPlugin *plugin) const;

private:
  World() = default;
  LilvWorld *lilv = nullptr;
  std::string bundle;
  UridMap uridMap;
};

class Instance {
public:
  // Instantiates and activates `plugin` at `sampleRate`, for blocks of at most `maxBlock`.
  // Every port is connected. Null and one line in `error` on failure.
  static std::unique_ptr<Instance> create(World &world, const LilvPlugin *plugin, double sampleRate,
                                          uint32_t maxBlock, std::string &error);
  ~Instance();
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  uint32_t portCount() const { return uint32_t(ports.size()); }
  // Index of the port with this symbol, or portCount().
  uint32_t portIndex(const std::string &symbol) const;
  const std::string &portSymbol(uint32_t index) const { return ports[index].symbol; }
  bool isControlInput(uint32_t index) const { return ports[index].kind == Kind::controlIn; }
  float defaultValue(uint32_t index) const { return ports[index].defaultValue; }

  // Control input values: read by the plug-in at its next block.
  void setControl(uint32_t index, float value) { ports[index].control = value; }
  float control(uint32_t index) const { return ports[index].control; }

  // The time unit the sequences carry (frames by default); a host may leave it unset.
  void setSequenceUnit(uint32_t urid) { sequenceUnit = urid; }
  // MIDI for the next block, at `frame` inside it. A full sequence grows here, between blocks,
  // to hold every event of the block (the plug-in's port is connected to the new one); false
  // only for a message over 16 bytes or a block's events past maxSequenceBytes.
  bool midi(uint32_t frame, const uint8_t *bytes, uint32_t size);
  static constexpr size_t maxSequenceBytes = size_t(256) << 20;
  // Runs one block of `frames` (≤ the block size given at creation) and clears the MIDI.
  void run(uint32_t frames);
  const float *left() const { return audioOut[0].data(); }
  const float *right() const { return audioOut[1].data(); }
  // What the plug-in wrote to its atom output `index` in the last block (an empty sequence for
  // any other port), and the room the host gives it (bytes; at least the port's
  // rsz:minimumSize). A host forwards these events to an open UI.
  const LV2_Atom_Sequence *atomOutput(uint32_t index) const;
  void setAtomOutputCapacity(uint32_t bytes);

  void activate();
  void deactivate();

  // The plug-in's state with the port values, as lilv writes it (Turtle); empty on failure.
  std::string saveState();
  // A state made by saveState (or any lilv state of this plug-in): properties and ports. False
  // and one line in `error` when the text is refused (parseState), the plug-in's restore
  // fails, or the state holds neither a property the plug-in takes nor a value for every
  // control port (what is left of a damaged file).
  bool restoreState(const std::string &turtle, std::string &error);
  bool restoreState(const std::string &turtle);
  // A preset of the bundle by its URI, checked as a state is.
  bool loadPreset(const std::string &uri);
  // The state property `key`, as the plug-in saved it; empty when there is none.
  std::vector<uint8_t> savedProperty(const std::string &key);
  // Gives the plug-in's restore one property and nothing else (no port), as a host that
  // restores from another thread while blocks run does; false when the plug-in refused it.
  bool restoreProperty(const std::string &key, const std::string &type,
                       const std::vector<uint8_t> &bytes);

  LilvInstance *raw() const { return instance; }
  uint32_t blockSize() const { return maxBlock; }

private:
  Instance() = default;
  bool restore(const LilvState *state, std::string &error);

  enum class Kind { controlIn, controlOut, audioOut, atomIn, atomOut, other };
  struct Port {
    Kind kind = Kind::other;
    std::string symbol;
    float control = 0.0f;
    float defaultValue = 0.0f;
    std::vector<uint64_t> atoms; // an atom output's buffer, 8-byte aligned
  };

  World *world = nullptr;
  const LilvPlugin *plugin = nullptr;
  LilvInstance *instance = nullptr;
  bool active = false;
  uint32_t maxBlock = 0;
  std::vector<Port> ports;
  std::vector<float> audioOut[2];
  std::vector<float> otherAudio;    // any audio port beyond two
  std::vector<uint64_t> sequence;   // 8-byte aligned atom storage
  std::vector<uint32_t> atomInputs; // the ports connected to it
  uint32_t outputCapacity = 0;      // the room each atom output gets, in bytes
  LV2_Atom_Sequence emptySequence{};
  uint32_t chunkType = 0;
  uint32_t midiEvent = 0;
  uint32_t frameTime = 0;
  uint32_t sequenceType = 0;
  uint32_t sequenceUnit = 0;
  float rateValue = 0.0f;
  int32_t blockLength[2] = {0, 0}; // the smallest and largest block
  std::vector<LV2_Options_Option> options;
  std::vector<LV2_Feature> featureStore;
  std::vector<const LV2_Feature *> features;
};

} // namespace Lv2Host
} // namespace Vantrel
