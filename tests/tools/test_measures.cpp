// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness, decay, band shares, centroid and partials on signals whose answers are known: the
// standard's own reference figures where it gives them.
#include "measure/decay.hpp"
#include "measure/loudness.hpp"
#include "measure/soundcheck.hpp"
#include "measure/spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <set>

namespace {

using namespace Vantrel::Measure;
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine(double hz, double amplitude, double seconds, double rate)
{
  std::vector<float> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = float(amplitude * std::sin(2 * pi * hz * double(i) / rate));
  return s;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts)
{
  std::vector<float> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

double dbfs(double db) { return std::pow(10.0, db / 20.0); }

TEST(Loudness, KWeightingIsTheStandardsFilterAt48kHz)
{
  // The two stages with the coefficients printed in BS.1770-4, tables 1 and 2.
  struct Stage {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x)
    {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      return y;
    }
  };
  Stage shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
              0.73248077421585};
  Stage highpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  std::vector<float> impulse(4800, 0.0f);
  impulse[0] = 1.0f;
  const auto ours = kWeighted(impulse, 48000.0);
  for (size_t i = 0; i < impulse.size(); ++i)
    ASSERT_NEAR(ours[i], highpass.step(shelf.step(impulse[i])), 1e-9) << i;
}

TEST(Loudness, ReferenceFiguresOfTheStandardAndItsGates)
{
  // BS.1770-4: a 0 dBFS 1 kHz sine in one front channel reads -3.01 LKFS, at any rate the
  // filter is made for.
  for (double rate : {44100.0, 48000.0, 96000.0})
    EXPECT_NEAR(integratedLoudness({sine(1000.0, 1.0, 5.0, rate)}, rate), -3.01, 0.02) << rate;

  // EBU Tech 3341's stereo cases: -23 dBFS per channel is -23 LUFS, and quieter stretches
  // around it fall to the relative gate (-36 dBFS) or the absolute one (-72 dBFS).
  const double rate = 48000.0;
  auto level = [&](double db, double seconds) { return sine(1000.0, dbfs(db), seconds, rate); };
  const auto steady = level(-23, 20);
  EXPECT_NEAR(integratedLoudness({steady, steady}, rate), -23.0, 0.05);
  const auto three = joined({level(-36, 10), level(-23, 60), level(-36, 10)});
  EXPECT_NEAR(integratedLoudness({three, three}, rate), -23.0, 0.1);
  const auto four =
    joined({level(-72, 10), level(-36, 10), level(-23, 20), level(-36, 10), level(-72, 10)});
  EXPECT_NEAR(integratedLoudness({four, four}, rate), -23.0, 0.1);

  // Nothing to measure: silence, and less than one 400 ms block.
  EXPECT_EQ(integratedLoudness({std::vector<float>(48000, 0.0f)}, rate), -INFINITY);
  EXPECT_EQ(integratedLoudness({sine(1000.0, 1.0, 0.3, rate)}, rate), -INFINITY);
}

// White noise decaying by 60 dB in `t60` seconds, rendered for `seconds`.
std::vector<float> decayingNoise(double t60, double seconds, double rate, unsigned seed = 1)
{
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 0.3);
  std::vector<float> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = float(normal(random) * std::pow(10.0, -3.0 * double(i) / rate / t60));
  return s;
}

TEST(Decay, SchroederT60OfKnownDecaysWholeAndCut)
{
  const double rate = 48000.0;
  for (double t60 : {0.2, 1.5, 6.0}) {
    // Rendered to -90 dB, and cut at -35 dB, where a third of the fit's range is near the cut.
    EXPECT_NEAR(schroederT60(decayingNoise(t60, 1.5 * t60, rate), rate), t60, 0.03 * t60) << t60;
    EXPECT_NEAR(schroederT60(decayingNoise(t60, 35.0 / 60.0 * t60, rate), rate), t60, 0.05 * t60)
      << t60 << " cut";
  }
  // A decaying sine, and one that starts after a silence and a swell: the fit starts at -5 dB.
  auto tone = sine(440.0, 0.5, 4.0, rate);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] *= float(std::pow(10.0, -3.0 * double(i) / rate / 1.2));
  EXPECT_NEAR(schroederT60(tone, rate), 1.2, 0.03);
  auto late = joined({std::vector<float>(size_t(0.5 * rate), 0.0f), decayingNoise(1.0, 2.0, rate)});
  for (size_t i = 0; i < size_t(0.7 * rate); ++i) late[i] *= float(double(i) / (0.7 * rate));
  EXPECT_NEAR(schroederT60(late, rate), 1.0, 0.05);

  // No decay at all, and silence: nothing to measure.
  EXPECT_EQ(schroederT60(sine(440.0, 0.5, 3.0, rate), rate), 0.0);
  EXPECT_EQ(schroederT60(std::vector<float>(48000, 0.0f), rate), 0.0);
}

