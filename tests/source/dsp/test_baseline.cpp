// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against the baseline commit's engine, built from that commit's own sources: every
// output bit of phrases that move each shortcut's inputs (automation that stalls short of its
// target, curve edits, settling pairs and delays, bounce and pulse mix at and off 0, restarts,
// long rests, a new set-up) must match, through every kernel build this processor runs.
#include "baselineapi.h"
#include "enginefixture.hpp"
#include "source/dsp/fdnkernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace Steinberg::Synth;
using namespace VantrelTest;
using SomeDSP::SimdLevel;
namespace PID = Steinberg::Synth::ParameterID;

namespace {

// The same calls on both engines.
struct Twin {
  const VantrelBaselineApi &api = *vantrelBaselineApi();
  EngineFixture current;
  void *old;
  std::vector<float> oldLeft, oldRight;

  explicit Twin(double fs) : current(fs), old(api.create(fs)) {}
  ~Twin() { api.destroy(old); }

  void set(uint32_t id, double raw)
  {
    current.set(id, raw);
    api.setRaw(old, id, raw);
  }
  void note(bool on, int32_t id, int32_t pitch, int64_t frame = 0, float velocity = 1.0f)
  {
    current.engine->pushNoteEvent(on, frame, id, pitch, 0.0f, on ? velocity : 0.0f);
    api.pushNoteEvent(old, on, frame, id, pitch, 0.0f, on ? velocity : 0.0f);
  }
  void setup(double fs)
  {
    current.engine->setup(fs);
    api.setup(old, fs);
  }
  void reset()
  {
    current.engine->reset();
    api.reset(old);
  }
  // Renders one block on both; true when every bit of both channels agrees.
  bool block(size_t frames)
  {
    current.render(frames);
    oldLeft.assign(frames, -1.0f);
    oldRight.assign(frames, -1.0f);
    api.block(old, frames, oldLeft.data(), oldRight.data());
    const size_t bytes = frames * sizeof(float);
    return std::memcmp(current.left.data(), oldLeft.data(), bytes) == 0
      && std::memcmp(current.right.data(), oldRight.data(), bytes) == 0;
  }
};

struct Phrase {
  const char *name;
  double sampleRate;
  std::function<void(Twin &, size_t block)> before; // calls ahead of each block
  size_t blocks = 120;
  size_t frames = 160;
};

const Phrase phrases[] = {
  {"held note, then settled", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) t.note(true, 1, 69);
   }},
  {"filter automation that stalls short of its target", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) t.note(true, 1, 60);
     if (b < 40) t.set(PID::fdnLowpassCutoffSemi, 90.0 + 0.37 * double(b));
     if (b == 60) t.set(PID::fdnHighpassQ, 0.3);
     if (b == 70) t.set(PID::oscLowpassCutoffSemi, 70.0);
     if (b == 80) t.set(PID::lowpassCutoffSemi0 + 5, -12.0);
   }},
  {"curve edits and interpolation changes", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::modEnvelopeTime, 1.0);
       t.set(PID::modEnvelopeToFdnPitch, 3.0);
       t.set(PID::modEnvelopeToFdnLowpassCutoff, -20.0);
       t.note(true, 1, 64);
     }
     if (b == 10) t.set(PID::modEnvelopeWavetable0 + 3, 0.7);
     if (b == 30) t.set(PID::modEnvelopeInterpolation, 1);
     if (b == 50) t.set(PID::modEnvelopeInterpolation, 0);
     if (b == 55) t.set(PID::modEnvelopeWavetable0 + 100, -0.5);
     if (b == 90) t.set(PID::modEnvelopeWavetable0 + 127, 0.9); // ignored point
   }},
  {"pairs and delays move, then rest again", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) t.note(true, 1, 57);
     if (b == 20) t.set(PID::fdnOvertoneMul, 1.3);
     if (b == 30) t.set(PID::fdnFeedback, 0.5);
     if (b == 35) t.set(PID::tremoloMix, 0.4);
     if (b == 50) t.set(PID::pitchBend, 0.25);
     if (b == 52) t.set(PID::fdnOvertoneModulo, 7.0);
     if (b == 60) t.note(true, 2, 62); // glide
     if (b == 80) t.set(PID::fdnInterpRate, 3.0);
   }},
  {"bounce and pulse mix at and off 0", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::oscDecay, 2.0);
       t.set(PID::oscGain, 2.0);
       t.note(true, 1, 48);
     }
     if (b == 15) t.set(PID::oscBounce, 0.6);
     if (b == 30) t.set(PID::oscNoisePulseRatio, 1.0);
     if (b == 45) t.set(PID::oscBounce, 0.0);
     if (b == 60) t.set(PID::oscNoisePulseRatio, 0.0);
     if (b == 62) t.set(PID::oscNoiseDecay, 0.0); // pulse amplitude 0: zero terms
     if (b == 75) t.set(PID::oscBounceCurve, 10.0);
     if (b == 90) t.set(PID::modEnvelopeToOscNoisePulseRatio, -1.0);
   }},
  {"restarts, release to rest, a note from rest", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::resetAtNoteOn, 1);
       t.set(PID::gateReleaseSecond, 0.05);
       t.note(true, 1, 60);
     }
     if (b == 20) t.note(true, 2, 72, 33);
     if (b == 40) t.note(false, 2, 0);
     if (b == 41) t.note(false, 1, 0);
     if (b == 90) t.note(true, 3, 50, 77);
     if (b == 100) t.set(PID::fdnEnable, 0);
     if (b == 110) t.set(PID::fdnEnable, 1);
   }},
  {"long rests with the gain moving, then notes from rest", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::gateReleaseSecond, 0.01);
       t.note(true, 1, 60);
     }
     if (b == 5) t.note(false, 1, 0);
     if (b == 80) t.set(PID::gain, 0.5); // glides while resting
     if (b == 81) t.set(PID::gain, 2.0);
     if (b == 150) t.note(true, 2, 65, 100);
     if (b == 155) t.note(false, 2, 0);
     if (b == 190) t.note(true, 3, 70);
   },
   200, 480},
  // Two note-ons in one block, each on its own frame, with note-offs between and on their
  // frames: played one by one, as they always were.
  {"two note-ons per block, reset on", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::resetAtNoteOn, 1);
       t.set(PID::gateReleaseSecond, 0.05);
       t.note(true, 1, 60, 0);
       t.note(true, 2, 64, 100);
     }
     if (b == 10) {
       t.note(false, 2, 0, 20); // the owner, on the frame of the next note-on
       t.note(true, 3, 72, 20);
       t.note(true, 4, 48, 159);
     }
     if (b == 20) {
       t.note(true, 5, 50, 10);
       t.note(false, 3, 0, 30); // not the owner
       t.note(true, 6, 53, 130);
     }
     if (b == 30) {
       t.note(false, 6, 0, 5); // the owner: the voice goes back to note 5
       t.note(true, 7, 55, 6);
       t.note(true, 8, 57, 7);
     }
     if (b == 45)
       for (int32_t id = 1; id <= 8; ++id) t.note(false, id, 0, int64_t(id) * 7);
     if (b == 80) {
       t.note(true, 9, 62, 0); // from rest, then a restart while the transition plays
       t.note(true, 10, 66, 3);
     }
   }},
  {"two note-ons per block, gliding", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) {
       t.set(PID::slideType, 1); // always glide
       t.set(PID::slideTimeSecond, 0.02);
       t.note(true, 1, 60, 12);
       t.note(true, 2, 70, 13);
     }
     if (b == 5) {
       t.note(true, 3, 52, 0);
       t.note(false, 2, 0, 80);
       t.note(true, 4, 58, 80);
       t.note(false, 4, 0, 120); // back to note 3 without an attack
     }
     if (b == 15) {
       t.note(true, 5, 40, 159);
       t.note(true, 6, 47, 99);
     }
     if (b == 25) {
       t.note(false, 5, 0, 1);
       t.note(false, 1, 0, 1);
       t.note(false, 3, 0, 2);
     }
     if (b == 40)
       for (int32_t id = 2; id <= 6; ++id) t.note(false, id, 0, 0);
   }},
  // More note-ons in a long block, but 15.6 ms apart: each still starts the voice.
  {"spaced note-ons in long blocks", 16000.0,
   [](Twin &t, size_t b) {
     if (b == 0) t.set(PID::resetAtNoteOn, 1);
     if (b % 4 != 0 || b > 20) return;
     for (int32_t k = 0; k < 4; ++k) {
       const int32_t id = int32_t(b) * 4 + k + 1;
       t.note(true, id, 48 + (id * 5) % 24, int64_t(250) * k);
       if (k > 0) t.note(false, id - 1, 0, 250 * k + 10);
     }
   },
   40, 1000},
  {"a new set-up at another rate", 8000.0,
   [](Twin &t, size_t b) {
     if (b == 0) t.note(true, 1, 69);
     if (b == 50) {
       t.setup(22050.0);
       t.note(true, 2, 40);
     }
     if (b == 80) t.set(PID::fdnOvertoneAdd, 0.001); // longest delays
     if (b == 100) t.reset();
     if (b == 101) t.note(true, 3, 100);
   }},
};

