// SPDX-License-Identifier: GPL-3.0-or-later
// Every tonal factory sound is in tune across its stated range, at the common host rates: the
// peak nearest the played note (or its octave, where the note itself is not sounded), measured
// to a thousandth of a cent, lies within 2 cents of it.
// One test per preset, so they run side by side.
#include "factorypresets.hpp"
#include "hostfixture.hpp"

#include "host/classid.hpp"
#include "measure/noterender.hpp"
#include "preset/presetsource.hpp"
#include "tests/support/tonepeak.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace VantrelTest {
namespace {

namespace fs = std::filesystem;
using Vantrel::Preset::Source;

bool readSource(const fs::path &path, Source &source)
{
  std::ifstream in(path, std::ios::binary);
  std::string error;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return in && Vantrel::Preset::parse(text, path.string(), source, error);
}

std::vector<FactoryPreset> tonalPresets()
{
  std::vector<FactoryPreset> tonal;
  for (const auto &preset : factoryPresets()) {
    Source source;
    if (readSource(preset.source, source)
        && source.info.soundClass == Vantrel::Preset::SoundClass::tonal)
      tonal.push_back(preset);
  }
  return tonal;
}

class FactoryTuningTest : public ::testing::TestWithParam<FactoryPreset> {};

TEST_P(FactoryTuningTest, PlaysInTuneAcrossItsRange)
{
  Source source;
  ASSERT_TRUE(readSource(GetParam().source, source));
  const auto &info = source.info;
  ASSERT_GE(info.lowestNote, 0) << "the source states no range";
  ASSERT_GE(info.highestNote, info.lowestNote);

  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  std::string error;
  ASSERT_TRUE(Vantrel::Measure::loadPreset(*instance,
                                           Vantrel::Host::processorClassUid(module->factory()),
                                           GetParam().file.string(), error))
    << error;

  std::vector<int> notes;
  for (int note = info.lowestNote; note < info.highestNote; note += 3) notes.push_back(note);
  notes.push_back(info.highestNote);

  double worst = 0;
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (int note : notes) {
      Vantrel::Measure::Note strike;
      strike.pitch = note;
      strike.holdSecond = 1.0;
      strike.lengthSecond = 1.05;
      auto out = Vantrel::Measure::renderNote(*instance, strike, rate);
      out.erase(out.begin(), out.begin() + std::ptrdiff_t(0.05 * rate)); // past the attack
      // The note, or its octave where a bell's strike note has no partial of its own (the
      // note's peak more than 20 dB below the octave's).
      const double noteHz = 440.0 * std::exp2(double(note - 69) / 12.0);
      double target = noteHz;
      double hz = peakHz(out, rate, noteHz, 50.0);
      const double octaveHz = peakHz(out, rate, 2.0 * noteHz, 50.0);
      if (windowedMagnitude(out, rate, octaveHz) > 10.0 * windowedMagnitude(out, rate, hz)) {
        target = 2.0 * noteHz;
        hz = octaveHz;
      }
      const double cents = 1200.0 * std::log2(hz / target);
      worst = std::max(worst, std::fabs(cents));
      EXPECT_NEAR(cents, 0.0, 2.0) << "note " << note << " at " << rate << " Hz";
    }
  }
  std::printf("%s: largest error %.3f cents\n", GetParam().name.c_str(), worst);
}

INSTANTIATE_TEST_SUITE_P(, FactoryTuningTest, ::testing::ValuesIn(tonalPresets()),
                         [](const auto &info) { return presetTestName(info.param); });

} // namespace
} // namespace VantrelTest
