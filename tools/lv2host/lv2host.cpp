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
#include <serd/serd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantrel {
namespace Lv2Host {

namespace {
// Room for a few thousand MIDI events per block to begin with; a busier block grows it.
constexpr size_t sequenceBytes = size_t(64) * 1024;
// An atom output's room when the port asks for no more.
constexpr size_t outputBytes = 4096;

// Frees its node when the scope ends, so early returns need no cleanup of their own. Copying is
// deleted because two guards on one node would free it twice; the conversion lets a guard go
// straight into lilv calls.
struct NodeGuard {
  LilvNode *node;
  explicit NodeGuard(LilvNode *n) : node(n) {}
  ~NodeGuard() { lilv_node_free(node); }
  NodeGuard(const NodeGuard &) = delete;
  NodeGuard &operator=(const NodeGuard &) = delete;
  operator const LilvNode *() const { return node; }
};

// What the check of a state's Turtle finds: its first error, and the state and plug-in named.
struct TurtleCheck {
  // Holds the prefixes that turn short names into full URIs. parseState makes and frees it, so it
  // is valid only while the reader runs.
  SerdEnv *env;
  std::string firstError;
  bool hasState = false;
  // Gathers each lv2:appliesTo object in the text, whatever its subject; parseState accepts the
  // text if one of them is the wanted plug-in.
  std::vector<std::string> appliesTo;
  bool hasRelative = false;
  std::string relative; // the first relative URI (<> is one too)
};

// Gives a node's full URI as an owned string, or an empty string for a null node, a literal, a
// blank node or a name whose prefix the environment does not know.
std::string expanded(SerdEnv *env, const SerdNode *node)
{
  if (!node || (node->type != SERD_URI && node->type != SERD_CURIE)) return {};
  // A URI comes back as written, not resolved against the environment's base, so onStatement still
  // sees a relative one as relative.
  if (node->type == SERD_URI) return std::string(reinterpret_cast<const char *>(node->buf));
  SerdNode full = serd_env_expand_node(env, node);
  std::string out = full.buf ? reinterpret_cast<const char *>(full.buf) : "";
  // The expanded node owns its buffer, so it is freed here, after the text has been copied out.
  serd_node_free(&full);
  return out;
}

// Serd's error sink: keeps the first error with its position and drops later ones, which are often
// mere consequences of the first. It answers success because parseState judges by firstError, not
// by this return.
SerdStatus onError(void *handle, const SerdError *e)
{
  auto *check = static_cast<TurtleCheck *>(handle);
  if (!check->firstError.empty()) return SERD_SUCCESS;
  char text[256] = "";
  va_list args;
  // The argument list belongs to serd and is reached through a pointer; formatting from a copy
  // leaves serd's own list unconsumed.
  va_copy(args, *e->args);
  std::vsnprintf(text, sizeof(text), e->fmt, args);
  va_end(args);
  // Trailing newlines and spaces go and inner newlines become spaces, so the error stays on one
  // line.
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  for (char &c : message)
    if (c == '\n') c = ' ';
  check->firstError = "line " + std::to_string(e->line) + ", column " + std::to_string(e->col)
    + ": " + (message.empty() ? "syntax error" : message);
  return SERD_SUCCESS;
}

// Called by serd for each triple. It only records what it sees; parseState weighs the findings
// once the whole text has been read.
SerdStatus onStatement(void *handle, SerdStatementFlags, const SerdNode *graph,
                       const SerdNode *subject, const SerdNode *predicate, const SerdNode *object,
                       const SerdNode *datatype, const SerdNode *)
{
  auto *check = static_cast<TurtleCheck *>(handle);
  // Text read from a string has no base to resolve a relative name against, and a prefixed name
  // whose prefix is no URI is no URI either (lilv's store refuses it, and leaks it as it does).
  for (const SerdNode *node : {graph, subject, predicate, object, datatype}) {
    if (check->hasRelative) break;
    // For <> the result is empty, which has no scheme and so counts as relative. That is why
    // hasRelative is a flag of its own: an empty `relative` can be a real finding. Null graph or
    // datatype nodes also expand to nothing, but the node test below keeps them out.
    const std::string uri = expanded(check->env, node);
    if (node && (node->type == SERD_URI || node->type == SERD_CURIE)
        && !serd_uri_string_has_scheme(reinterpret_cast<const uint8_t *>(uri.c_str()))) {
      check->hasRelative = true;
      check->relative = uri;
    }
  }
  // Comparing expanded forms makes pset:Preset and the same URI written in full count alike.
  const std::string p = expanded(check->env, predicate);
  if (p == LILV_NS_RDF "type" && expanded(check->env, object) == LV2_PRESETS__Preset)
    check->hasState = true;
  else if (p == LILV_NS_LV2 "appliesTo") check->appliesTo.push_back(expanded(check->env, object));
  return SERD_SUCCESS;
}

// Puts the text's own prefix into the environment, so that the statements after it expand with it;
// a prefix from parseState's list can be redefined this way.
SerdStatus onPrefix(void *handle, const SerdNode *name, const SerdNode *uri)
{
  return serd_env_set_prefix(static_cast<TurtleCheck *>(handle)->env, name, uri);
}

SerdStatus onBase(void *handle, const SerdNode *uri)
{
  return serd_env_set_base_uri(static_cast<TurtleCheck *>(handle)->env, uri);
}

// The deepest nesting of blank nodes and collections a state may have; ours nest two deep.
// serd and lilv read nesting by recursion, so a text nested thousands deep overflows the stack.
constexpr int maxNesting = 32;

// Where `turtle` first nests brackets or parentheses deeper than `maxNesting`, outside strings,
// IRIs and comments (the text's own syntax errors are serd's to report); npos if nowhere.
size_t tooDeep(const std::string &turtle)
{
  // Counts both kinds of bracket together and does not check that they pair up, since only the
  // depth of recursion matters here.
  int depth = 0;
  size_t i = 0;
  const size_t n = turtle.size();
  while (i < n) {
    const char c = turtle[i];
    // Brackets in a comment open nothing, so the scan jumps to the end of the line.
    if (c == '#') {
      while (i < n && turtle[i] != '\n' && turtle[i] != '\r') ++i;
    } else if (c == '<') {
      // An IRI ends at its '>' or, left open, at the first character none may hold.
      ++i;
      // A backslash takes the next character with it, so an escaped one cannot end the IRI. The
      // step of two may pass the end of the text, hence the test against n before each access.
      while (i < n && turtle[i] != '>' && !std::strchr(" \t\r\n<\"{}|^`", turtle[i]))
        i += turtle[i] == '\\' ? 2 : 1;
      // Only a closing '>' is consumed. Another stopping character is left for the outer loop,
      // which may find that it opens a string or an IRI.
      if (i < n && turtle[i] == '>') ++i;
    } else if (c == '"' || c == '\'') {
      // Three equal quotes open a long string. An empty short string "" has no third quote, so it
      // opens as a short one and closes at the next character.
      const bool triple = i + 2 < n && turtle[i + 1] == c && turtle[i + 2] == c;
      i += triple ? 3 : 1;
      while (i < n) {
        if (turtle[i] == '\\') {
          // An escaped quote must not close the string, so the backslash and its follower are
          // skipped together.
          i += 2;
        } else if (turtle[i] == c
                   && (!triple || (i + 2 < n && turtle[i + 1] == c && turtle[i + 2] == c))) {
          // A long string closes only at three quotes in a row; a lone quote inside it is passed
          // over as ordinary text.
          i += triple ? 3 : 1;
          break;
        } else if (!triple && (turtle[i] == '\n' || turtle[i] == '\r')) {
          break; // a short string ends at its line, closed or not, as a reader takes it
        } else {
          ++i;
        }
      }
    } else {
      if (c == '[' || c == '(') {
        // With a limit of 32, the 32nd open bracket passes and the 33rd returns its own position.
        if (++depth > maxNesting) return i;
      } else if ((c == ']' || c == ')') && depth > 0) {
        // Stray closing brackets are ignored at depth zero; a negative depth would let later text
        // nest deeper than the limit.
        --depth;
      }
      ++i;
    }
  }
  return std::string::npos;
}

// The plug-in's restore as lilv calls it, seen through a stand-in instance: the call goes on to
// the plug-in, and what it answered and whether it was given its own property are kept.
struct RestoreWatch {
  const LV2_State_Interface *state;
  LV2_Handle plugin;
  // The retrieve function and handle that lilv passed in, kept so watchedRetrieve can forward to
  // them.
  LV2_State_Retrieve_Function retrieve = nullptr;
  LV2_State_Handle retrieveHandle = nullptr;
  // Tells a real success from the initial value of `status` when the plug-in's restore was never
  // reached.
  bool called = false;
  bool propertyGiven = false;
  LV2_State_Status status = LV2_STATE_SUCCESS;
};

// The plug-in calls this in place of lilv's retrieve, with the watch as its handle. The request
// goes on with lilv's own handle, and a non-null answer marks the property as given, whichever key
// was asked for.
const void *watchedRetrieve(LV2_State_Handle handle, uint32_t key, size_t *size, uint32_t *type,
                            uint32_t *flags)
{
  auto *watch = static_cast<RestoreWatch *>(handle);
  const void *value = watch->retrieve(watch->retrieveHandle, key, size, type, flags);
  if (value) watch->propertyGiven = true;
  return value;
}

LV2_State_Status watchedRestore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                                LV2_State_Handle handle, uint32_t flags,
                                const LV2_Feature *const *features)
{
  auto *watch = static_cast<RestoreWatch *>(instance);
  watch->retrieve = retrieve;
  watch->retrieveHandle = handle;
  watch->called = true;
  watch->status = watch->state->restore(watch->plugin, watchedRetrieve, watch, flags, features);
  return watch->status;
}

const LV2_State_Interface watchedInterface = {nullptr, watchedRestore};

const void *watchedExtension(const char *uri)
{
  return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &watchedInterface : nullptr;
}

// LV2 lets a descriptor leave extension_data null, which here means the same as having no state
// interface.
const LV2_State_Interface *stateInterfaceOf(LilvInstance *instance)
{
  const auto *descriptor = lilv_instance_get_descriptor(instance);
  return static_cast<const LV2_State_Interface *>(
    descriptor->extension_data ? descriptor->extension_data(LV2_STATE__interface) : nullptr);
}

// The folder's absolute path with the trailing separator a bundle URI needs.
std::string bundleFolder(const std::string &folder)
{
  char resolved[PATH_MAX];
  // A folder that cannot be resolved is used as given, so World::load reports it when no plug-in
  // turns up there.
  std::string path = realpath(folder.c_str(), resolved) ? resolved : folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}
} // namespace

