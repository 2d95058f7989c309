// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2host.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vantrel {
namespace Lv2Host {

namespace {
// Room for a few thousand MIDI events per block.
constexpr size_t sequenceBytes = size_t(64) * 1024;
// An atom output's room when the port asks for no more.
constexpr size_t outputBytes = 4096;

struct NodeGuard {
  LilvNode *node;
  explicit NodeGuard(LilvNode *n) : node(n) {}
  ~NodeGuard() { lilv_node_free(node); }
  NodeGuard(const NodeGuard &) = delete;
  NodeGuard &operator=(const NodeGuard &) = delete;
  operator const LilvNode *() const { return node; }
};

// The folder's absolute path with the trailing separator a bundle URI needs.
std::string bundleFolder(const std::string &folder)
{
  char resolved[PATH_MAX];
  std::string path = realpath(folder.c_str(), resolved) ? resolved : folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}
} // namespace

UridMap::UridMap()
  : mapData{this, [](void *h, const char *uri) { return static_cast<UridMap *>(h)->map(uri); }}
  , unmapData{this, [](void *h, uint32_t id) { return static_cast<UridMap *>(h)->unmap(id); }}
{
}

uint32_t UridMap::map(const char *uri)
{
  if (!uri) return 0;
  std::lock_guard<std::mutex> hold(lock);
  auto it = ids.find(uri);
  if (it != ids.end()) return it->second;
  uris.emplace_back(uri);
  const uint32_t id = uint32_t(uris.size());
  ids.emplace(uri, id);
  return id;
}

const char *UridMap::unmap(uint32_t urid)
{
  std::lock_guard<std::mutex> hold(lock);
  if (urid == 0 || urid > uris.size()) return nullptr;
  return uris[urid - 1].c_str();
}

std::unique_ptr<World> World::load(const std::string &bundle, std::string &error)
{
  std::unique_ptr<World> w(new World());
  w->bundle = bundle;
  w->lilv = lilv_world_new();
  if (!w->lilv) {
    error = "lilv could not make a world";
    return nullptr;
  }
  NodeGuard uri(lilv_new_file_uri(w->lilv, nullptr, bundleFolder(bundle).c_str()));
  lilv_world_load_bundle(w->lilv, uri);
  if (!w->firstPlugin()) {
    error = "no LV2 plug-in in " + bundle;
    return nullptr;
  }
  return w;
}

World::~World()
{
  if (lilv) lilv_world_free(lilv);
}

const LilvPlugin *World::plugin(const std::string &uri) const
{
  NodeGuard node(lilv_new_uri(lilv, uri.c_str()));
  return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilv), node);
}

const LilvPlugin *World::firstPlugin() const
{
  const LilvPlugins *all = lilv_world_get_all_plugins(lilv);
  LilvIter *it = lilv_plugins_begin(all);
  return lilv_plugins_is_end(all, it) ? nullptr : lilv_plugins_get(all, it);
}

std::vector<World::Preset> World::presets(const LilvPlugin *p) const
{
  std::vector<Preset> out;
  NodeGuard presetClass(lilv_new_uri(lilv, LV2_PRESETS__Preset));
  NodeGuard label(lilv_new_uri(lilv, LILV_NS_RDFS "label"));
  LilvNodes *related = lilv_plugin_get_related(p, presetClass);
  LILV_FOREACH(nodes, i, related)
  {
    const LilvNode *preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(lilv, preset);
    LilvNodes *labels = lilv_world_find_nodes(lilv, preset, label, nullptr);
    Preset entry{lilv_node_as_uri(preset), ""};
    if (labels && lilv_nodes_size(labels) > 0)
      entry.label = lilv_node_as_string(lilv_nodes_get_first(labels));
    lilv_nodes_free(labels);
    out.push_back(entry);
  }
  lilv_nodes_free(related);
  return out;
}