struct KernelLimit {
  const VantrelBaselineApi &api = *vantrelBaselineApi();
  explicit KernelLimit(SimdLevel level)
  {
    setLineKernelLimit(level);
    api.setKernelLimit(int(level));
  }
  ~KernelLimit()
  {
    setLineKernelLimit(SimdLevel::avx512);
    api.setKernelLimit(int(SimdLevel::avx512));
  }
};

} // namespace

TEST(BaselineEngine, EveryPhraseGivesTheBaselineBitsThroughEveryBuild)
{
  for (SimdLevel level : {SimdLevel::baseline, SimdLevel::avx2, SimdLevel::avx512}) {
    KernelLimit limit(level);
    if (selectLineKernels().level != level) continue;
    for (const Phrase &phrase : phrases) {
      Twin twin(phrase.sampleRate);
      double energy = 0;
      for (size_t b = 0; b < phrase.blocks; ++b) {
        phrase.before(twin, b);
        ASSERT_TRUE(twin.block(phrase.frames))
          << phrase.name << ", kernels " << int(level) << ", block " << b;
        for (float v : twin.current.left) energy += double(v) * double(v);
      }
      EXPECT_GT(energy, 1e-6) << phrase.name; // the phrase is not silent
    }
  }
}

namespace {

// Up to two note-ons in a block play one by one, also when they share a frame: each restarts
// the voice and draws its matrix, with its own transition when the reset switch is on.
struct Event {
  size_t block;
  bool on;
  int32_t id;
  int32_t pitch;
  int64_t frame;
};

struct ChordCase {
  const char *name;
  bool reset;
  SlideType slide;
  std::vector<Event> events;
};

const ChordCase chordCases[] = {
  {"while a note sounds, reset on",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0}, {10, true, 2, 64, 50}, {10, true, 3, 67, 50}}},
  {"while a note sounds, reset off",
   false,
   SlideType::sustain,
   {{0, true, 1, 60, 0}, {10, true, 2, 64, 50}, {10, true, 3, 67, 50}}},
  {"from rest, reset on", true, SlideType::sustain, {{3, true, 1, 60, 77}, {3, true, 2, 72, 77}}},
  {"from rest, reset off", false, SlideType::sustain, {{3, true, 1, 60, 77}, {3, true, 2, 72, 77}}},
  {"on the first and on the last frame",
   true,
   SlideType::sustain,
   {{0, true, 1, 55, 0}, {0, true, 2, 59, 0}, {12, true, 3, 62, 159}, {12, true, 4, 66, 159}}},
  {"the owner released between them",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0}, {10, true, 2, 64, 30}, {10, false, 2, 0, 30}, {10, true, 3, 67, 30}}},
  {"an older note released between them",
   false,
   SlideType::sustain,
   {{0, true, 1, 60, 0}, {10, true, 2, 64, 30}, {10, false, 1, 0, 30}, {10, true, 3, 67, 30}}},
  // The second released on its own frame: the first takes the voice back without an attack.
  {"the second released at once",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0},
    {10, true, 2, 64, 30},
    {10, true, 3, 67, 30},
    {10, false, 3, 0, 30},
    {20, false, 2, 0, 5},
    {30, false, 1, 0, 5}}},
  {"one id twice",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0},
    {10, true, 2, 64, 30},
    {10, true, 2, 70, 30},
    {20, false, 2, 0, 0},
    {25, false, 2, 0, 0}}},
  // The restart of the block before still fades when the two come.
  {"while a transition plays",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0}, {10, true, 2, 64, 150}, {11, true, 3, 67, 2}, {11, true, 4, 71, 2}}},
  {"gliding",
   false,
   SlideType::always,
   {{0, true, 1, 48, 0}, {10, true, 2, 60, 40}, {10, true, 3, 52, 40}, {20, false, 3, 0, 0}}},
  // Frames outside the block land on its first or last frame, in queue order.
  {"clamped onto one frame",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 0},
    {10, true, 2, 64, -1},
    {10, true, 3, 67, -40},
    {20, true, 4, 62, 170},
    {20, true, 5, 69, 500}}},
  {"a chord in every other block",
   true,
   SlideType::sustain,
   {{0, true, 1, 60, 9},
    {0, true, 2, 63, 9},
    {2, false, 1, 0, 9},
    {2, true, 3, 65, 9},
    {2, true, 4, 68, 9},
    {4, false, 2, 0, 9},
    {4, true, 5, 70, 9},
    {4, true, 6, 58, 9},
    {6, false, 4, 0, 90},
    {6, true, 7, 61, 90},
    {6, true, 8, 66, 90}}},
};

} // namespace

TEST(BaselineEngine, TwoNoteOnsOnOneFramePlayAsTheBaselines)
{
  for (const ChordCase &c : chordCases) {
    Twin twin(16000.0);
    twin.set(PID::resetAtNoteOn, c.reset ? 1 : 0);
    twin.set(PID::slideType, double(c.slide));
    twin.set(PID::slideTimeSecond, 0.02);
    twin.set(PID::gateReleaseSecond, 0.05);
    double energy = 0;
    size_t b = 0;
    for (; b < 60; ++b) {
      for (const Event &e : c.events)
        if (e.block == b) twin.note(e.on, e.id, e.pitch, e.frame);
      if (!twin.block(160)) break;
      for (float v : twin.current.left) energy += double(v) * double(v);
    }
    EXPECT_EQ(b, 60u) << c.name << ": the first block that differs";
    EXPECT_GT(energy, 1e-6) << c.name;
  }
}