// Both feature structs carry `this` as their handle, so the map must stay at one address for as
// long as a plug-in or lilv may call it.
UridMap::UridMap()
  : mapData{this, [](void *h, const char *uri) { return static_cast<UridMap *>(h)->map(uri); }}
  , unmapData{this, [](void *h, uint32_t id) { return static_cast<UridMap *>(h)->unmap(id); }}
{
}

// The same URI always gets the same id. Ids start at 1, since LV2 reserves 0 for "no URID", and a
// null URI maps to that 0.
uint32_t UridMap::map(const char *uri)
{
  if (!uri) return 0;
  std::lock_guard<std::mutex> hold(lock);
  auto it = ids.find(uri);
  if (it != ids.end()) return it->second;
  uris.emplace_back(uri);
  // The size is taken after the append: the first URI gets 1 and is found again by unmap at index
  // 0.
  const uint32_t id = uint32_t(uris.size());
  ids.emplace(uri, id);
  return id;
}

// The pointer is used after the lock is released, so the stored strings must stay in place while
// `uris` grows. Zero and ids never handed out give null.
const char *UridMap::unmap(uint32_t urid)
{
  std::lock_guard<std::mutex> hold(lock);
  if (urid == 0 || urid > uris.size()) return nullptr;
  return uris[urid - 1].c_str();
}

