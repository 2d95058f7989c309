// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument as an LV2 plug-in: the same engine, store and block steps as the VST 3
// processor, fed from control ports and a MIDI sequence. `run` is real-time safe: no
// allocation, lock, I/O or exception, denormals flushed.
//
// The ports are the state. A port holds a value to single precision, so the plug-in also saves
// the state blob as a property of its own and restores it only where it agrees with the ports:
// after a restore every port is compared with the restored value on the next block, and a port
// that shows another value wins. The property adds the precision a port cannot hold and never
// overrides what the host shows.
//
// Every port whose value the plug-in took in, and every port after a restore, is told to the
// panel through the notify output, with the value the plug-in holds: a host may change ports or
// restore a state without telling an open panel (a preset picked in a host's menu).
#include "feature.hpp"
#include "portvalue.hpp"
#include "uris.hpp"

#include "common/dsp/denormal.hpp"
#include "common/dsp/floatbits.hpp"
#include "common/dsp/stablesort.hpp"
#include "source/blocksteps.hpp"
#include "source/midi.hpp"
#include "source/stateblob.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Steinberg {
namespace Synth {
namespace Lv2 {
namespace {

class Plugin {
public:
  static LV2_Handle instantiate(const LV2_Descriptor *, double rate, const char *,
                                const LV2_Feature *const *features) noexcept;

  void connect(uint32_t port, void *data) noexcept;
  void activate() noexcept;
  void deactivate() noexcept;
  void run(uint32_t frames) noexcept;

  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) noexcept;
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) noexcept;

private:
  Plugin(double rate, LV2_URID_Map &map);

  // A note message of the block, at the frame the engine gives it.
  struct NoteMessage {
    int64_t frame;
    Midi::Message::Kind kind;
    uint8_t pitch;
    float velocity;
  };
  // The note messages one block puts in time order; a block with more is ordered this many at
  // a time. Twice the engine's queue, and more than a sequence of 64 KiB can hold.
  static constexpr size_t noteMessageCapacity = 2 * SynthEngine::noteEventCapacity;

  void applyPorts() noexcept;
  void applyControllers() noexcept;
  void queueNotes(uint32_t frames) noexcept;
  void flushNotes() noexcept;
  void releaseHeldNotes(int64_t frame) noexcept;
  void reportPorts() noexcept;

  RingGrower ringGrower; // makes the rings a raised reach needs, off the audio thread
  SynthEngine dsp;
  GlobalParameter scratch; // restore decodes here, so a bad blob never reaches the live values
  double sampleRate;

  std::array<const float *, controlPortCount> controls{};
  std::array<uint32_t, controlPortCount> seenBits{};
  std::array<bool, controlPortCount> seen{};
  std::atomic<bool> recheckPorts{false}; // set by a restore, taken by the next block
  const LV2_Atom_Sequence *events = nullptr;
  float *left = nullptr;
  float *right = nullptr;

  // The ports the panel has not heard of since they changed, and where it hears of them.
  std::array<bool, controlPortCount> unreported{};
  LV2_Atom_Sequence *notify = nullptr;
  LV2_Atom_Forge forge{};

  // Notes sounding per pitch, for the MIDI messages that end them all.
  std::array<uint16_t, 128> heldCount{};
  std::vector<NoteMessage> notes; // reserved to the capacity at instantiation
  std::vector<NoteMessage> notesScratch;