// 1.4 s of pink noise between 20 Hz and 20 kHz: equal energy per octave, made exactly in the
// frequency domain (power ∝ 1/f, random phases) over one whole period, so that no two of its
// components beat within the burst.
std::vector<float> pinkBurst(double rate)
{
  const size_t n = 1 << 16;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> phase(0.0, 2 * pi);
  std::vector<std::complex<double>> x(n, 0.0);
  for (size_t k = 1; k < n / 2; ++k) {
    const double hz = double(k) * rate / double(n);
    if (hz < 20.0 || hz >= 20000.0) continue;
    x[k] = std::polar(1.0 / std::sqrt(hz), phase(random));
    x[n - k] = std::conj(x[k]);
  }
  fft(x); // the conjugate-symmetric spectrum transforms to a real signal either way
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = float(x[i].real() / std::sqrt(double(n)) * 0.05);
  return s;
}

TEST(Spectrum, BandSharesOfAPinkBurstAndCentroidsOfSines)
{
  const double rate = 48000.0;
  const auto pink = pinkBurst(rate);
  const auto s = spectrogram(pink, rate, 0, pink.size());
  const double decades = std::log(20000.0 / 20.0);
  EXPECT_NEAR(bandShare(s, 0.0, 500.0), std::log(500.0 / 20.0) / decades, 0.005);
  EXPECT_NEAR(bandShare(s, 3000.0, 15000.0), std::log(5.0) / decades, 0.005);
  EXPECT_NEAR(bandShare(s, 1000.0, 24000.0), std::log(20.0) / decades, 0.005);
  EXPECT_NEAR(bandShare(s, 0.0, 24001.0), 1.0, 1e-12);

  // Only the stretch asked for counts: a loud second after it changes nothing.
  const auto later = joined({pink, sine(100.0, 1.0, 1.0, rate)});
  EXPECT_NEAR(bandShare(spectrogram(later, rate, 0, pink.size()), 0.0, 500.0),
              bandShare(s, 0.0, 500.0), 0.002);

  EXPECT_NEAR(centroidHz(spectrogram(sine(1000.0, 0.5, 1.0, rate), rate, 0, 48000)), 1000.0, 5.0);
  auto pair = sine(1000.0, 0.5, 1.0, rate);
  const auto upper = sine(3000.0, 0.5, 1.0, rate);
  for (size_t i = 0; i < pair.size(); ++i) pair[i] += upper[i];
  EXPECT_NEAR(centroidHz(spectrogram(pair, rate, 0, 48000)), 2000.0, 10.0);
}

TEST(Spectrum, PartialsOfASinePairThatBeatsAndOneThatDoesNot)
{
  const double rate = 48000.0;
  auto pairOf = [&](double hz, double centsApart, double secondDb) {
    auto s = sine(hz, 0.3, 1.0, rate);
    const auto t = sine(hz * std::pow(2.0, centsApart / 1200.0), 0.3 * dbfs(secondDb), 1.0, rate);
    for (size_t i = 0; i < s.size(); ++i) s[i] += t[i];
    return partials(s, rate, 0, s.size());
  };
  struct Case {
    double hz, cents, secondDb;
    size_t found;
  };
  // 30 cents at 440 Hz beat at 7.6 Hz; 100 cents is a semitone; 25 dB down is not strong.
  for (const Case c : {Case{440.0, 30.0, 0.0, 2}, Case{440.0, 100.0, -6.0, 2},
                       Case{130.81, 50.0, 0.0, 2}, Case{440.0, 700.0, -25.0, 1}}) {
    const auto p = pairOf(c.hz, c.cents, c.secondDb);
    ASSERT_EQ(p.size(), c.found) << c.hz << " " << c.cents;
    EXPECT_NEAR(cents(c.hz, p[0].hz), 0.0, 0.5);
    if (c.found == 2) {
      EXPECT_NEAR(cents(p[0].hz, p[1].hz), c.cents, 2.0) << c.hz << " " << c.cents;
      EXPECT_NEAR(p[1].db, c.secondDb, 0.5);
    }
  }
  // A decaying partial is found where it is, however fast it dies within the second.
  auto ping = sine(1234.5, 0.5, 1.0, rate);
  for (size_t i = 0; i < ping.size(); ++i) ping[i] *= float(std::exp(-double(i) / rate / 0.05));
  const auto p = partials(ping, rate, 0, ping.size());
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].hz, 1234.5, 0.5);
}