// Checks the text from the cheapest test to lilv's own parse, so that a refusal comes with a
// precise reason. On success the caller owns the state and frees it with lilv_state_free; on null,
// `error` is set.
LilvState *parseState(LilvWorld *world, LV2_URID_Map *map, const std::string &turtle,
                      const std::string &pluginUri, std::string &error)
{
  // The readers below take a C string and would stop at a NUL, leaving what follows it unchecked.
  if (const size_t nul = turtle.find('\0'); nul != std::string::npos) {
    error = "not an LV2 state: a NUL byte at byte " + std::to_string(nul);
    return nullptr;
  }
  // This must come before both serd and lilv, since either would already recurse into the text.
  if (const size_t deep = tooDeep(turtle); deep != std::string::npos) {
    error = "not an LV2 state: nested more than " + std::to_string(maxNesting) + " deep at byte "
      + std::to_string(deep);
    return nullptr;
  }
  SerdNode base = SERD_NODE_NULL;
  TurtleCheck check{serd_env_new(&base), {}, false, {}, false, {}};
  // The prefixes lilv knows without a directive: it writes a state to a string without them.
  const std::pair<const char *, const char *> known[] = {
    {"atom", LV2_ATOM_PREFIX}, {"lv2", LV2_CORE_PREFIX}, {"pset", LV2_PRESETS_PREFIX},
    {"rdf", LILV_NS_RDF},      {"rdfs", LILV_NS_RDFS},   {"state", LV2_STATE_PREFIX},
    {"xsd", LILV_NS_XSD},
  };
  for (const auto &[name, uri] : known)
    serd_env_set_prefix_from_strings(check.env, reinterpret_cast<const uint8_t *>(name),
                                     reinterpret_cast<const uint8_t *>(uri));
  // The check is passed without a free function, as it lives on this stack and must outlast the
  // reader.
  SerdReader *reader =
    serd_reader_new(SERD_TURTLE, &check, nullptr, onBase, onPrefix, onStatement, nullptr);
  // Strict mode makes serd report irregular input that it would otherwise try to read past.
  serd_reader_set_strict(reader, true);
  serd_reader_set_error_sink(reader, onError, &check);
  const SerdStatus status =
    serd_reader_read_string(reader, reinterpret_cast<const uint8_t *>(turtle.c_str()));
  serd_reader_free(reader);
  // From here on check.env dangles; the findings used below are copies of their own.
  serd_env_free(check.env);
  if (status != SERD_SUCCESS && check.firstError.empty()) check.firstError = "syntax error";
  // A recorded error refuses the text even if the reader's final status was success.
  if (!check.firstError.empty()) {
    error = "not valid Turtle (cut short or damaged): " + check.firstError;
    return nullptr;
  }
  if (check.hasRelative) {
    // The URI comes from the text and may be very long, so at most 80 bytes of it are quoted.
    error = "a relative URI <" + check.relative.substr(0, 80) + "> (the state's text has no base)";
    return nullptr;
  }
  if (!check.hasState) {
    error = "no LV2 state in it (nothing is a pset:Preset)";
    return nullptr;
  }
  // A text may name several plug-ins; it is enough that the wanted one is among them.
  if (std::find(check.appliesTo.begin(), check.appliesTo.end(), pluginUri)
      == check.appliesTo.end()) {
    error = check.appliesTo.empty()
      ? "a state of no plug-in (no lv2:appliesTo)"
      : "a state of another plug-in (" + check.appliesTo.front() + ")";
    return nullptr;
  }
  LilvState *state = lilv_state_new_from_string(world, map, turtle.c_str());
  if (!state) {
    error = "not an LV2 state lilv can read";
    return nullptr;
  }
  const LilvNode *applies = lilv_state_get_plugin_uri(state);
  // The text may name more than one plug-in, so what lilv settled on is compared too. The state is
  // already ours at this point and must be freed before refusing it.
  if (!applies || pluginUri != lilv_node_as_uri(applies)) {
    lilv_state_free(state);
    error = "a state of another plug-in";
    return nullptr;
  }
  return state;
}

