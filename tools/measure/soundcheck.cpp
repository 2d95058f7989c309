// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundcheck.hpp"

#include "analysis.hpp"
#include "decay.hpp"
#include "loudness.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace Vantrel {
namespace Measure {

namespace {

using Preset::SoundClass;

// Judges a sound by rendering it under fixed conditions, reducing the audio to figures and holding
// those against the limits of its class. checkSound runs the renders in a set order, fills a
// SoundReport and hands it to rulesFor, which works on the figures alone and adds a result with
// readable text for each test. The comparison with other sounds needs a median from the caller and
// stays apart in loudnessRule. statedFigures and movedFigures take the same report to note figures
// down and to compare them with earlier ones.
constexpr int checkedNotes[] = {36, 48, 60, 72, 84};

double db(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -400.0; }

// Only the text is lowered, so `word` must be given in lower case. This is a substring test:
// "beat" is also found in "Beating".
bool contains(const std::string &text, const std::string &word)
{
  std::string lower = text;
  for (auto &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// The arguments arrive as doubles, so a pattern may use only floating-point conversions; a note
// number is written with %.0f. Arguments the pattern does not use are ignored, and text beyond 255
// characters is cut.
std::string format(const char *pattern, double a, double b = 0, double c = 0)
{
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

} // namespace

StereoRender renderStrike(Host::PluginInstance &instance, int pitch, double sampleRate)
{
  Hits hit;
  hit.pitch = pitch;
  hit.holdSecond = 0.5;
  hit.lengthSecond = 2.0;
  hit.quietDb = 60.0;
  hit.longestSecond = 40.0;
  return renderHits(instance, hit, sampleRate);
}

NoteFigures measureStrike(const StereoRender &render, int note)
{
  NoteFigures f;
  f.note = note;
  const double rate = render.sampleRate;
  // T60, the spectra and the partials use the left channel only, while peak and loudness take
  // both. The peak loop indexes the right channel by the left one's size, which holds because
  // renderHits appends equally many frames to each.
  const auto &signal = render.left;
  f.lengthSecond = double(signal.size()) / rate;
  double peak = 0;
  for (size_t i = 0; i < signal.size(); ++i)
    peak = std::max({peak, double(std::fabs(render.left[i])), double(std::fabs(render.right[i]))});
  f.peakDb = db(peak);
  f.t60Second = schroederT60(signal, rate);
  f.loudnessLufs = integratedLoudness({render.left, render.right}, rate);

  const size_t second = size_t(rate);
  const auto first = spectrogram(signal, rate, 0, second);
  f.centroidHz = centroidHz(first);
  f.lowShare = bandShare(first, 0.0, 500.0);
  f.highShare = bandShare(first, 3000.0, 15000.0);

  // Up to five seconds are searched here, not one, so that a slow swell above 1 kHz is still
  // found. A frame centre before the start counts as 0, and so does a spectrogram without frames.
  const auto early = spectrogram(signal, rate, 0, std::min(signal.size(), 5 * second));
  const auto high = bandEnergy(early, 1000.0, rate);
  const size_t top = size_t(std::max_element(high.begin(), high.end()) - high.begin());
  f.highPeakSecond = high.empty() ? 0.0 : std::max(0.0, early.centreSecond(top));

  f.partials = partials(signal, rate, 0, second);
  return f;
}

bool SoundReport::passed() const
{
  return std::all_of(rules.begin(), rules.end(), [](const RuleResult &r) { return r.passed; });
}

SoundReport checkSound(Host::PluginInstance &instance, SoundClass soundClass,
                       const std::string &name, const std::string &description, double sampleRate)
{
  SoundReport report;
  // In this order on the instance as it was loaded: note 36 is the first note after loading.
  for (int note : checkedNotes)
    report.notes[note] = measureStrike(renderStrike(instance, note, sampleRate), note);

  // quietDb stays 0, so the length is fixed. The strikes fall at 0, 0.125 and so on to 1.875 s,
  // the last is released at 1.9375 s, and about a second is left for the ring.
  Hits fast;
  fast.count = 16;
  fast.intervalSecond = 1.0 / 8.0;
  fast.holdSecond = 1.0 / 16.0;
  fast.lengthSecond = 3.0;
  const auto f = renderHits(instance, fast, sampleRate);
  double peak = 0;
  for (size_t i = 0; i < f.left.size(); ++i)
    peak = std::max({peak, double(std::fabs(f.left[i])), double(std::fabs(f.right[i]))});
  report.fastPeakDb = db(peak);

  Hits repeated;
  repeated.count = 8;
  repeated.intervalSecond = 3.0;
  repeated.holdSecond = 0.5;
  repeated.lengthSecond = 24.0;
  const auto r = renderHits(instance, repeated, sampleRate);
  const size_t interval = size_t(std::llround(3.0 * sampleRate)), second = size_t(sampleRate);
  // At 48 kHz strike i starts at frame i * 144000 and its first 48000 frames are averaged. The
  // floor of 1e-40 turns silence into -400 dB, as db(0) does, which keeps the spread in rule 2 a
  // finite number.
  for (size_t i = 0; i < 8; ++i) {
    double sum = 0;
    for (size_t k = i * interval; k < i * interval + second && k < r.left.size(); ++k)
      sum += double(r.left[k]) * r.left[k];
    report.repeatRmsDb.push_back(10.0 * std::log10(std::max(sum / double(second), 1e-40)));
  }

  report.rules = rulesFor(report, soundClass, name, description);
  return report;
}

std::vector<RuleResult> rulesFor(const SoundReport &report, SoundClass soundClass,
                                 const std::string &name, const std::string &description)
{
  std::vector<RuleResult> rules;
  auto rule = [&](int number, bool passed, const std::string &text) {
    rules.push_back({number, passed, text});
  };
  // A note missing from the report reads as default figures, so rule 1 fails on its peak of 0 dBFS
  // instead of the lookup throwing.
  auto at = [&](int note) -> const NoteFigures & {
    static const NoteFigures none{};
    const auto found = report.notes.find(note);
    return found == report.notes.end() ? none : found->second;
  };

  // Rule 1: level.
  for (int note : checkedNotes)
    rule(1, at(note).peakDb <= -1.0,
         format("peak at %.0f: %.1f dBFS (at most -1)", note, at(note).peakDb));
  rule(1, report.fastPeakDb <= -1.0,
       format("peak of 16 strikes at 8 per second: %.1f dBFS (at most -1)", report.fastPeakDb));

  // Rule 2: repeatability.
  if (report.repeatRmsDb.empty()) {
    rule(2, false, "no repeated strikes measured");
  } else {
    // The iterators may be dereferenced only because the empty list was handled above.
    const auto [low, high] =
      std::minmax_element(report.repeatRmsDb.begin(), report.repeatRmsDb.end());
    rule(2, *high - *low <= 3.0,
         format("8 strikes 3 s apart: RMS %.1f to %.1f dB, a spread of %.1f dB (at most 3)", *low,
                *high, *high - *low));
  }

  const auto &at60 = at(60);
  if (soundClass == SoundClass::tonal) {
    // Rule 3: the played note, no beating, a ring in the upper register.
    const bool beats = contains(description, "beat");
    for (int note : {48, 60, 72}) {
      const auto &p = at(note).partials;
      if (p.empty()) {
        rule(3, false, format("no partials at %.0f", note));
        continue;
      }
      const double hz = noteHz(note);
      double best = 1e9;
      int octave = 0;
      // The partial may also sit an octave below or above the note; the nearest of the three
      // counts. At 2.01 times the note's frequency it is 1209 cents from the note but about 9 from
      // the octave above, so it passes and the text adds "+1 octave".
      for (int k = -1; k <= 1; ++k) {
        const double c = cents(hz * std::pow(2.0, k), p.front().hz);
        if (std::fabs(c) < std::fabs(best)) best = c, octave = k;
      }
      rule(3, std::fabs(best) <= 20.0,
           format("lowest strong partial at %.0f: %.1f Hz, %+.0f cents from the note", note,
                  p.front().hz, best)
             + (octave ? format(" %+.0f octave", octave) : std::string()) + " (within 20)");
      // The list runs upwards in frequency, so neighbours are the closest pairs: 440 and 450 Hz
      // lie about 39 cents apart and fail. With a single partial `closest` would stay at 1e9,
      // hence the size test below.
      double closest = 1e9, where = 0;
      for (size_t i = 1; i < p.size(); ++i) {
        const double c = cents(p[i - 1].hz, p[i].hz);
        if (c < closest) closest = c, where = p[i - 1].hz;
      }
      if (p.size() > 1 && !beats)
        rule(3, closest >= 50.0,
             format("closest strong partials at %.0f: %.0f cents apart near %.0f Hz (at least 50)",
                    note, closest, where));
    }
    const double t60 = at(84).t60Second;
    rule(3, t60 >= 0.4, format("T60 at 84: %.2f s (at least 0.4)", t60));
  }

  const bool cymbalLike = soundClass == SoundClass::cymbal || soundClass == SoundClass::hat;
  if (cymbalLike) {
    // Rule 4: bright. A ride and the pedal hat may be darker.
    const bool darker = (soundClass == SoundClass::cymbal && contains(name, "ride"))
      || (soundClass == SoundClass::hat && contains(name, "pedal"));
    const double least = darker ? 0.30 : 0.40;
    rule(4, at60.highShare >= least,
         format("3-15 kHz at 60: %.0f %% of the first second (at least %.0f %%)",
                100.0 * at60.highShare, 100.0 * least));
  }

  if (soundClass != SoundClass::tonal) {
    // Rule 5: the keyboard does not change an unpitched instrument.
    for (int note : {36, 84}) {
      const double d = at(note).loudnessLufs - at60.loudnessLufs;
      rule(5, std::fabs(d) <= 6.0,
           format("loudness at %.0f: %+.1f LU from note 60 (within 6)", note, d));
    }
    for (int note : {48, 72}) {
      // With a centroid of 4000 Hz at note 60, 2400 to 6400 Hz pass. A centroid of 0 there gives a
      // ratio of 0, which fails, instead of a division by zero.
      const double ratio = at60.centroidHz > 0 ? at(note).centroidHz / at60.centroidHz : 0;
      rule(5, ratio >= 0.6 && ratio <= 1.6,
           format("centroid at %.0f: %.2f x note 60's (0.6 to 1.6)", note, ratio));
    }
  }

  if (soundClass == SoundClass::gong) {
    // Rule 6: the bloom.
    rule(6, at60.highPeakSecond >= 0.15,
         format("energy above 1 kHz peaks at %.2f s (at least 0.15)", at60.highPeakSecond));
    rule(6, at60.lowShare <= 0.70,
         format("below 500 Hz at 60: %.0f %% (at most 70 %%)", 100.0 * at60.lowShare));
  }

  if (soundClass == SoundClass::hat) {
    // Rule 7: a closed hat stays closed across the keyboard; an open one rings.
    const bool open = contains(name, "open");
    for (int note : checkedNotes) {
      const double t60 = at(note).t60Second;
      // A T60 of 0 stands for a sound without a measured decay, so the closed case also asks for
      // more than 0; otherwise such a sound would pass as the shortest of all.
      if (open)
        rule(7, t60 >= 0.5 && t60 <= 2.5, format("T60 at %.0f: %.2f s (0.5 to 2.5)", note, t60));
      else rule(7, t60 > 0 && t60 <= 0.35, format("T60 at %.0f: %.2f s (at most 0.35)", note, t60));
    }
  }
  return rules;
}

RuleResult loudnessRule(double loudnessLufs, double setMedianLufs)
{
  // vantrel-soundcheck's closing summary has the same limit of 3 written out, so the two must
  // change together.
  const double d = loudnessLufs - setMedianLufs;
  return {1, std::fabs(d) <= 3.0,
          format("loudness at 60: %.1f LUFS, %+.1f LU from the set's median %.1f (within 3)",
                 loudnessLufs, d, setMedianLufs)};
}

// Taken by value because it is sorted here. An even count averages the middle pair: -20, -18, -17
// and -11 give -17.5.
double median(std::vector<double> values)
{
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::vector<Preset::StatedFigures> statedFigures(const SoundReport &report)
{
  std::vector<Preset::StatedFigures> out;
  for (int note : {36, 60, 84}) {
    const auto found = report.notes.find(note);
    if (found == report.notes.end()) continue;
    const auto &f = found->second;
    // Filled by position, so the order must follow the members of Preset::StatedFigures; swapping
    // two of the numbers would still compile.
    out.push_back({note, f.t60Second, f.centroidHz, f.lowShare, f.highShare, f.loudnessLufs});
  }
  return out;
}

std::vector<std::string> movedFigures(const std::vector<Preset::StatedFigures> &stated,
                                      const SoundReport &report)
{
  std::vector<std::string> moved;
  for (const auto &s : stated) {
    const auto found = report.notes.find(s.note);
    if (found == report.notes.end()) {
      moved.push_back(format("note %.0f was not measured", s.note));
      continue;
    }
    const auto &m = found->second;
    // The allowed change is a quarter of the stated value or `slack`, whichever is larger. A
    // stated T60 of 2 s holds from 1.5 to 2.5 s; for a share of 0.02 the quarter is only 0.005, so
    // the slack of 0.01 applies and 0.029 still holds. With no slack and a stated 0, any other
    // value counts as moved.
    auto relative = [&](const char *what, double was, double now, double slack) {
      if (std::fabs(now - was) > std::max(0.25 * std::fabs(was), slack))
        moved.push_back(format("at %.0f: ", s.note) + what
                        + format(" %.4g, stated %.4g", now, was));
    };
    relative("T60 (s)", s.t60Second, m.t60Second, 0.0);
    relative("centroid (Hz)", s.centroidHz, m.centroidHz, 0.0);
    relative("share below 500 Hz", s.lowShare, m.lowShare, 0.01);
    relative("share in 3-15 kHz", s.highShare, m.highShare, 0.01);
    // The limit is the same in dB both ways, so the power may rise to 1.25 times the stated one or
    // fall to 0.8 of it.
    if (std::fabs(m.loudnessLufs - s.loudnessLufs) > 10.0 * std::log10(1.25))
      moved.push_back(
        format("at %.0f: loudness %.1f LUFS, stated %.1f", s.note, m.loudnessLufs, s.loudnessLufs));
  }
  return moved;
}

} // namespace Measure
} // namespace Vantrel
