// SPDX-License-Identifier: GPL-3.0-or-later
// Plain per-block settings of the voice and its components, read from the store once per block
// (and at reset) by the engine. Each field holds its parameter's raw value in the precision its
// formula takes it; integers stay raw (see the display offsets of the parameter table).
#pragma once

#include "source/parametertable.hpp"

#include <array>
#include <cstdint>

namespace Steinberg {
namespace Synth {

struct GlobalParameter;

struct ExcitationSettings {
  float impulseGain = 0.0f;  // linear
  double attackSecond = 0.0; // oscAttack
  double decaySecond = 0.0;  // oscDecay
  double gain = 0.0;         // oscGain, linear
  double noiseDecaySecond = 0.0;
  double lowpassCutoffSemi = 0.0;
  double lowpassKeyFollow = 0.0; // [0, 1]
  double lowpassQ = 1.0;
};

// One of the delay network's two filter banks.
struct NetworkFilterSide {
  double cutoffSemi = 0.0;
  double cutoffSlope = 0.0; // semitones per line
  double q = 0.5;
  double qSlope = 0.0;    // per line
  double keyFollow = 0.0; // 0 or 1
  std::array<double, nDelay> cutoffOffsetSemi{};
  std::array<double, nDelay> qOffset{};
};

struct NetworkFilterSettings {
  NetworkFilterSide lowpass;
  NetworkFilterSide highpass;
};

struct VoiceSettings {
  uint32_t seed = 0;
  uint32_t envelopeInterpolation = 0;
  std::array<float, nWavetable> envelopePoints{}; // the last is never used: curves end at 0
  float envelopeSecond = 1.0f;
  bool fdnEnable = true;
  bool resetAtNoteOn = false;
  SlideType slideType = SlideType::sustain;

  // Tuning: raw integers.
  uint32_t equalTemperament = 11;
  uint32_t octave = 12;
  uint32_t semitone = 120;
  uint32_t milli = 1000;
  uint32_t pitchA4Hz = 340;
  double pitchBend = 0.0; // [-1, 1]
  double pitchBendRange = 0.0;

  double slideSecond = 0.0;
  float gateAttackSecond = 0.0f;
  double gateReleaseSecond = 0.0;

  // Envelope modulation amounts.
  float envelopeToPitch = 0.0f;
  float envelopeToOvertoneAdd = 0.0f;
  float envelopeToJitter = 0.0f;
  float envelopeToNoisePulseRatio = 0.0f;
  double envelopeToLowpassCutoff = 0.0;
  double envelopeToHighpassCutoff = 0.0;

  // Oscillator.
  float bounce = 0.0f;
  float bounceCurve = 1.0f;
  float jitter = 0.0f;
  float densityHz = 0.0f;
  float densityKeyFollow = 0.0f;
  float pulseAmpRandomness = 0.0f;
  float noisePulseRatio = 0.0f;

  // Delay network.
  float overtoneOffset = 0.0f;
  float overtoneMul = 1.0f;
  float overtoneAdd = 0.0f;
  float overtoneModulo = 0.0f;
  float overtoneRandomness = 0.0f;
  float feedback = 0.0f;
  float matrixIdentityAmount = 0.0f;
  float randomizeRatio = 0.0f;
  float interpRate = 0.0f;
  double interpLowpassSecond = 0.0;

  // Tremolo.
  float tremoloMix = 0.0f;
  float tremoloDepth = 0.0f;
  float tremoloDelaySecond = 0.0f;
  float tremoloDelayOffset = 0.0f;
  double tremoloSmoothingHz = 0.0;

  ExcitationSettings excitation;
  NetworkFilterSettings filters;
};

// Copies the raw values the voice uses out of the store. Real-time safe.
void readVoiceSettings(const GlobalParameter &param, VoiceSettings &settings) noexcept;

} // namespace Synth
} // namespace Steinberg