RestoreOutcome restoreWatched(const LilvState *state, LilvInstance *instance,
                              LilvSetPortValueFunc setValue, void *user,
                              const LV2_Feature *const *features)
{
  const LV2_State_Interface *own = instance ? stateInterfaceOf(instance) : nullptr;
  RestoreWatch watch{own, instance ? lilv_instance_get_handle(instance) : nullptr};
  LV2_Descriptor standInDescriptor{};
  if (instance) standInDescriptor = *lilv_instance_get_descriptor(instance);
  standInDescriptor.extension_data = watchedExtension;
  LilvInstance standIn{&standInDescriptor, &watch, nullptr};
  // A plug-in with no restore function gets a null instance: the ports are still set and `called`
  // stays false.
  lilv_state_restore(state, own && own->restore ? &standIn : nullptr, setValue, user, 0, features);
  return {watch.called, watch.propertyGiven, int(watch.status)};
}

// Returns null with `error` set on failure; the half-built World then frees its lilv world through
// the destructor.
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
  // Loading a bundle returns no status, so success is judged by whether a plug-in is now there.
  if (!w->firstPlugin()) {
    error = "no LV2 plug-in in " + bundle;
    return nullptr;
  }
  return w;
}

// Plug-in pointers obtained from this World belong to its lilv world and end with it.
World::~World()
{
  if (lilv) lilv_world_free(lilv);
}