TEST(Spectrum, HighsThatSwellAfterTheStrikePeakLate)
{
  // A low strike that dies and a 3 kHz partial whose swell peaks 0.4 s later.
  const double rate = 48000.0;
  StereoRender r;
  r.sampleRate = rate;
  r.left = sine(200.0, 0.5, 3.0, rate);
  const auto high = sine(3000.0, 0.2, 3.0, rate);
  for (size_t i = 0; i < r.left.size(); ++i) {
    const double t = double(i) / rate;
    r.left[i] =
      float(r.left[i] * std::exp(-t / 0.3) + high[i] * std::exp(-std::pow((t - 0.4) / 0.15, 2)));
  }
  r.right = r.left;
  const auto f = measureStrike(r, 60);
  EXPECT_NEAR(f.highPeakSecond, 0.4, 0.03);
  EXPECT_GT(f.lowShare, 0.5);
}

TEST(Spectrum, RoughnessSeesFlutterAtTheRateOfBeatsNotASlowSwell)
{
  // Noise alone, and the same noise modulated at 70 Hz (rough) and at 4 Hz (a slow swell).
  const double rate = 48000.0;
  std::mt19937 random(7);
  std::normal_distribution<float> gauss(0.0f, 0.1f);
  std::vector<float> noise(size_t(1.2 * rate));
  for (auto &v : noise) v = gauss(random);
  auto modulated = [&](double hz) {
    auto x = noise;
    for (size_t i = 0; i < x.size(); ++i)
      x[i] *= float(1.0 + 0.5 * std::sin(2.0 * 3.14159265358979 * hz * double(i) / rate));
    return x;
  };
  const double plain = roughness(noise, rate);
  EXPECT_GT(plain, 2.0);
  EXPECT_LT(plain, 15.0);
  EXPECT_GT(roughness(modulated(70.0), rate), 2.5 * plain);
  EXPECT_LT(roughness(modulated(4.0), rate), 1.3 * plain);
  // Two partials 60 Hz apart above 3 kHz beat; one alone is steady; below 3 kHz none counts.
  auto pair = sine(5000.0, 0.2, 1.2, rate), other = sine(5060.0, 0.2, 1.2, rate);
  for (size_t i = 0; i < pair.size(); ++i) pair[i] += other[i];
  EXPECT_GT(roughness(pair, rate), 30.0);
  EXPECT_LT(roughness(sine(5000.0, 0.2, 1.2, rate), rate), 1.0);
  EXPECT_EQ(roughness(std::vector<float>(1000, 0.1f), rate), 0.0); // shorter than its window
}