  LV2_URID midiEvent;
  LV2_URID stateKey;
  LV2_URID stateType;
  LV2_URID portValuesType;
  LV2_URID portIndicesKey;
  LV2_URID portValuesKey;
};

// Calls `visit(event, body)` for every MIDI event of `sequence` whose header and body lie inside
// the size the sequence states; the first that reaches past it ends the walk, as nothing after
// it has a place. The sizes are the host's, never trusted: a stated body size may be anything.
template<typename Visit>
void forEachMidiEvent(const LV2_Atom_Sequence *sequence, LV2_URID midiEvent, Visit visit) noexcept
{
  if (!sequence || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body)) return;
  const auto *body = reinterpret_cast<const uint8_t *>(&sequence->body);
  const uint64_t end = sequence->atom.size;
  uint64_t at = sizeof(LV2_Atom_Sequence_Body);
  while (end - at >= sizeof(LV2_Atom_Event)) {
    const auto *event = reinterpret_cast<const LV2_Atom_Event *>(body + at);
    const uint64_t size = event->body.size;
    if (size > end - at - sizeof(LV2_Atom_Event)) return;
    if (event->body.type == midiEvent)
      visit(*event, Midi::decode(reinterpret_cast<const uint8_t *>(event + 1), size_t(size)));
    // Events start on 8 bytes; the padding of the last may lie past the end.
    at += (sizeof(LV2_Atom_Event) + size + 7) / 8 * 8;
    if (at > end) return;
  }
}

Plugin::Plugin(double rate, LV2_URID_Map &map)
  : sampleRate(rate)
  , midiEvent(map.map(map.handle, LV2_MIDI__MidiEvent))
  , stateKey(map.map(map.handle, stateKeyUri))
  , stateType(map.map(map.handle, stateTypeUri))
  , portValuesType(map.map(map.handle, portValuesUri))
  , portIndicesKey(map.map(map.handle, portIndicesKeyUri))
  , portValuesKey(map.map(map.handle, portValuesKeyUri))
{
  lv2_atom_forge_init(&forge, &map);
  dsp.setRingSizing(SynthEngine::RingSizing::patchReach);
  dsp.attachRingGrower(&ringGrower);
  dsp.setup(rate);
  notes.reserve(noteMessageCapacity);
  notesScratch.resize(noteMessageCapacity);
}

LV2_Handle Plugin::instantiate(const LV2_Descriptor *, double rate, const char *,
                               const LV2_Feature *const *features) noexcept
{
  auto *map = static_cast<LV2_URID_Map *>(const_cast<void *>(feature(features, LV2_URID__map)));
  if (!map || !map->map || !SynthEngine::isSupportedSampleRate(rate)) return nullptr;
  try {
    return new Plugin(rate, *map);
  } catch (...) {
    return nullptr; // no memory for the rings
  }
}

void Plugin::connect(uint32_t port, void *data) noexcept
{
  if (port < controlPortCount) {
    // A new buffer is read like any other: its value counts when it differs from the last.
    controls[port] = static_cast<const float *>(data);
  } else if (port == midiInPort) {
    events = static_cast<const LV2_Atom_Sequence *>(data);
  } else if (port == leftOutPort) {
    left = static_cast<float *>(data);
  } else if (port == rightOutPort) {
    right = static_cast<float *>(data);
  } else if (port == notifyPort) {
    notify = static_cast<LV2_Atom_Sequence *>(data);
  }
}

// As the VST 3 face's activation: a fresh engine set up from the values it holds now, no note
// held. The set-up at instantiation only makes sure the memory is there.
void Plugin::activate() noexcept
{
  heldCount.fill(0);
  try {
    dsp.setup(sampleRate);
  } catch (...) {
    dsp.isReady = false; // silence until the next activation finds the memory
  }
}

void Plugin::deactivate() noexcept
{
  if (dsp.isReady) dsp.reset();
}

// A port's value reaches the store when it changes. One that shows the stored value already
// (the same value at single precision) leaves the stored one as it is. After a restore every
// port is looked at: one that shows the restored value as hosts save ports (single precision,
// eight decimals) keeps it; any other port wins.
void Plugin::applyPorts() noexcept
{
  const bool restored = recheckPorts.exchange(false, std::memory_order_acquire);
  auto &values = dsp.param.value;
  for (uint32_t id = 0; id < controlPortCount; ++id) {
    const float *port = controls[id];
    if (!port) continue;
    const float v = *port;
    const uint32_t bits = SomeDSP::bitsOf(v);
    if (!restored && seen[id] && bits == seenBits[id]) continue;
    seen[id] = true;
    seenBits[id] = bits;
    unreported[id] = true;
    const bool shown =
      restored ? PortValue::showsSaved(id, *values[id], v) : PortValue::holds(id, *values[id], v);
    if (!shown) PortValue::store(id, double(v), *values[id]);
  }
}

