// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an LV2 state file into the tools' reader, as vantrel-render -l STATE.ttl reads
// one: the text checked, read by lilv (not built for fuzzing: its own paths give no coverage)
// and restored, with the host's watch on the restore, into the plug-in, whose code is built
// into the fuzzer (the bundle's module cannot load into it). Besides the sanitizers: a refused
// file gives one line; whatever came, the plug-in still holds a whole state.
#include "fuzzsupport.hpp"
#include "lv2host/lv2host.hpp"
#include "source/lv2/uris.hpp"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor *lv2_descriptor(uint32_t index);

namespace {

namespace Uri = Steinberg::Synth::Lv2;
using namespace Vantrel::Lv2Host;

// One world and one plug-in for the whole run: loading them takes far longer than a restore.
struct Reader {
  UridMap urids;
  LilvWorld *world = lilv_world_new();
  std::vector<LV2_Feature> featureStore;
  std::vector<const LV2_Feature *> features;
  const LV2_Descriptor *descriptor = lv2_descriptor(0);
  LilvInstance instance{};

  Reader()
  {
    featureStore = {{LV2_URID__map, const_cast<void *>(urids.mapFeatureData())},
                    {LV2_URID__unmap, const_cast<void *>(urids.unmapFeatureData())}};
    for (auto &f : featureStore) features.push_back(&f);
    features.push_back(nullptr);
    if (!world || !descriptor) VantrelFuzz::finding("no world or no plug-in");
    instance.lv2_descriptor = descriptor;
    instance.lv2_handle = descriptor->instantiate(descriptor, 48000.0, "", features.data());
    if (!instance.lv2_handle) VantrelFuzz::finding("the plug-in does not start");
  }
  LV2_URID_Map *map() const
  {
    return const_cast<LV2_URID_Map *>(static_cast<const LV2_URID_Map *>(urids.mapFeatureData()));
  }
  size_t stateBytes()
  {
    const auto *state =
      static_cast<const LV2_State_Interface *>(descriptor->extension_data(LV2_STATE__interface));
    size_t saved = 0;
    state->save(
      instance.lv2_handle,
      [](LV2_State_Handle h, uint32_t, const void *, size_t size, uint32_t, uint32_t) {
        *static_cast<size_t *>(h) = size;
        return LV2_STATE_SUCCESS;
      },
      &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    return saved;
  }
};

// The ports go nowhere: the plug-in's ports are the host's, and there is none here.
void dropPort(const char *, void *, const void *, uint32_t, uint32_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using VantrelFuzz::finding;
  static Reader r;
  const std::string turtle(reinterpret_cast<const char *>(data), size);
  std::string error;
  LilvState *state = parseState(r.world, r.map(), turtle, Uri::pluginUri, error);
  if (!state) {
    if (error.empty() || error.find('\n') != std::string::npos) finding("not one error line");
    return 0;
  }
  if (turtle.find('\0') != std::string::npos) finding("a NUL byte accepted");
  const RestoreOutcome outcome =
    restoreWatched(state, &r.instance, dropPort, nullptr, r.features.data());
  lilv_state_free(state);
  if (!outcome.called) finding("the plug-in's restore was not called");
  if (r.stateBytes() != Steinberg::Synth::stateBlobBytes)
    finding("the plug-in's state is not whole");
  return 0;
}