// The rules a class applies, on figures made up to pass, each case changing one figure.
TEST(SoundRules, EachClassAppliesItsRulesAndTheNameChoosesAVariant)
{
  using Vantrel::Preset::SoundClass;
  auto passing = [](SoundClass soundClass) {
    SoundReport r;
    for (int note : {36, 48, 60, 72, 84}) {
      NoteFigures f;
      f.note = note;
      f.peakDb = -6, f.centroidHz = 5000, f.lowShare = 0.1, f.highShare = 0.5;
      f.t60Second = soundClass == SoundClass::hat ? 0.2 : 1.0;
      f.loudnessLufs = -24, f.highPeakSecond = 0.3;
      const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      f.partials = {{hz, -3}, {2.76 * hz, 0}};
      r.notes[note] = f;
    }
    r.fastPeakDb = -6;
    r.repeatRmsDb.assign(8, -20.0);
    return r;
  };
  using Change = std::function<void(SoundReport &)>;
  auto atAll = [](const std::function<void(NoteFigures &)> &change) {
    return Change([change](SoundReport &r) {
      for (auto &[note, f] : r.notes) change(f);
    });
  };
  struct Case {
    SoundClass soundClass;
    const char *name, *description;
    Change change;
    int failingRule; // 0: all pass
  };
  const Case cases[] = {
    {SoundClass::tonal, "Bar", "", [](SoundReport &) {}, 0},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.notes[84].peakDb = -0.5; }, 1},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.fastPeakDb = 0.2; }, 1},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.repeatRmsDb[3] = -16.5; }, 2},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.repeatRmsDb.clear(); }, 2},
    {SoundClass::tonal, "Bar", "", atAll([](NoteFigures &f) { f.partials[0].hz *= 2; }), 0},
    {SoundClass::tonal, "Bar", "", atAll([](NoteFigures &f) { f.partials[0].hz *= 1.5; }), 3},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.notes[60].partials[0].hz *= 1.015; }, 3},
    {SoundClass::tonal, "Bar", "",
     [](SoundReport &r) {
       r.notes[72].partials.push_back({r.notes[72].partials[0].hz * 1.017, -10});
     },
     3},
    {SoundClass::tonal, "Pair", "Two bars that beat slowly.",
     [](SoundReport &r) {
       r.notes[72].partials.push_back({r.notes[72].partials[0].hz * 1.017, -10});
     },
     0},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.notes[84].t60Second = 0.3; }, 3},
    {SoundClass::cymbal, "Crash", "", [](SoundReport &r) { r.notes[60].highShare = 0.35; }, 4},
    {SoundClass::cymbal, "Ride", "", [](SoundReport &r) { r.notes[60].highShare = 0.35; }, 0},
    {SoundClass::hat, "Pedal", "", [](SoundReport &r) { r.notes[60].highShare = 0.35; }, 0},
    {SoundClass::hat, "Closed", "", [](SoundReport &r) { r.notes[60].highShare = 0.35; }, 4},
    {SoundClass::hat, "Closed", "", [](SoundReport &r) { r.notes[36].t60Second = 0.5; }, 7},
    {SoundClass::hat, "Open", "", [](SoundReport &) {}, 7},
    {SoundClass::hat, "Open", "", atAll([](NoteFigures &f) { f.t60Second = 1.0; }), 0},
    {SoundClass::metal, "Sheet", "", [](SoundReport &r) { r.notes[84].loudnessLufs = -31; }, 5},
    {SoundClass::texture, "Cloud", "", [](SoundReport &r) { r.notes[72].centroidHz = 8500; }, 5},
    {SoundClass::tonal, "Bar", "", [](SoundReport &r) { r.notes[72].centroidHz = 8500; }, 0},
    {SoundClass::gong, "Tam", "", [](SoundReport &) {}, 0},
    {SoundClass::gong, "Tam", "", [](SoundReport &r) { r.notes[60].highPeakSecond = 0.1; }, 6},
    {SoundClass::gong, "Tam", "", [](SoundReport &r) { r.notes[60].lowShare = 0.8; }, 6},
  };
  for (const auto &c : cases) {
    auto report = passing(c.soundClass);
    c.change(report);
    std::set<int> failed;
    for (const auto &rule : rulesFor(report, c.soundClass, c.name, c.description))
      if (!rule.passed) failed.insert(rule.rule);
    const std::set<int> expected = c.failingRule ? std::set<int>{c.failingRule} : std::set<int>{};
    EXPECT_EQ(failed, expected) << Vantrel::Preset::soundClassName(c.soundClass) << " " << c.name
                                << " (case " << (&c - cases) << ")";
  }
}