std::unique_ptr<Instance> Instance::create(World &world, const LilvPlugin *plugin,
                                           double sampleRate, uint32_t maxBlock, std::string &error)
{
  if (!plugin) {
    error = "no plug-in";
    return nullptr;
  }
  std::unique_ptr<Instance> self(new Instance());
  self->world = &world;
  self->plugin = plugin;
  self->maxBlock = maxBlock;
  UridMap &urids = world.urids();
  self->midiEvent = urids.map(LV2_MIDI__MidiEvent);
  self->frameTime = urids.map(LV2_ATOM__frameTime);
  self->sequenceType = urids.map(LV2_ATOM__Sequence);
  self->sequenceUnit = self->frameTime;
  self->chunkType = urids.map(LV2_ATOM__Chunk);
  self->emptySequence.atom = {uint32_t(sizeof(LV2_Atom_Sequence_Body)), self->sequenceType};

  // What a host offers: URIs, bounded blocks and their lengths, the rate.
  self->rateValue = float(sampleRate);
  self->blockLength[0] = 1;
  self->blockLength[1] = int32_t(maxBlock);
  const uint32_t intType = urids.map(LV2_ATOM__Int);
  const uint32_t floatType = urids.map(LV2_ATOM__Float);
  self->options = {
    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
     &self->blockLength[0]},
    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
     &self->blockLength[1]},
    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
     &self->blockLength[1]},
    {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType,
     &self->rateValue},
    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  self->featureStore = {
    {LV2_URID__map, const_cast<void *>(urids.mapFeatureData())},
    {LV2_URID__unmap, const_cast<void *>(urids.unmapFeatureData())},
    {LV2_OPTIONS__options, self->options.data()},
    {LV2_BUF_SIZE__boundedBlockLength, nullptr},
  };
  for (auto &f : self->featureStore) self->features.push_back(&f);
  self->features.push_back(nullptr);

  self->instance = lilv_plugin_instantiate(plugin, sampleRate, self->features.data());
  if (!self->instance) {
    error = "the plug-in refused to instantiate at " + std::to_string(sampleRate) + " Hz";
    return nullptr;
  }

  LilvWorld *lilv = world.world();
  NodeGuard inputClass(lilv_new_uri(lilv, LILV_URI_INPUT_PORT));
  NodeGuard controlClass(lilv_new_uri(lilv, LILV_URI_CONTROL_PORT));
  NodeGuard audioClass(lilv_new_uri(lilv, LILV_URI_AUDIO_PORT));
  NodeGuard atomClass(lilv_new_uri(lilv, LV2_ATOM__AtomPort));
  NodeGuard minimumSize(lilv_new_uri(lilv, LV2_RESIZE_PORT__minimumSize));
  const uint32_t count = lilv_plugin_get_num_ports(plugin);
  self->ports.resize(count);
  std::vector<float> defaults(count, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  self->sequence.assign(sequenceBytes / sizeof(uint64_t), 0);
  self->audioOut[0].assign(maxBlock, 0.0f);
  self->audioOut[1].assign(maxBlock, 0.0f);
  size_t audioOutputs = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
    Port &p = self->ports[i];
    p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    const bool input = lilv_port_is_a(plugin, port, inputClass);
    if (lilv_port_is_a(plugin, port, controlClass)) {
      p.kind = input ? Kind::controlIn : Kind::controlOut;
      p.defaultValue = std::isnan(defaults[i]) ? 0.0f : defaults[i];
      p.control = p.defaultValue;
      lilv_instance_connect_port(self->instance, i, &p.control);
    } else if (lilv_port_is_a(plugin, port, audioClass) && !input && audioOutputs < 2) {
      p.kind = Kind::audioOut;
      lilv_instance_connect_port(self->instance, i, self->audioOut[audioOutputs++].data());
    } else if (lilv_port_is_a(plugin, port, atomClass) && input) {
      p.kind = Kind::atomIn;
      lilv_instance_connect_port(self->instance, i, self->sequence.data());
    } else if (lilv_port_is_a(plugin, port, atomClass)) {
      p.kind = Kind::atomOut;
      LilvNodes *sizes = lilv_port_get_value(plugin, port, minimumSize);
      const LilvNode *wanted = sizes ? lilv_nodes_get_first(sizes) : nullptr;
      if (wanted && lilv_node_is_int(wanted) && lilv_node_as_int(wanted) > 0)
        self->outputCapacity = std::max(self->outputCapacity, uint32_t(lilv_node_as_int(wanted)));
      lilv_nodes_free(sizes);
    } else {
      error = "port " + p.symbol + " is of a kind this host does not offer";
      return nullptr;
    }
  }
  self->setAtomOutputCapacity(std::max(self->outputCapacity, uint32_t(outputBytes)));
  self->run(0); // an empty sequence in place
  self->activate();
  return self;
}

