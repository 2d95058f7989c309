// SPDX-License-Identifier: GPL-3.0-or-later
// Built against the earlier commit's headers only (see CMakeLists.txt).
#include "baselineapi.h"

#include "source/dsp/synthengine.hpp"

#include <new>

using Steinberg::Synth::SynthEngine;

namespace {
// Puts a C-callable face on a heap-allocated SynthEngine: create hands it out as an untyped
// pointer, the per-engine calls cast that pointer back, and destroy deletes it.
SynthEngine &engineOf(void *e) { return *static_cast<SynthEngine *>(e); }

// Entries are matched to the struct's fields by position, so both orders must change together. The
// lambdas capture nothing, which lets them convert to plain function pointers.
const VantrelBaselineApi api = {
  [](double fs) -> void * {
    auto *e = new SynthEngine();
    e->setup(fs);
    return e;
  },
  [](void *e) { delete static_cast<SynthEngine *>(e); },
  [](void *e, double fs) { engineOf(e).setup(fs); },
  [](void *e) { engineOf(e).reset(); },
  [](void *e, uint32_t id, double raw) { engineOf(e).param.value[id]->setFromFloat(raw); },
  [](void *e, bool on, int64_t frame, int32_t id, int32_t pitch, float tuning, float velocity) {
    engineOf(e).pushNoteEvent(on, frame, id, pitch, tuning, velocity);
  },
  [](void *e, uint64_t frames, float *out0, float *out1) {
    engineOf(e).setParameters();
    engineOf(e).process(frames, out0, out1);
  },
  [](const void *e) { return static_cast<const SynthEngine *>(e)->memoryBytes(); },
  [](int level) { Steinberg::Synth::setLineKernelLimit(SomeDSP::SimdLevel(level)); },
  [](const void *e) {
    return int(static_cast<const SynthEngine *>(e)->getVoice().fdn.kernelLevel());
  },
};
} // namespace

// Default visibility keeps this symbol exported even when the rest is built hidden.
extern "C" __attribute__((visibility("default"))) const VantrelBaselineApi *vantrelBaselineApi()
{
  // The table has static storage, so callers must not free it.
  return &api;
}
