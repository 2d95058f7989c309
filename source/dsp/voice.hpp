// SPDX-License-Identifier: GPL-3.0-or-later
// The single, monophonic sound generator: turns parameter values into per-note coefficients,
// starts, glides and releases notes, and renders one internal sample per call.
// `setup` sizes the buffers; every other operation is real-time safe.
#pragma once

#include "common/dsp/random.hpp"
#include "common/dsp/smoother.hpp"
#include "source/dsp/excitation.hpp"
#include "source/dsp/fdn.hpp"
#include "source/dsp/gate.hpp"
#include "source/dsp/modenvelope.hpp"
#include "source/dsp/tremolo.hpp"
#include "source/parameter.hpp"

#include <cstdint>

namespace Steinberg {
namespace Synth {

class Voice {
public:
  enum State : int32_t { playing = 0, releasing = 1, resting = 2 };

  static constexpr float maxDelaySecond = 4.0f;
  static constexpr float maxTremoloDelaySecond = 0.1f;
  static constexpr float outputScale = 0.03141593f; // pi / 100

  float velocity = 0.0f;
  float equalTemperament = 12.0f; // steps per octave
  int32_t seed = 0;
  SomeDSP::Pcg64 rng{0};
  GaussianTable gaussianTable{};

  // The 21 smoothed pairs.
  SomeDSP::Smoothed pitchModAmount;
  SomeDSP::Smoothed overtoneAddModAmount;
  SomeDSP::Smoothed jitterModAmount;
  SomeDSP::Smoothed noisePulseModAmount;
  SomeDSP::Smoothed bounce;
  SomeDSP::Smoothed bounceCurve;
  SomeDSP::Smoothed jitter;
  SomeDSP::Smoothed pulseDensity; // cycles per internal sample
  SomeDSP::Smoothed pulseAmpRandomness;
  SomeDSP::Smoothed noisePulseRatio;
  SomeDSP::Smoothed referenceHz; // frequency of note 69
  SomeDSP::Smoothed overtoneOffset;
  SomeDSP::Smoothed overtoneMul;
  SomeDSP::Smoothed overtoneAdd;
  SomeDSP::Smoothed overtoneModulo;
  SomeDSP::Smoothed feedback;
  SomeDSP::Smoothed tremoloMix;
  SomeDSP::Smoothed tremoloDepth;
  SomeDSP::Smoothed tremoloDelay; // internal samples
  SomeDSP::Smoothed tremoloDelayOffset;
  SomeDSP::Smoothed tremoloSmoothingKp;

  SomeDSP::Smoothed pitchRatio;
  float slideKp = 1.0f;
  bool fdnEnable = true;
  LineArray overtoneRandom{};
  int32_t state = resting;
  int32_t noteId = -1;

  Excitation excitation;
  ModEnvelope envelope;
  FeedbackDelayNetwork fdn;
  Tremolo tremolo;
  Gate gate;

  Voice(const GlobalParameter &param, const SomeDSP::SmootherCommon &smoother)
    : param(param), smoother(smoother)
  {
    pitchRatio.reset(1.0f);
  }

  void setup(float sampleRate); // sizes buffers; call `reset` afterwards
  void reset(float sampleRate);
  void setParameters(float sampleRate);
  void noteOn(int32_t id, float notePitch, float velocityGain, float sampleRate);
  void release(float sampleRate);
  float process(float sampleRate);

  // 2^((pitch - 69) / T), the exponent held to +-80 octaves so no note overflows a float.
  float pitchToRatio(float notePitch) const;
  float noteHz() const { return referenceHz.value * pitchRatio.value; }
  size_t bufferBytes() const;

  // The overtone series of the delay lines at the current pairs; `envelopeAdd` is added at
  // each step.
  void overtoneSeries(LineArray &overtone, float envelopeAdd) const;

private:
  enum class Apply { target, both };

  float raw(size_t id) const { return param.value[id]->getFloat(); }
  double rawDouble(size_t id) const { return param.value[id]->getDouble(); }
  uint32_t rawInt(size_t id) const { return param.value[id]->getInt(); }

  void refillGaussianTable();
  void loadEnvelopePoints();
  double computeReferenceHz() const;
  float stepsPerOctave() const;
  SlideType slide() const { return SlideType(rawInt(ParameterID::slideType)); }
  void setPairs(float sampleRate, Apply apply);
  void setFilters(float sampleRate, Apply apply);
  void setInterpolation(float sampleRate);
  void smoothAll();

  struct DelayKey {
    float offset, mul, add, modulo, hz;
    bool operator==(const DelayKey &o) const
    {
      return offset == o.offset && mul == o.mul && add == o.add && modulo == o.modulo
        && hz == o.hz;
    }
  };
  // The last smoothing step of the 21 pairs, at `pairsKp`, changed no bit.
  bool pairsSettled = false;
  float pairsKp = 0.0f;

  DelayKey delayKey{};
  bool delayKeyValid = false;

  const GlobalParameter &param;
  const SomeDSP::SmootherCommon &smoother;
};

} // namespace Synth
} // namespace Steinberg