// Volume, expression and the wheel move their parameters for the whole block, the last
// message of the block winning, as a host's parameter changes do on the VST 3 face.
void Plugin::applyControllers() noexcept
{
  forEachMidiEvent(events, midiEvent, [this](const LV2_Atom_Event &, const Midi::Message &m) {
    if (m.kind == Midi::Message::Kind::controller)
      Block::setParameter(dsp, midiControllerParameter(m.number), m.value);
  });
}

// A note-off per note-on still held. Counts can reach 128 x 65535 under a stream that never
// releases; once the engine releases everything anyway, the rest would only spend the block.
void Plugin::releaseHeldNotes(int64_t frame) noexcept
{
  for (int32_t pitch = 0; pitch < 128; ++pitch)
    for (; heldCount[size_t(pitch)] > 0; --heldCount[size_t(pitch)]) {
      if (dsp.releasesAllAtBlockEnd()) {
        heldCount.fill(0);
        return;
      }
      Block::noteOff(dsp, frame, -1, pitch);
    }
}

// Event times are frames: the plug-in asks for no other unit. The sequence's unit is not
// looked at, as a host may leave it unset.
//
// The held counts follow the engine's order, which is not always the sequence's: the engine
// holds a frame outside the block to its nearest end (in a block of 0 frames, every frame is
// 0) and takes the events by frame, those of one frame as they were queued. So a sequence out
// of time order still ends the notes it should; the messages are put in that order here.
void Plugin::queueNotes(uint32_t frames) noexcept
{
  const int64_t lastFrame = frames == 0 ? 0 : int64_t(frames) - 1;
  notes.clear();
  forEachMidiEvent(events, midiEvent, [&](const LV2_Atom_Event &event, const Midi::Message &m) {
    using Kind = Midi::Message::Kind;
    if (m.kind != Kind::noteOn && m.kind != Kind::noteOff && m.kind != Kind::allNotesOff) return;
    if (notes.size() == noteMessageCapacity) flushNotes();
    notes.push_back({std::clamp<int64_t>(event.time.frames, 0, lastFrame), m.kind,
                     uint8_t(m.number & 0x7f), float(m.value)});
  });
  flushNotes();
}

void Plugin::flushNotes() noexcept
{
  auto byFrame = [](const NoteMessage &a, const NoteMessage &b) { return a.frame < b.frame; };
  // Stable, in the reserved memory.
  SomeDSP::stableSortWithScratch(notes.data(), notesScratch.data(), notes.size(), byFrame);
  for (const NoteMessage &m : notes) {
    const auto pitch = size_t(m.pitch);
    switch (m.kind) {
      case Midi::Message::Kind::noteOn:
        // MIDI notes carry no id: the pitch is the id.
        Block::noteOn(dsp, m.frame, -1, m.pitch, 0.0f, m.velocity);
        if (heldCount[pitch] < UINT16_MAX) ++heldCount[pitch];
        break;
      case Midi::Message::Kind::noteOff:
        Block::noteOff(dsp, m.frame, -1, m.pitch);
        if (heldCount[pitch] > 0) --heldCount[pitch];
        break;
      default: releaseHeldNotes(m.frame); break;
    }
  }
  notes.clear();
}

