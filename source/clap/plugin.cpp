// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin.hpp"
#include "factorypresets.hpp"
#include "wire.hpp"

#include "common/dsp/denormal.hpp"
#include "source/blocksteps.hpp"
#include "source/midi.hpp"
#include "source/parametertext.hpp"
#include "source/stateblob.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace Steinberg {
namespace Synth {
namespace Clap {

namespace {

// Copies `text` into a host's buffer of `capacity` bytes, cut short to fit, always ended.
void copyText(const std::string &text, char *out, size_t capacity)
{
  if (!out || capacity == 0) return;
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The event, when it is of the core space and at least as large as `Event`.
template<typename Event> const Event *eventAs(const clap_event_header_t *header, uint16_t type)
{
  if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != type
      || header->size < sizeof(Event))
    return nullptr;
  return reinterpret_cast<const Event *>(header);
}

// The value on the wire of what the store holds: a step index exactly, else the normalized.
double wireValue(const GlobalParameter &store, uint32_t id)
{
  const auto &value = *store.value[id];
  return parameterStepCount(id) > 0 ? double(value.getInt()) : value.getNormalized();
}

bool isBypass(uint32_t id) { return (parameterRow(id).flags & ParameterFlag::isBypass) != 0; }

} // namespace

// The C interface's entry points, each a call on the plug-in object.
struct PluginCalls {
  static bool init(const clap_plugin_t *p) { return Plugin::of(p).init(); }
  static void destroy(const clap_plugin_t *p) { delete &Plugin::of(p); }
  static bool activate(const clap_plugin_t *p, double rate, uint32_t minFrames, uint32_t maxFrames)
  {
    return Plugin::of(p).activate(rate, minFrames, maxFrames);
  }
  static void deactivate(const clap_plugin_t *p) { Plugin::of(p).deactivate(); }
  static bool startProcessing(const clap_plugin_t *p)
  {
    Plugin::of(p).processing.store(true, std::memory_order_release);
    return true;
  }
  static void stopProcessing(const clap_plugin_t *p)
  {
    Plugin::of(p).processing.store(false, std::memory_order_release);
  }
  static void reset(const clap_plugin_t *p) { Plugin::of(p).reset(); }
  static clap_process_status process(const clap_plugin_t *p, const clap_process_t *process)
  {
    return Plugin::of(p).process(process);
  }
  static const void *extension(const clap_plugin_t *p, const char *id)
  {
    return Plugin::of(p).extension(id);
  }
  static void onMainThread(const clap_plugin_t *p) { panelOnMainThread(Plugin::of(p)); }

  // Note ports: one input, CLAP notes preferred, raw MIDI taken too.
  static uint32_t notePortCount(const clap_plugin_t *, bool isInput) { return isInput ? 1 : 0; }
  static bool notePortInfo(const clap_plugin_t *, uint32_t index, bool isInput,
                           clap_note_port_info_t *info)
  {
    if (!isInput || index != 0 || !info) return false;
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyText("Notes", info->name, sizeof(info->name));
    return true;
  }