Instance::~Instance()
{
  if (!instance) return;
  deactivate();
  lilv_instance_free(instance);
}

uint32_t Instance::portIndex(const std::string &symbol) const
{
  for (uint32_t i = 0; i < ports.size(); ++i)
    if (ports[i].symbol == symbol) return i;
  return uint32_t(ports.size());
}

void Instance::activate()
{
  if (active) return;
  lilv_instance_activate(instance);
  active = true;
}

void Instance::deactivate()
{
  if (!active) return;
  lilv_instance_deactivate(instance);
  active = false;
}

bool Instance::midi(uint32_t frame, const uint8_t *bytes, uint32_t size)
{
  auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(sequence.data());
  struct {
    LV2_Atom_Event event;
    uint8_t data[16];
  } e{};
  if (size > sizeof(e.data)) return false;
  e.event.time.frames = frame;
  e.event.body.type = midiEvent;
  e.event.body.size = size;
  std::memcpy(e.data, bytes, size);
  return lv2_atom_sequence_append_event(seq, uint32_t(sequenceBytes - sizeof(LV2_Atom)), &e.event)
    != nullptr;
}

void Instance::setAtomOutputCapacity(uint32_t bytes)
{
  outputCapacity = std::max(bytes, uint32_t(sizeof(LV2_Atom)));
  for (uint32_t i = 0; i < ports.size(); ++i) {
    if (ports[i].kind != Kind::atomOut) continue;
    ports[i].atoms.assign((outputCapacity + 7) / 8, 0);
    lilv_instance_connect_port(instance, i, ports[i].atoms.data());
  }
}

const LV2_Atom_Sequence *Instance::atomOutput(uint32_t index) const
{
  if (index >= ports.size() || ports[index].kind != Kind::atomOut) return &emptySequence;
  const auto *seq = reinterpret_cast<const LV2_Atom_Sequence *>(ports[index].atoms.data());
  // A plug-in that wrote no sequence (or one beyond the room) left nothing to read.
  if (seq->atom.type != sequenceType || seq->atom.size + sizeof(LV2_Atom) > outputCapacity)
    return &emptySequence;
  return seq;
}

void Instance::run(uint32_t frames)
{
  // Each atom output offers its whole room, as a chunk the plug-in fills with a sequence.
  for (auto &p : ports) {
    if (p.kind != Kind::atomOut) continue;
    auto *out = reinterpret_cast<LV2_Atom *>(p.atoms.data());
    out->size = outputCapacity - uint32_t(sizeof(LV2_Atom));
    out->type = chunkType;
  }
  if (frames > 0) lilv_instance_run(instance, frames);
  // A fresh, empty sequence for the next block (the plug-in reads this one during run).
  auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(sequence.data());
  seq->atom.type = sequenceType;
  seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
  seq->body.unit = sequenceUnit;
  seq->body.pad = 0;
}

namespace {
const void *getPortValue(const char *symbol, void *user, uint32_t *size, uint32_t *type)
{
  auto *self = static_cast<std::pair<Instance *, uint32_t> *>(user);
  const uint32_t index = self->first->portIndex(symbol);
  *size = 0;
  *type = 0;
  if (index >= self->first->portCount() || !self->first->isControlInput(index)) return nullptr;
  static thread_local float value;
  value = self->first->control(index);
  *size = sizeof(float);
  *type = self->second;
  return &value;
}

struct SetContext {
  Instance *instance;
  UridMap *urids;
};

void setPortValue(const char *symbol, void *user, const void *value, uint32_t size, uint32_t type)
{
  auto *context = static_cast<SetContext *>(user);
  Instance &self = *context->instance;
  const uint32_t index = self.portIndex(symbol);
  if (index >= self.portCount() || !self.isControlInput(index) || !value) return;
  UridMap &urids = *context->urids;
  float v = 0.0f;
  if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
    std::memcpy(&v, value, sizeof(float));
  } else if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double)) {
    double d;
    std::memcpy(&d, value, sizeof(double));
    v = float(d);
  } else if (type == urids.map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
    int32_t i;
    std::memcpy(&i, value, sizeof(int32_t));
    v = float(i);
  } else if (type == urids.map(LV2_ATOM__Long) && size == sizeof(int64_t)) {
    int64_t i;
    std::memcpy(&i, value, sizeof(int64_t));
    v = float(i);
  } else if (type == urids.map(LV2_ATOM__Bool) && size == sizeof(int32_t)) {
    int32_t b;
    std::memcpy(&b, value, sizeof(int32_t));
    v = b ? 1.0f : 0.0f;
  } else {
    return;
  }
  self.setControl(index, v);
}
} // namespace