// Null when no loaded plug-in has this URI; the pointer remains the world's.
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
    // The label may stand in the preset's own file, to which the manifest only points, so that
    // file is loaded before the search.
    lilv_world_load_resource(lilv, preset);
    LilvNodes *labels = lilv_world_find_nodes(lilv, preset, label, nullptr);
    Preset entry{lilv_node_as_uri(preset), ""};
    // A preset without a label stays in the list with an empty one.
    if (labels && lilv_nodes_size(labels) > 0)
      entry.label = lilv_node_as_string(lilv_nodes_get_first(labels));
    lilv_nodes_free(labels);
    out.push_back(entry);
  }
  // The preset nodes belong to this collection, so it is freed only after their URIs have been
  // copied.
  lilv_nodes_free(related);
  return out;
}

// Builds in a fixed order: options and features first, as instantiation reads them, then the port
// connections, then activation. A failure returns null with `error` set, and the destructor
// releases what exists. The world and plug-in are borrowed and must outlive the instance.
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
  // A sequence of only its body header, without events; atomOutput hands it out instead of null.
  self->emptySequence.atom = {uint32_t(sizeof(LV2_Atom_Sequence_Body)), self->sequenceType};

  // What a host offers: URIs, bounded blocks and their lengths, the rate.
  self->rateValue = float(sampleRate);
  self->blockLength[0] = 1;
  self->blockLength[1] = int32_t(maxBlock);
  const uint32_t intType = urids.map(LV2_ATOM__Int);
  const uint32_t floatType = urids.map(LV2_ATOM__Float);
  // The entries point at members of the heap-allocated instance, so they stay valid after this
  // function. The nominal length shares the maximum's storage, and the zeroed last entry ends the
  // list.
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
  // The list points into featureStore, which must not grow afterwards. LV2 ends the list with a
  // null pointer.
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
  // Sized once, before connecting: the plug-in keeps the address of each control value, and a
  // later reallocation would leave it dangling.
  self->ports.resize(count);
  std::vector<float> defaults(count, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  // Storage in 64-bit words gives atoms their 8-byte alignment; 65536 bytes make 8192 words.
  self->sequence.assign(sequenceBytes / sizeof(uint64_t), 0);
  // Each audio buffer holds maxBlock samples, so no run may be longer than that.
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
      // lilv reports a missing default as NaN, which becomes 0 here.
      p.defaultValue = std::isnan(defaults[i]) ? 0.0f : defaults[i];
      p.control = p.defaultValue;
      lilv_instance_connect_port(self->instance, i, &p.control);
    } else if (lilv_port_is_a(plugin, port, audioClass) && !input && audioOutputs < 2) {
      // The first two audio outputs take the two buffers in port order. A third one, or an audio
      // input, ends in the refusal below.
      p.kind = Kind::audioOut;
      lilv_instance_connect_port(self->instance, i, self->audioOut[audioOutputs++].data());
    } else if (lilv_port_is_a(plugin, port, atomClass) && input) {
      p.kind = Kind::atomIn;
      // All atom inputs read the same sequence; their indices are kept so midi can reconnect them
      // when its storage moves.
      self->atomInputs.push_back(i);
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
  // Also makes the first connection of the atom outputs, which the loop above left unconnected.
  self->setAtomOutputCapacity(std::max(self->outputCapacity, uint32_t(outputBytes)));
  self->run(0); // an empty sequence in place
  self->activate();
  return self;
}