// Rules 8 to 12 on range, pad, fast and signature figures made up to pass, each case changing
// one of them.
TEST(SoundRules, TheRangeRulesHoldEveryNoteOfTheRangeAndTheSignatures)
{
  using Vantrel::Preset::SoundClass;
  auto passing = [](SoundClass soundClass) {
    SoundReport r;
    for (int note = 48; note <= 72; note += 3) {
      Vantrel::Measure::RangeFigures g;
      g.note = note, g.peakDb = -6, g.t60Second = 2.0, g.loudnessLufs = -24;
      if (soundClass == SoundClass::tonal)
        g.pitchHz = 440.0 * std::pow(2.0, (note - 69) / 12.0), g.pitchCents = -1.0,
        g.closestCents = 700, g.closestHz = g.pitchHz;
      r.range[note] = g;
    }
    r.reference = r.range.at(60);
    r.pad.shortT60 = 1.9, r.pad.longT60 = 2.0;
    r.pad.shortLoudness = -20, r.pad.longLoudness = -20.5;
    r.pad.shortPeakDb = -6, r.pad.chokeDb = -3;
    r.fastPeakDbAt = {{48, -3.0}, {60, -3.0}, {72, -3.0}};
    r.signature["stroke over wash"] = {9.0};
    r.signature["peak time"] = {0.01, 0.01, 0.02};
    return r;
  };
  auto info = [](SoundClass soundClass, std::vector<Vantrel::Preset::Signature> signatures) {
    Vantrel::Preset::Info i;
    i.hasClass = true, i.soundClass = soundClass;
    i.referenceNote = 60, i.lowestNote = 48, i.highestNote = 72;
    i.signatures = std::move(signatures);
    return i;
  };
  using Change = std::function<void(SoundReport &)>;
  const Vantrel::Preset::Signature wash{"stroke over wash", 8.0, 1e300};
  const Vantrel::Preset::Signature early{"peak time", -1e300, 0.03};
  struct Case {
    SoundClass soundClass;
    std::vector<Vantrel::Preset::Signature> signatures;
    const char *description;
    Change change;
    int failingRule; // 0: all pass
  };
  const Case cases[] = {
    {SoundClass::tonal, {}, "", [](SoundReport &) {}, 0},
    {SoundClass::tonal, {}, "", [](SoundReport &r) { r.range[69].pitchCents = -8.3; }, 8},
    {SoundClass::tonal, {}, "", [](SoundReport &r) { r.range[72].pitchHz = 0; }, 8},
    {SoundClass::cymbal, {}, "", [](SoundReport &r) { r.range[69].pitchCents = -30; }, 0},
    {SoundClass::tonal, {}, "", [](SoundReport &r) { r.range[72].t60Second = 0.02; }, 9},
    {SoundClass::hat, {}, "", [](SoundReport &r) { r.range[72].t60Second = 0.2; }, 0},
    {SoundClass::metal, {}, "", [](SoundReport &r) { r.range[48].loudnessLufs = -30.5; }, 9},
    {SoundClass::tonal, {}, "", [](SoundReport &r) { r.range[51].closestCents = 20; }, 9},
    {SoundClass::tonal,
     {},
     "Two bars that beat.",
     [](SoundReport &r) { r.range[51].closestCents = 20; },
     0},
    {SoundClass::cymbal, {}, "", [](SoundReport &r) { r.pad.shortT60 = 1.2; }, 10},
    {SoundClass::cymbal, {}, "", [](SoundReport &r) { r.pad.shortLoudness = -22.5; }, 10},
    {SoundClass::cymbal, {}, "", [](SoundReport &r) { r.pad.shortPeakDb = -56; }, 10},
    {SoundClass::texture, {}, "", [](SoundReport &r) { r.pad.shortT60 = 0.1; }, 0},
    {SoundClass::texture, {}, "", [](SoundReport &r) { r.pad.shortPeakDb = -56; }, 10},
    {SoundClass::hat,
     {},
     "Its release chokes it.",
     [](SoundReport &r) { r.pad.shortT60 = 0.1; },
     10},
    {SoundClass::hat,
     {},
     "Its release chokes it.",
     [](SoundReport &r) { r.pad.shortT60 = 0.1, r.pad.chokeDb = -45; },
     0},
    {SoundClass::metal, {}, "", [](SoundReport &r) { r.fastPeakDbAt[48] = -0.8; }, 11},
    {SoundClass::cymbal, {wash, early}, "", [](SoundReport &) {}, 0},
    {SoundClass::cymbal,
     {wash},
     "",
     [](SoundReport &r) { r.signature["stroke over wash"] = {5.8}; },
     12},
    {SoundClass::cymbal,
     {early},
     "",
     [](SoundReport &r) { r.signature["peak time"][2] = 0.14; },
     12},
    {SoundClass::cymbal, {{"strikes", 8.0, 1e300}}, "", [](SoundReport &) {}, 12},
  };
  for (const auto &c : cases) {
    auto report = passing(c.soundClass);
    c.change(report);
    std::set<int> failed;
    for (const auto &rule :
         Vantrel::Measure::rangeRulesFor(report, info(c.soundClass, c.signatures), c.description))
      if (!rule.passed) failed.insert(rule.rule);
    const std::set<int> expected = c.failingRule ? std::set<int>{c.failingRule} : std::set<int>{};
    EXPECT_EQ(failed, expected) << Vantrel::Preset::soundClassName(c.soundClass) << " (case "
                                << (&c - cases) << ")";
  }
}

// The range's notes: every 3 semitones from its bottom, and its top.
TEST(SoundRules, TheRangeIsVisitedEveryThreeSemitonesAndAtBothEnds)
{
  Vantrel::Preset::Info info;
  EXPECT_EQ(Vantrel::Measure::rangeNotes(info).front(), 36);
  EXPECT_EQ(Vantrel::Measure::rangeNotes(info).back(), 84);
  info.lowestNote = 72, info.highestNote = 87;
  EXPECT_EQ(Vantrel::Measure::rangeNotes(info), (std::vector<int>{72, 75, 78, 81, 84, 87}));
  info.lowestNote = 51, info.highestNote = 56;
  EXPECT_EQ(Vantrel::Measure::rangeNotes(info), (std::vector<int>{51, 54, 56}));
  info.lowestNote = 60, info.highestNote = 60;
  EXPECT_EQ(Vantrel::Measure::rangeNotes(info), (std::vector<int>{60}));
}

} // namespace