std::string Instance::saveState()
{
  UridMap &urids = world->urids();
  std::pair<Instance *, uint32_t> context{this, urids.map(LV2_ATOM__Float)};
  LilvState *state = lilv_state_new_from_instance(
    plugin, instance,
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(urids.mapFeatureData())), nullptr,
    nullptr, nullptr, nullptr, getPortValue, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
    features.data());
  if (!state) return {};
  char *text = lilv_state_to_string(
    world->world(),
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(urids.mapFeatureData())),
    const_cast<LV2_URID_Unmap *>(static_cast<const LV2_URID_Unmap *>(urids.unmapFeatureData())),
    state, "urn:vantrel-host:state", nullptr);
  lilv_state_free(state);
  if (!text) return {};
  std::string out = text;
  lilv_free(text);
  return out;
}

bool Instance::restore(const LilvState *state)
{
  if (!state) return false;
  SetContext context{this, &world->urids()};
  lilv_state_restore(state, instance, setPortValue, &context, 0, features.data());
  return true;
}

bool Instance::restoreState(const std::string &turtle)
{
  auto *map =
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(world->urids().mapFeatureData()));
  LilvState *state = lilv_state_new_from_string(world->world(), map, turtle.c_str());
  const bool ok = restore(state);
  if (state) lilv_state_free(state);
  return ok;
}

bool Instance::loadPreset(const std::string &uri)
{
  LilvWorld *lilv = world->world();
  NodeGuard node(lilv_new_uri(lilv, uri.c_str()));
  lilv_world_load_resource(lilv, node);
  auto *map =
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(world->urids().mapFeatureData()));
  LilvState *state = lilv_state_new_from_world(lilv, map, node);
  const bool ok = restore(state);
  if (state) lilv_state_free(state);
  return ok;
}

std::vector<uint8_t> Instance::savedProperty(const std::string &key)
{
  const uint32_t wanted = world->urids().map(key.c_str());
  struct Found {
    uint32_t key;
    std::vector<uint8_t> bytes;
  } found{wanted, {}};
  LV2_State_Store_Function store = [](LV2_State_Handle h, uint32_t k, const void *value,
                                      size_t size, uint32_t, uint32_t) -> LV2_State_Status {
    auto *f = static_cast<Found *>(h);
    if (k == f->key) {
      auto *bytes = static_cast<const uint8_t *>(value);
      f->bytes.assign(bytes, bytes + size);
    }
    return LV2_STATE_SUCCESS;
  };
  const auto *descriptor = lilv_instance_get_descriptor(instance);
  const auto *iface = static_cast<const LV2_State_Interface *>(
    descriptor->extension_data ? descriptor->extension_data(LV2_STATE__interface) : nullptr);
  if (!iface || !iface->save) return {};
  iface->save(lilv_instance_get_handle(instance), store, &found,
              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
  return found.bytes;
}

bool Instance::restoreProperty(const std::string &key, const std::string &type,
                               const std::vector<uint8_t> &bytes)
{
  struct Given {
    uint32_t key, type;
    const std::vector<uint8_t> *bytes;
  } given{world->urids().map(key.c_str()), world->urids().map(type.c_str()), &bytes};
  LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle h, uint32_t k, size_t *size,
                                            uint32_t *t, uint32_t *flags) -> const void * {
    auto *g = static_cast<Given *>(h);
    if (k != g->key) return nullptr;
    *size = g->bytes->size();
    *t = g->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return g->bytes->data();
  };
  const auto *descriptor = lilv_instance_get_descriptor(instance);
  const auto *iface = static_cast<const LV2_State_Interface *>(
    descriptor->extension_data ? descriptor->extension_data(LV2_STATE__interface) : nullptr);
  if (!iface || !iface->restore) return false;
  return iface->restore(lilv_instance_get_handle(instance), retrieve, &given, 0, features.data())
    == LV2_STATE_SUCCESS;
}

} // namespace Lv2Host
} // namespace Vantrel