// The instance is null when instantiation failed. Otherwise LV2 wants an active plug-in
// deactivated before it is freed.
Instance::~Instance()
{
  if (!instance) return;
  deactivate();
  lilv_instance_free(instance);
}

// Returns the port count when no port has this symbol; callers test for that before using the
// index.
uint32_t Instance::portIndex(const std::string &symbol) const
{
  for (uint32_t i = 0; i < ports.size(); ++i)
    if (ports[i].symbol == symbol) return i;
  return uint32_t(ports.size());
}

// The flag keeps calls paired: activating twice, or deactivating an idle plug-in, does nothing.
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

// Queues an event for the next run. Events are appended as they come and LV2 wants them in time
// order, so callers pass frames that do not decrease. False means a message over 16 bytes or no
// room left.
bool Instance::midi(uint32_t frame, const uint8_t *bytes, uint32_t size)
{
  auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(sequence.data());
  // The bytes must directly follow the event header, because the append copies header and body as
  // one block.
  struct {
    LV2_Atom_Event event;
    uint8_t data[16];
  } e{};
  if (size > sizeof(e.data)) return false;
  e.event.time.frames = frame;
  e.event.body.type = midiEvent;
  e.event.body.size = size;
  std::memcpy(e.data, bytes, size);
  // A 3-byte message in an empty sequence needs 8 (atom) + 8 (body header) + 16 (event header) + 8
  // (3 padded) = 40 bytes.
  const size_t wanted =
    sizeof(LV2_Atom) + seq->atom.size + sizeof(LV2_Atom_Event) + lv2_atom_pad_size(size);
  if (wanted > sequence.size() * sizeof(uint64_t)) {
    // Between blocks: the events so far move along, and the plug-in reads the new storage.
    if (wanted > maxSequenceBytes) return false;
    // Doubling keeps reallocations rare: 65536 bytes become 131072, unless the event needs more or
    // the maximum caps it.
    const size_t bytes = std::min(maxSequenceBytes, std::max(wanted, 2 * sequence.size() * 8));
    sequence.resize((bytes + 7) / 8, 0);
    // The resize may have moved the storage, so the old pointer is dead and each atom input has to
    // be connected anew.
    seq = reinterpret_cast<LV2_Atom_Sequence *>(sequence.data());
    for (const uint32_t port : atomInputs)
      lilv_instance_connect_port(instance, port, sequence.data());
  }
  // The atom's size does not count its own header, so the header is taken off the capacity too.
  const size_t capacity = sequence.size() * sizeof(uint64_t) - sizeof(LV2_Atom);
  return lv2_atom_sequence_append_event(seq, uint32_t(capacity), &e.event) != nullptr;
}

