// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 face as the fuzz targets drive it: its code linked in and entered through its
// descriptor, as a host enters it, with a URID map of the target's own, every control port on
// storage here, and the state saved and checked through the state interface.
#pragma once

#include "fuzzsupport.hpp"

#include "source/lv2/uris.hpp"
#include "source/parameter.hpp"
#include "source/stateblob.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace VantrelFuzz {

namespace Lv2 = Steinberg::Synth::Lv2;
namespace StateBlob = Steinberg::Synth::StateBlob;

// URIs to numbers from 1 on, in the order first asked.
class UridMap {
public:
  UridMap() : feature{LV2_URID__map, &data} {}
  LV2_URID map(const char *uri)
  {
    for (size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return LV2_URID(i + 1);
    uris.emplace_back(uri);
    return LV2_URID(uris.size());
  }
  const LV2_Feature *mapFeature() const { return &feature; }

private:
  static LV2_URID mapOf(LV2_URID_Map_Handle handle, const char *uri)
  {
    return static_cast<UridMap *>(handle)->map(uri);
  }
  std::vector<std::string> uris;
  LV2_URID_Map data{this, mapOf};
  LV2_Feature feature;
};

struct Plugin {
  UridMap urids;
  const LV2_Descriptor *descriptor = nullptr;
  LV2_Handle handle = nullptr;
  const LV2_State_Interface *state = nullptr;
  std::array<float, Lv2::controlPortCount> controls{};
  LV2_URID midiEvent = 0;
  LV2_URID sequenceType = 0;
  LV2_URID stateKey = 0;
  LV2_URID stateType = 0;

  // Instantiated at `rate` and activated, every control port at 0.
  explicit Plugin(double rate)
  {
    midiEvent = urids.map(LV2_MIDI__MidiEvent);
    sequenceType = urids.map(LV2_ATOM__Sequence);
    stateKey = urids.map(Lv2::stateKeyUri);
    stateType = urids.map(Lv2::stateTypeUri);
    descriptor = lv2_descriptor(0);
    if (!descriptor || lv2_descriptor(1)) finding("not one descriptor");
    const LV2_Feature *features[] = {urids.mapFeature(), nullptr};
    handle = descriptor->instantiate(descriptor, rate, "", features);
    if (!handle) finding("instantiation refused");
    state =
      static_cast<const LV2_State_Interface *>(descriptor->extension_data(LV2_STATE__interface));
    if (!state) finding("no state interface");
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
      descriptor->connect_port(handle, id, &controls[id]);
    descriptor->activate(handle);
  }

  void connect(uint32_t port, void *data) { descriptor->connect_port(handle, port, data); }
  void run(uint32_t frames) { descriptor->run(handle, frames); }

  // The state blob the plug-in saves now; a save that fails or stores anything else is a
  // finding.
  StateBlob::Bytes save()
  {
    struct Saved {
      Plugin *self;
      StateBlob::Bytes blob{};
      int stores = 0;
    } saved{this};
    auto store = [](LV2_State_Handle h, uint32_t key, const void *value, size_t size, uint32_t type,
                    uint32_t) -> LV2_State_Status {
      auto &s = *static_cast<Saved *>(h);
      if (key != s.self->stateKey || type != s.self->stateType) finding("saved another property");
      if (size != s.blob.size()) finding("saved blob size", long(size));
      std::memcpy(s.blob.data(), value, size);
      ++s.stores;
      return LV2_STATE_SUCCESS;
    };
    const LV2_Feature *none[] = {nullptr};
    if (state->save(handle, store, &saved, 0, none) != LV2_STATE_SUCCESS) finding("save failed");
    if (saved.stores != 1) finding("stores per save", saved.stores);
    return saved.blob;
  }
};

// Every value a saved blob holds within its bounds: normalized 0..1, raw finite.
inline void expectInRange(const StateBlob::Bytes &blob)
{
  Steinberg::Synth::GlobalParameter store;
  if (!StateBlob::read(blob.data(), blob.size(), store)) finding("saved blob unreadable");
  for (size_t id = 0; id < store.value.size(); ++id) {
    const double n = store.value[id]->getNormalized();
    if (!(n >= 0.0 && n <= 1.0)) finding("normalized value out of range", long(id));
    if (!std::isfinite(store.value[id]->getDouble())) finding("raw value not finite", long(id));
  }
}

// Every sample of a connected output finite.
inline void expectFinite(const float *out, uint32_t frames)
{
  if (!out) return;
  for (uint32_t i = 0; i < frames; ++i)
    if (!std::isfinite(out[i])) finding("output not finite", long(i));
}

} // namespace VantrelFuzz
