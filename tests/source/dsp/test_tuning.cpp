// SPDX-License-Identifier: GPL-3.0-or-later
// A line rings at the frequency its delay target names: the loop's own delay (the step from a
// line's read to its next write, and the phase delay of its filters) is taken off the target.
#include "enginefixture.hpp"
#include "tests/support/tonepeak.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

namespace {

struct FilterCase {
  const char *name;
  double lowpassSemi, lowpassQ; // relative to the note (key follow on)
  double highpassSemi, highpassQ;
};

// One voice at the internal rate of a host rate, the impulse alone as excitation: line 0 tuned
// to the note and ringing, every other line shut.
struct OneLine {
  std::unique_ptr<GlobalParameter> param = std::make_unique<GlobalParameter>();
  VoiceSettings settings;
  SomeDSP::SmootherCommon smoother;
  std::unique_ptr<Voice> voice;
  float fs;

  OneLine(double hostRate, const FilterCase &c) : fs(float(2.0 * hostRate))
  {
    smoother.setRate(fs);
    smoother.setTime(0.04f);
    set(PID::fdnMatrixIdentityAmount, 0.001);
    set(PID::fdnFeedback, 0.995);
    set(PID::fdnOvertoneRandomness, 0.0);
    set(PID::oscGain, 0.0);
    set(PID::resetAtNoteOn, 1);
    set(PID::fdnLowpassKeyFollow, 1);
    set(PID::fdnLowpassCutoffSemi, c.lowpassSemi);
    set(PID::fdnLowpassQ, c.lowpassQ);
    set(PID::fdnHighpassKeyFollow, 1);
    set(PID::fdnHighpassCutoffSemi, c.highpassSemi);
    set(PID::fdnHighpassQ, c.highpassQ);
    // The matrix at its nearest to the identity still leaks a little from line to line: the
    // other lines' lowpasses close, so nothing comes back to line 0 through them.
    for (size_t i = 1; i < nDelay; ++i) set(PID::lowpassCutoffSemi0 + i, -120.0);
    voice = std::make_unique<Voice>(settings, smoother);
    voice->setup(fs);
  }
  void set(size_t id, double raw) { setRaw(*param, id, raw); }

  // Line 0's output over `seconds` after a note-on, parameters taken every 64 samples. A
  // restart tunes the lines to the pitch before it, so the note is struck twice.
  std::vector<float> ring(int pitch, double seconds)
  {
    readVoiceSettings(*param, settings);
    voice->reset(fs);
    voice->setParameters(fs);
    voice->noteOn(1, float(pitch), 1.0f, fs);
    for (int n = 0; n < 64; ++n) voice->process(fs);
    voice->setParameters(fs);
    voice->noteOn(2, float(pitch), 1.0f, fs);
    std::vector<float> out(size_t(seconds * double(fs)));
    for (size_t n = 0; n < out.size(); ++n) {
      if (n % 64 == 0) voice->setParameters(fs);
      voice->process(fs);
      out[n] = voice->fdn.currentOutput()[0];
    }
    return out;
  }
};

} // namespace

TEST(Tuning, OneLineRingsAtItsTargetAcrossNotesRatesAndFilters)
{
  const FilterCase cases[] = {
    {"filters wide open", 120.0, 0.7071, -120.0, 0.7071},
    {"lowpass an octave above, highpass an octave below", 12.0, 0.7071, -12.0, 0.7071},
    {"lowpass an octave and a half above, soft highpass two octaves below", 18.0, 0.7071, -24.0,
     0.5},
  };
  double worst = 0;
  for (const FilterCase &c : cases) {
    for (double hostRate : {44100.0, 48000.0, 96000.0}) {
      OneLine patch(hostRate, c);
      for (int pitch = 36; pitch <= 108; pitch += 6) {
        const double target = 440.0 * std::exp2(double(pitch - 69) / 12.0);
        const auto out = patch.ring(pitch, 0.5);
        const double hz = VantrelTest::peakHz(out, double(patch.fs), target, 60.0);
        const double cents = 1200.0 * std::log2(hz / target);
        worst = std::fmax(worst, std::fabs(cents));
        EXPECT_NEAR(cents, 0.0, 2.0) << c.name << ", " << hostRate << " Hz, note " << pitch;
      }
    }
  }
  std::printf("largest error: %.3f cents\n", worst);
}