// Replaces each atom output's buffer and reconnects it, so sequences obtained earlier from
// atomOutput are no longer valid.
void Instance::setAtomOutputCapacity(uint32_t bytes)
{
  // At least a header's worth, or the subtraction in run would wrap below zero.
  outputCapacity = std::max(bytes, uint32_t(sizeof(LV2_Atom)));
  for (uint32_t i = 0; i < ports.size(); ++i) {
    if (ports[i].kind != Kind::atomOut) continue;
    ports[i].atoms.assign((outputCapacity + 7) / 8, 0);
    lilv_instance_connect_port(instance, i, ports[i].atoms.data());
  }
}

// Never returns null. The result stays valid until the next run or change of capacity.
const LV2_Atom_Sequence *Instance::atomOutput(uint32_t index) const
{
  if (index >= ports.size() || ports[index].kind != Kind::atomOut) return &emptySequence;
  const auto *seq = reinterpret_cast<const LV2_Atom_Sequence *>(ports[index].atoms.data());
  // A plug-in that wrote no sequence (or one beyond the room) left nothing to read.
  if (seq->atom.type != sequenceType || seq->atom.size + sizeof(LV2_Atom) > outputCapacity)
    return &emptySequence;
  return seq;
}

// Plays the queued events for one block and then clears the queue. With zero frames the plug-in is
// not called and only the buffers are reset, which create uses to set up the first sequence.
void Instance::run(uint32_t frames)
{
  // Each atom output offers its whole room, as a chunk the plug-in fills with a sequence.
  for (auto &p : ports) {
    if (p.kind != Kind::atomOut) continue;
    auto *out = reinterpret_cast<LV2_Atom *>(p.atoms.data());
    // The size excludes the header: a capacity of 4096 offers 4088 bytes.
    out->size = outputCapacity - uint32_t(sizeof(LV2_Atom));
    out->type = chunkType;
  }
  if (frames > 0) lilv_instance_run(instance, frames);
  // A fresh, empty sequence for the next block (the plug-in reads this one during run).
  auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(sequence.data());
  seq->atom.type = sequenceType;
  // Shrinking the size to the body header drops the old events; their bytes stay behind but are no
  // longer counted.
  seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
  seq->body.unit = sequenceUnit;
  seq->body.pad = 0;
}

namespace {
// lilv calls this for ports while saving. Null with zero size and type means no value, as for
// unknown symbols and ports that are not control inputs. `user` pairs the instance with the URID
// of a float.
const void *getPortValue(const char *symbol, void *user, uint32_t *size, uint32_t *type)
{
  auto *self = static_cast<std::pair<Instance *, uint32_t> *>(user);
  const uint32_t index = self->first->portIndex(symbol);
  *size = 0;
  *type = 0;
  if (index >= self->first->portCount() || !self->first->isControlInput(index)) return nullptr;
  // The returned pointer has to outlive the call; the next call on the same thread overwrites it.
  static thread_local float value;
  value = self->first->control(index);
  *size = sizeof(float);
  *type = self->second;
  return &value;
}

struct SetContext {
  Instance *instance;
  UridMap *urids;
  std::vector<bool> given; // per port: a value came for it
};

// Receives each port value of a state and converts it to the single precision of a port. Unknown
// symbols, other kinds of port and null values are ignored.
void setPortValue(const char *symbol, void *user, const void *value, uint32_t size, uint32_t type)
{
  auto *context = static_cast<SetContext *>(user);
  Instance &self = *context->instance;
  const uint32_t index = self.portIndex(symbol);
  if (index >= self.portCount() || !self.isControlInput(index) || !value) return;
  context->given[index] = true;
  UridMap &urids = *context->urids;
  float v = 0.0f;
  if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
    // Copied byte by byte, since the pointer carries no promise of alignment.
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
    // An atom Bool is a 32-bit integer, and any non-zero value counts as 1.
    int32_t b;
    std::memcpy(&b, value, sizeof(int32_t));
    v = b ? 1.0f : 0.0f;
  } else {
    return;
  }
  self.setControl(index, v);
}
} // namespace

