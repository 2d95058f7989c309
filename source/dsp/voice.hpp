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
#include "source/dsp/voicesettings.hpp"
#include "source/parametertable.hpp"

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

  // `settings` is read by every operation but `process`; its owner refreshes it between them.
  Voice(const VoiceSettings &settings, const SomeDSP::SmootherCommon &smoother)
    : settings(settings), smoother(smoother)
  {
    pitchRatio.reset(1.0f);
  }

  // Sizes buffers, the rings to hold `reachSamples` (at most 4 s); call `reset` afterwards.
  void setup(float sampleRate, double reachSamples = 1e300);
  // Sizes the rings alone, as `setup` does; call `reset` afterwards.
  void setupRings(float sampleRate, double reachSamples);
  void reset(float sampleRate) noexcept;
  void setParameters(float sampleRate) noexcept;
  void noteOn(int32_t id, float notePitch, float velocityGain, float sampleRate) noexcept;
  void release(float sampleRate) noexcept;
  float process(float sampleRate) noexcept;

  // 2^((pitch - 69) / T), the exponent held to +-80 octaves so no note overflows a float.
  float pitchToRatio(float notePitch) const noexcept;
  float noteHz() const noexcept { return referenceHz.value * pitchRatio.value; }
  size_t bufferBytes() const;

  // The overtone series of the delay lines at the current pairs; `envelopeAdd` is added at
  // each step.
  void overtoneSeries(LineArray &overtone, float envelopeAdd) const noexcept;

private:
  enum class Apply { target, both };

  void refillGaussianTable() noexcept;
  void loadBlockSettings() noexcept;
  float stepsPerOctave() const noexcept;
  double computeReferenceHz() const noexcept;
  void apply(float sampleRate, Apply apply) noexcept;
  void setPairs(float sampleRate, Apply apply) noexcept;
  void setFilters(float sampleRate, Apply apply) noexcept;
  void setInterpolation(float sampleRate) noexcept;
  void smoothAll() noexcept;

  struct DelayKey {
    float offset, mul, add, modulo, hz;
    bool operator==(const DelayKey &o) const
    {
      return offset == o.offset && mul == o.mul && add == o.add && modulo == o.modulo && hz == o.hz;
    }
  };
  // The last smoothing step of the 21 pairs, at `pairsKp`, changed no bit.
  bool pairsSettled = false;
  float pairsKp = 0.0f;

  DelayKey delayKey{};
  bool delayKeyValid = false;

  const VoiceSettings &settings;
  const SomeDSP::SmootherCommon &smoother;
};

} // namespace Synth
} // namespace Steinberg