  // Audio ports: one stereo output, the same mono signal on both channels.
  static uint32_t audioPortCount(const clap_plugin_t *, bool isInput) { return isInput ? 0 : 1; }
  static bool audioPortInfo(const clap_plugin_t *, uint32_t index, bool isInput,
                            clap_audio_port_info_t *info)
  {
    if (isInput || index != 0 || !info) return false;
    info->id = 0;
    copyText("Output", info->name, sizeof(info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
  }

  static uint32_t paramCount(const clap_plugin_t *) { return uint32_t(parameterCount); }
  static bool paramInfo(const clap_plugin_t *p, uint32_t index, clap_param_info_t *info)
  {
    return Plugin::of(p).paramInfo(index, info);
  }
  static bool paramValue(const clap_plugin_t *p, clap_id id, double *value)
  {
    return Plugin::of(p).paramValue(id, value);
  }
  static bool paramText(const clap_plugin_t *p, clap_id id, double value, char *text,
                        uint32_t capacity)
  {
    return Plugin::of(p).paramText(id, value, text, capacity);
  }
  static bool paramFromText(const clap_plugin_t *p, clap_id id, const char *text, double *value)
  {
    return Plugin::of(p).paramFromText(id, text, value);
  }
  static void flush(const clap_plugin_t *p, const clap_input_events_t *in,
                    const clap_output_events_t *out)
  {
    Plugin::of(p).flush(in, out);
  }

  static bool saveState(const clap_plugin_t *p, const clap_ostream_t *stream)
  {
    return Plugin::of(p).saveState(stream);
  }
  static bool loadState(const clap_plugin_t *p, const clap_istream_t *stream)
  {
    return Plugin::of(p).loadState(stream);
  }

  static uint32_t latency(const clap_plugin_t *) { return 0; }

  // One voice: a host's per-voice modulation and voice display treat it as monophonic.
  static bool voiceInfo(const clap_plugin_t *, clap_voice_info_t *info)
  {
    if (!info) return false;
    *info = {1, 1, 0};
    return true;
  }

  static bool loadPreset(const clap_plugin_t *p, uint32_t kind, const char *location,
                         const char *key)
  {
    return Plugin::of(p).loadPreset(kind, location, key);
  }

  // Real time and offline render alike: nothing in the engine depends on the mode.
  static bool hardRealtime(const clap_plugin_t *) { return false; }
  static bool setRenderMode(const clap_plugin_t *, clap_plugin_render_mode) { return true; }
};

namespace {
const clap_plugin_note_ports_t notePorts = {PluginCalls::notePortCount, PluginCalls::notePortInfo};
const clap_plugin_audio_ports_t audioPorts = {PluginCalls::audioPortCount,
                                              PluginCalls::audioPortInfo};
const clap_plugin_params_t params = {PluginCalls::paramCount,    PluginCalls::paramInfo,
                                     PluginCalls::paramValue,    PluginCalls::paramText,
                                     PluginCalls::paramFromText, PluginCalls::flush};
const clap_plugin_state_t state = {PluginCalls::saveState, PluginCalls::loadState};
const clap_plugin_latency_t latency = {PluginCalls::latency};
const clap_plugin_voice_info_t voiceInfo = {PluginCalls::voiceInfo};
const clap_plugin_preset_load_t presetLoad = {PluginCalls::loadPreset};
const clap_plugin_render_t render = {PluginCalls::hardRealtime, PluginCalls::setRenderMode};
} // namespace

Plugin::Plugin(const clap_host_t *host) : host(host)
{
  plugin.desc = &descriptor;
  plugin.plugin_data = this;
  plugin.init = PluginCalls::init;
  plugin.destroy = PluginCalls::destroy;
  plugin.activate = PluginCalls::activate;
  plugin.deactivate = PluginCalls::deactivate;
  plugin.start_processing = PluginCalls::startProcessing;
  plugin.stop_processing = PluginCalls::stopProcessing;
  plugin.reset = PluginCalls::reset;
  plugin.process = PluginCalls::process;
  plugin.get_extension = PluginCalls::extension;
  plugin.on_main_thread = PluginCalls::onMainThread;
  dsp.setRingSizing(SynthEngine::RingSizing::patchReach);
  dsp.attachRingGrower(&ringGrower);
  scratch = std::make_unique<GlobalParameter>();
}

Plugin::~Plugin() = default;

bool Plugin::init() noexcept
{
  if (host && host->get_extension) {
    hostParams =
      static_cast<const clap_host_params_t *>(host->get_extension(host, CLAP_EXT_PARAMS));
    threadCheck = static_cast<const clap_host_thread_check_t *>(
      host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    if (threadCheck && !threadCheck->is_main_thread) threadCheck = nullptr;
  }
  return true;
}

// Without the host's thread check, every caller is taken at its word.
bool Plugin::isMainThread() const noexcept
{
  return !threadCheck || threadCheck->is_main_thread(host);
}

// A fresh engine at the host's rate, made from the values the store holds now, no note held.
// The rings are sized here, on the main thread; a rate the engine cannot honour, or memory
// that is not there, refuses the activation.
bool Plugin::activate(double sampleRate, uint32_t, uint32_t) noexcept
{
  if (!isMainThread() || active || !SynthEngine::isSupportedSampleRate(sampleRate)) return false;
  held.clear();
  try {
    dsp.setup(sampleRate);
  } catch (...) {
    dsp.isReady = false;
    return false;
  }
  active = true;
  return true;
}

void Plugin::deactivate() noexcept
{
  if (!isMainThread() || !active) return;
  active = false;
  if (dsp.isReady) dsp.reset();
  held.clear();
}

// Audio thread: every note ends, the voice and its delays clear.
void Plugin::reset() noexcept
{
  if (dsp.isReady) dsp.reset();
  held.clear();
}

const void *Plugin::extension(const char *id) const noexcept
{
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &notePorts;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audioPorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
  if (std::strcmp(id, CLAP_EXT_RENDER) == 0) return &render;
  if (std::strcmp(id, CLAP_EXT_VOICE_INFO) == 0) return &voiceInfo;
  if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0
      || std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
    return &presetLoad;
  return editorExtension(id);
}

bool Plugin::paramInfo(uint32_t index, clap_param_info_t *info) const noexcept
{
  if (index >= parameterCount || !info) return false;
  const uint32_t id = index;
  const ParameterRow &row = parameterRow(id);
  try {
    *info = {};
    info->id = id;
    if (row.flags & ParameterFlag::canAutomate) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (isBypass(id)) info->flags |= CLAP_PARAM_IS_BYPASS;
    if (parameterStepCount(id) > 0) info->flags |= CLAP_PARAM_IS_STEPPED;
    if (row.flags & ParameterFlag::isList) info->flags |= CLAP_PARAM_IS_ENUM;
    copyText(parameterTitle(id), info->name, sizeof(info->name));
    copyText(row.panel.section ? row.panel.section : "", info->module, sizeof(info->module));
  } catch (...) {
    return false; // no memory for the names
  }
  info->min_value = 0.0;
  info->max_value = wireMax(id);
  info->default_value = wireOfNormalized(id, defaultNormalized(id));
  return true;
}

bool Plugin::paramValue(clap_id id, double *value) const noexcept
{
  if (id >= parameterCount || !value) return false;
  *value = wireValue(dsp.param, id);
  return true;
}

bool Plugin::paramText(clap_id id, double value, char *text, uint32_t capacity) const noexcept
{
  if (id >= parameterCount || !text || capacity == 0) return false;
  try {
    copyText(parameterText(id, normalizedOfWire(id, value)), text, capacity);
  } catch (...) {
    return false;
  }
  return true;
}

bool Plugin::paramFromText(clap_id id, const char *text, double *value) const noexcept
{
  if (id >= parameterCount || !text || !value) return false;
  double normalized = 0.0;
  try {
    if (!normalizedFromText(id, text, normalized)) return false;
  } catch (...) {
    return false;
  }
  *value = wireOfNormalized(id, normalized);
  return true;
}

// Either thread, never beside `process`: the host's values in, the editor's out.
void Plugin::flush(const clap_input_events_t *in, const clap_output_events_t *out) noexcept
{
  SomeDSP::ScopedNoDenormals noDenormals;
  applyParameters(in);
  reportEdits(out);
}

// The first change since the panel last looked asks the host for a call on the main thread.
void Plugin::markShown(uint32_t id) noexcept
{
  shown[id].store(true, std::memory_order_relaxed);
  if (!anyShown.exchange(true, std::memory_order_acq_rel)
      && panelOpen.load(std::memory_order_acquire) && host->request_callback)
    host->request_callback(host);
}

// Block granularity, as on the VST 3 face: every value event of the block reaches the store
// before the block renders, the last one of a parameter winning. Volume, expression and the
// wheel from raw MIDI move their parameters the same way.
void Plugin::applyParameters(const clap_input_events_t *in) noexcept
{
  if (!in || !in->size || !in->get) return;
  const uint32_t count = in->size(in);
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t *header = in->get(in, i);
    if (const auto *e = eventAs<clap_event_param_value_t>(header, CLAP_EVENT_PARAM_VALUE)) {
      if (e->param_id >= parameterCount) continue;
      Block::setParameter(dsp, e->param_id, normalizedOfWire(e->param_id, e->value));
      markShown(e->param_id);
    } else if (const auto *m = eventAs<clap_event_midi_t>(header, CLAP_EVENT_MIDI)) {
      const Midi::Message message = Midi::decode(m->data, sizeof(m->data));
      if (message.kind != Midi::Message::Kind::controller) continue;
      const uint32_t id = midiControllerParameter(message.number);
      if (id >= parameterCount) continue;
      Block::setParameter(dsp, id, message.value);
      markShown(id);
      // The host hears of it as of an edit without a gesture.
      edits[id].fetch_or(editMoved, std::memory_order_relaxed);
      anyEdit.store(true, std::memory_order_release);
    }
  }
}

void Plugin::noteOn(int64_t frame, int32_t noteId, int16_t key, int16_t channel,
                    double velocity) noexcept
{
  if (key < 0 || key > 127) return;
  const float v = std::isnan(velocity) ? 0.0f : float(std::clamp(velocity, 0.0, 1.0));
  Block::noteOn(dsp, frame, noteId, key, 0.0f, v);
  held.push(Block::noteIdOf(noteId, key), key, channel);
}

// A note-off with an id ends that note. One without an id ends the oldest held note on its key
// (and channel, where given), as a MIDI note-off ends one note-on: a host's stream without ids
// plays as it does on the VST 3 face. Without a key either, it ends every note (of the channel).
void Plugin::noteOff(int64_t frame, int32_t noteId, int16_t key, int16_t channel) noexcept
{
  if (noteId >= 0) {
    Block::noteOff(dsp, frame, noteId, key);
    held.forget(noteId);
    return;
  }
  if (key < 0) return releaseAll(frame, channel);
  if (key > 127) return;
  HeldNotes::Note note{};
  if (held.takeOldest(key, channel, note)) Block::noteOff(dsp, frame, note.engineId, note.key);
  else Block::noteOff(dsp, frame, -1, key); // a note this list forgot
}

// Every held note of the channel (-1: all), key by key from the lowest and the oldest first
// on a key, the order in which the other faces end them, so that the voice hands itself back
// alike. Once the engine releases everything anyway, the rest would only spend the block.
void Plugin::releaseAll(int64_t frame, int16_t channel) noexcept
{
  HeldNotes::Note note{};
  for (int16_t key = 0; key < 128; ++key)
    while (held.takeOldest(key, channel, note)) {
      if (dsp.releasesAllAtBlockEnd()) {
        held.clear();
        return;
      }
      Block::noteOff(dsp, frame, note.engineId, note.key);
    }
}

// The engine holds a frame outside the block to its nearest end and takes the events of one
// frame as they were queued, so the host's order within a frame is kept.
void Plugin::queueNotes(const clap_input_events_t *in, uint32_t frames) noexcept
{
  if (!in || !in->size || !in->get) return;
  const uint32_t count = in->size(in);
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t *header = in->get(in, i);
    if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    const int64_t frame = frames == 0 ? 0 : std::min<int64_t>(header->time, int64_t(frames) - 1);
    switch (header->type) {
      case CLAP_EVENT_NOTE_ON:
        if (const auto *e = eventAs<clap_event_note_t>(header, CLAP_EVENT_NOTE_ON))
          noteOn(frame, e->note_id, e->key, e->channel, e->velocity);
        break;
      case CLAP_EVENT_NOTE_OFF:
      case CLAP_EVENT_NOTE_CHOKE:
        // The engine has no faster end than a release: a choke releases.
        if (const auto *e = eventAs<clap_event_note_t>(header, header->type))
          noteOff(frame, e->note_id, e->key, e->channel);
        break;
      case CLAP_EVENT_MIDI:
        if (const auto *e = eventAs<clap_event_midi_t>(header, CLAP_EVENT_MIDI)) {
          const Midi::Message m = Midi::decode(e->data, sizeof(e->data));
          const auto channel = int16_t(m.channel);
          using Kind = Midi::Message::Kind;
          if (m.kind == Kind::noteOn) noteOn(frame, -1, int16_t(m.number), channel, m.value);
          else if (m.kind == Kind::noteOff) noteOff(frame, -1, int16_t(m.number), channel);
          else if (m.kind == Kind::allNotesOff)
            releaseAll(frame, -1); // every channel alike, as the LV2 face
        }
        break;
      default: break;
    }
  }
}

// What the editor did, as the host's output events: a gesture's begin before its values, its
// end after them. An end only follows a begin the host heard.
void Plugin::reportEdits(const clap_output_events_t *out) noexcept
{
  if (!anyEdit.exchange(false, std::memory_order_acquire)) return;
  const bool canPush = out && out->try_push;
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const uint8_t bits = edits[id].exchange(0, std::memory_order_acq_rel);
    if (bits == 0) continue;
    if (!canPush) continue; // a host without an output list hears nothing of it
    clap_event_param_gesture_t gesture{};
    gesture.header = {sizeof(gesture), 0, CLAP_CORE_EVENT_SPACE_ID, 0, 0};
    gesture.param_id = id;
    if ((bits & editBegan) && !gestureOpen[id]) {
      gesture.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN;
      gestureOpen[id] = out->try_push(out, &gesture.header);
    }
    if (bits & editMoved) {
      clap_event_param_value_t value{};
      value.header = {sizeof(value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      value.param_id = id;
      value.note_id = -1;
      value.port_index = -1;
      value.channel = -1;
      value.key = -1;
      value.value = wireValue(dsp.param, id);
      out->try_push(out, &value.header);
    }
    if ((bits & editEnded) && gestureOpen[id]) {
      gesture.header.type = CLAP_EVENT_PARAM_GESTURE_END;
      out->try_push(out, &gesture.header);
      gestureOpen[id] = false;
    }
  }
}

clap_process_status Plugin::process(const clap_process_t *process) noexcept
{
  if (!process) return CLAP_PROCESS_ERROR;
  SomeDSP::ScopedNoDenormals noDenormals;

  applyParameters(process->in_events);
  reportEdits(process->out_events);

  // The block's notes are taken whatever the buffers, so a note-off in a block of 0 frames or
  // one without a usable output is never lost; the engine then runs the block's frames without
  // writing, so it keeps the host's time.
  const uint32_t frames = process->frames_count;
  float *left = nullptr;
  float *right = nullptr;
  clap_audio_buffer_t *bus = nullptr;
  if (process->audio_outputs_count > 0 && process->audio_outputs
      && process->audio_outputs[0].data32) {
    bus = &process->audio_outputs[0];
    if (bus->channel_count > 0) left = bus->data32[0];
    if (bus->channel_count > 1) right = bus->data32[1];
  }

  if (!dsp.isReady) {
    if (left) std::fill(left, left + frames, 0.0f);
    if (right) std::fill(right, right + frames, 0.0f);
    if (bus) bus->constant_mask = 3;
    return CLAP_PROCESS_CONTINUE;
  }

  Block::begin(dsp);
  queueNotes(process->in_events, frames);
  const bool bypassed = Block::render(dsp, frames, left, right);
  if (bus) bus->constant_mask = bypassed ? 3 : 0;
  return CLAP_PROCESS_CONTINUE;
}

void Plugin::requestFlush() const noexcept
{
  if (!processing.load(std::memory_order_acquire) && hostParams && hostParams->request_flush)
    hostParams->request_flush(host);
}

void Plugin::editBegin(uint32_t id) noexcept
{
  if (id >= parameterCount) return;
  // A gesture that begins again before the host heard the last one end goes on as that one.
  uint8_t bits = edits[id].load(std::memory_order_relaxed);
  while (!edits[id].compare_exchange_weak(
    bits, (bits & editEnded) ? uint8_t(bits & ~editEnded) : uint8_t(bits | editBegan),
    std::memory_order_acq_rel))
    ;
  anyEdit.store(true, std::memory_order_release);
  requestFlush();
}

void Plugin::editValue(uint32_t id, double normalized) noexcept
{
  if (id >= parameterCount) return;
  Block::setParameter(dsp, id, normalized);
  edits[id].fetch_or(editMoved, std::memory_order_acq_rel);
  anyEdit.store(true, std::memory_order_release);
  requestFlush();
}

void Plugin::editEnd(uint32_t id) noexcept
{
  if (id >= parameterCount) return;
  edits[id].fetch_or(editEnded, std::memory_order_acq_rel);
  anyEdit.store(true, std::memory_order_release);
  requestFlush();
}

bool Plugin::saveState(const clap_ostream_t *stream) noexcept
{
  if (!isMainThread() || !stream || !stream->write) return false;
  StateBlob::Bytes blob;
  StateBlob::write(dsp.param, blob);
  size_t done = 0;
  while (done < blob.size()) {
    const int64_t n = stream->write(stream, blob.data() + done, blob.size() - done);
    if (n <= 0 || uint64_t(n) > blob.size() - done) return false;
    done += size_t(n);
  }
  return true;
}

// Exactly one whole blob: a stream that ends early, runs on past it or fails is refused, and
// so is a blob the store cannot read; the live values stay as they were.
bool Plugin::loadState(const clap_istream_t *stream) noexcept
{
  if (!isMainThread() || !stream || !stream->read) return false;
  std::array<uint8_t, stateBlobBytes + 1> bytes;
  size_t got = 0;
  while (got < bytes.size()) {
    const int64_t n = stream->read(stream, bytes.data() + got, bytes.size() - got);
    if (n < 0 || uint64_t(n) > bytes.size() - got) return false;
    if (n == 0) break;
    got += size_t(n);
  }
  return loadBlob(bytes.data(), got);
}

// A factory preset, by the key its discovery gave: all or nothing, as a state. The host hears
// that it loaded, or why not, and rereads the values.
bool Plugin::loadPreset(uint32_t kind, const char *location, const char *key) noexcept
{
  if (!isMainThread()) return false;
  const auto *hostPresets = host->get_extension
    ? static_cast<const clap_host_preset_load_t *>(host->get_extension(host, CLAP_EXT_PRESET_LOAD))
    : nullptr;
  if (!hostPresets && host->get_extension)
    hostPresets = static_cast<const clap_host_preset_load_t *>(
      host->get_extension(host, CLAP_EXT_PRESET_LOAD_COMPAT));
  try {
    std::string error;
    std::vector<uint8_t> blob;
    bool loaded = false;
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location)
      error = "the factory presets are inside the plug-in; no other location holds any";
    else if (factoryPresetBlob(key, blob, error)) loaded = loadBlob(blob.data(), blob.size());
    if (!loaded) {
      if (error.empty()) error = std::string("the preset ") + key + " does not load";
      if (hostPresets && hostPresets->on_error)
        hostPresets->on_error(host, kind, location, key, 0, error.c_str());
      return false;
    }
  } catch (...) {
    return false; // no memory to read the preset
  }
  if (hostPresets && hostPresets->loaded) hostPresets->loaded(host, kind, location, key);
  if (hostParams && hostParams->rescan) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

bool Plugin::loadBlob(const uint8_t *data, size_t size) noexcept
{
  if (!data || size != stateBlobBytes || !scratch || !StateBlob::read(data, size, *scratch))
    return false;
  StateBlob::copyValues(*scratch, dsp.param);
  for (uint32_t id = 0; id < parameterCount; ++id) markShown(id);
  return true;
}

} // namespace Clap
} // namespace Synth
} // namespace Steinberg
