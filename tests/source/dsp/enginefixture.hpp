// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the engine tests: parameter setting by raw value, block rendering.
#pragma once

#include "source/dsp/synthengine.hpp"

#include <cmath>
#include <memory>
#include <vector>

namespace VantrelTest {

using namespace Steinberg::Synth;

inline void setRaw(GlobalParameter &param, size_t id, double raw)
{
  param.value[id]->setFromFloat(raw);
}

// An engine at a chosen host rate (low rates keep the 64 rings small), ready to play.
struct EngineFixture {
  std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
  std::vector<float> left, right;

  explicit EngineFixture(double sampleRate = 8000.0) { engine->setup(sampleRate); }

  void set(size_t id, double raw) { setRaw(engine->param, id, raw); }
  void noteOn(int32_t id, int32_t pitch, int64_t frame = 0, float velocity = 1.0f)
  {
    engine->pushNoteEvent(true, frame, id, pitch, 0.0f, velocity);
  }
  void noteOff(int32_t id, int64_t frame = 0)
  {
    engine->pushNoteEvent(false, frame, id, 0, 0.0f, 0.0f);
  }

  // One block, as the processor runs it: parameters, then render.
  const std::vector<float> &render(size_t frames)
  {
    left.assign(frames, -1.0f);
    right.assign(frames, -1.0f);
    engine->setParameters();
    engine->process(frames, left.data(), right.data());
    return left;
  }

  const Voice &voice() const { return engine->getVoice(); }
};

inline bool allFinite(const std::vector<float> &x)
{
  for (float v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

inline double peakAbs(const std::vector<float> &x)
{
  double m = 0;
  for (float v : x) m = std::fmax(m, std::fabs(double(v)));
  return m;
}

} // namespace VantrelTest