// As many messages as the host's buffer holds; what does not fit goes in the next block.
void Plugin::reportPorts() noexcept
{
  if (!notify) return;
  // The host gives the room it has as the atom's size.
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t *>(notify), notify->atom.size);
  LV2_Atom_Forge_Frame sequence;
  if (!lv2_atom_forge_sequence_head(&forge, &sequence, 0)) return;
  // A message: the event's time, the object's header, and per vector a key and a header.
  constexpr uint32_t fixedBytes = 8 + 16 + 2 * (8 + 16);
  std::array<int32_t, portValuesPerMessage> ports;
  std::array<float, portValuesPerMessage> values;
  uint32_t next = 0;
  while (next < controlPortCount) {
    const uint32_t room = forge.size - forge.offset;
    // Both vectors grow by 4 bytes a port, and each may take 4 more to end on 8.
    if (room < fixedBytes + 16) break;
    const uint32_t fits = std::min((room - fixedBytes - 8) / 8, portValuesPerMessage);
    uint32_t count = 0;
    for (; next < controlPortCount && count < fits; ++next) {
      if (!unreported[next]) continue;
      ports[count] = int32_t(next);
      values[count] = float(PortValue::of(next, *dsp.param.value[next]));
      ++count;
    }
    if (count == 0) break;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, portValuesType);
    lv2_atom_forge_key(&forge, portIndicesKey);
    lv2_atom_forge_vector(&forge, sizeof(int32_t), forge.Int, count, ports.data());
    lv2_atom_forge_key(&forge, portValuesKey);
    lv2_atom_forge_vector(&forge, sizeof(float), forge.Float, count, values.data());
    lv2_atom_forge_pop(&forge, &object);
    for (uint32_t i = 0; i < count; ++i) unreported[size_t(ports[i])] = false;
  }
  lv2_atom_forge_pop(&forge, &sequence);
}

// A block of 0 frames, or one with an output left unconnected, is a block like any other: its
// ports, controllers and notes are taken and the engine runs its frames, so a note-off in it is
// never lost and what follows sounds as it would have with both outputs there. Only a missing
// output is not written.
void Plugin::run(uint32_t frames) noexcept
{
  SomeDSP::ScopedNoDenormals noDenormals;

  applyPorts();
  applyControllers();
  reportPorts();
  if (!dsp.isReady) {
    if (left) std::fill(left, left + frames, 0.0f);
    if (right) std::fill(right, right + frames, 0.0f);
    return;
  }
  Block::begin(dsp);
  queueNotes(frames);
  Block::render(dsp, frames, left, right);
}

LV2_State_Status Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) noexcept
{
  StateBlob::Bytes blob;
  StateBlob::write(dsp.param, blob);
  return store(handle, stateKey, blob.data(), blob.size(), stateType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Plugin::restore(LV2_State_Retrieve_Function retrieve,
                                 LV2_State_Handle handle) noexcept
{
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void *data = retrieve(handle, stateKey, &size, &type, &flags);
  if (!data) return LV2_STATE_SUCCESS; // a state of ports alone
  // Refused, nothing changes: another type, or a blob of any size but a whole state's.
  if (type != stateType) return LV2_STATE_ERR_BAD_TYPE;
  if (size != stateBlobBytes || !StateBlob::read(static_cast<const uint8_t *>(data), size, scratch))
    return LV2_STATE_ERR_UNKNOWN;

  StateBlob::copyValues(scratch, dsp.param);
  recheckPorts.store(true, std::memory_order_release);
  return LV2_STATE_SUCCESS;
}

// The C entry points.
Plugin &self(LV2_Handle h) { return *static_cast<Plugin *>(h); }

LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t, const LV2_Feature *const *)
{
  return self(h).save(store, handle);
}

LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle, uint32_t, const LV2_Feature *const *)
{
  return self(h).restore(retrieve, handle);
}

const LV2_State_Interface stateInterface = {saveState, restoreState};

const void *extensionData(const char *uri)
{
  if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
  return nullptr;
}

const LV2_Descriptor descriptor = {
  pluginUri,
  Plugin::instantiate,
  [](LV2_Handle h, uint32_t port, void *data) { self(h).connect(port, data); },
  [](LV2_Handle h) { self(h).activate(); },
  [](LV2_Handle h, uint32_t frames) { self(h).run(frames); },
  [](LV2_Handle h) { self(h).deactivate(); },
  [](LV2_Handle h) { delete &self(h); },
  extensionData,
};

} // namespace
} // namespace Lv2
} // namespace Synth
} // namespace Steinberg

LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index)
{
  return index == 0 ? &Steinberg::Synth::Lv2::descriptor : nullptr;
}