// lilv collects the control values through getPortValue and the plug-in's own properties through
// its save. An empty string means failure.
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
  // The subject is an absolute URN because parseState refuses relative URIs, so the text can go
  // back through restoreState.
  char *text = lilv_state_to_string(
    world->world(),
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(urids.mapFeatureData())),
    const_cast<LV2_URID_Unmap *>(static_cast<const LV2_URID_Unmap *>(urids.unmapFeatureData())),
    state, "urn:vantrel-host:state", nullptr);
  lilv_state_free(state);
  if (!text) return {};
  std::string out = text;
  // lilv allocated the text, so lilv's own function frees it.
  lilv_free(text);
  return out;
}

// Applies a state and judges whether it was complete. A refusal is not rolled back: controls
// already set keep their new values.
bool Instance::restore(const LilvState *state, std::string &error)
{
  if (!state) {
    error = "no state";
    return false;
  }
  SetContext context{this, &world->urids(), std::vector<bool>(ports.size(), false)};
  const RestoreOutcome watch =
    restoreWatched(state, instance, setPortValue, &context, features.data());
  if (watch.called && watch.status != LV2_STATE_SUCCESS) {
    const char *why = watch.status == LV2_STATE_ERR_BAD_TYPE ? "a property of the wrong type"
      : watch.status == LV2_STATE_ERR_NO_PROPERTY            ? "a property missing"
                                                             : "a property it cannot take";
    error = std::string("the plug-in refused the state: ") + why;
    return false;
  }
  size_t controls = 0, given = 0;
  for (uint32_t i = 0; i < ports.size(); ++i) {
    if (!isControlInput(i)) continue;
    ++controls;
    if (context.given[i]) ++given;
  }
  // Either source is enough: the plug-in's own property, or a value for every control input. With
  // 10 of 12 ports and no property the state is refused; with the property the same ports pass.
  if (!watch.propertyGiven && given < controls) {
    error = "the state holds neither the plug-in's own state nor every port ("
      + std::to_string(given) + " of " + std::to_string(controls) + ")";
    return false;
  }
  return true;
}

bool Instance::restoreState(const std::string &turtle, std::string &error)
{
  auto *map =
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(world->urids().mapFeatureData()));
  LilvState *state =
    parseState(world->world(), map, turtle, lilv_node_as_uri(lilv_plugin_get_uri(plugin)), error);
  if (!state) return false;
  // The state belongs to this function and is freed whether or not the plug-in took it.
  const bool ok = restore(state, error);
  lilv_state_free(state);
  return ok;
}

bool Instance::restoreState(const std::string &turtle)
{
  std::string error;
  return restoreState(turtle, error);
}

// Reads the preset from the world's loaded data, so its file is loaded first. An unknown preset
// gives a null state, which restore answers with false.
bool Instance::loadPreset(const std::string &uri)
{
  LilvWorld *lilv = world->world();
  NodeGuard node(lilv_new_uri(lilv, uri.c_str()));
  lilv_world_load_resource(lilv, node);
  auto *map =
    const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(world->urids().mapFeatureData()));
  LilvState *state = lilv_state_new_from_world(lilv, map, node);
  std::string error;
  const bool ok = restore(state, error);
  if (state) lilv_state_free(state);
  return ok;
}

// Calls the plug-in's save directly, without lilv, and keeps the bytes stored under one key. An
// empty result can mean no state interface, no such key or an empty value.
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
      // The value is the plug-in's and is only sure to last for this call, so it is copied.
      f->bytes.assign(bytes, bytes + size);
    }
    // Other keys are accepted and dropped, so the plug-in carries on to the wanted one.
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

// The counterpart of savedProperty: offers the plug-in one property under a type of the caller's
// choice and returns whether it accepted it. Control ports are not touched here.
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
    // Any other key is answered as absent.
    if (k != g->key) return nullptr;
    *size = g->bytes->size();
    *t = g->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // Points into the caller's vector, which stays alive and unchanged until restore returns.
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
