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

// Struck in this order by `checkSound`. The notes `rulesFor` asks for by number (36, 48, 60, 72,
// 84) have to be in this list, or its lookup falls back to all-zero figures.
constexpr int checkedNotes[] = {36, 48, 60, 72, 84};

// For amplitudes: 0.5 gives about -6 dB. Zero gives -400 instead of minus infinity, so differences
// and printed lines stay finite. Powers go through `powerDb`.
double db(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -400.0; }

// `text` is lowered here but `word` is not, so callers must pass `word` in lower case. It matches
// substrings: "beat" is also found in "beating".
bool contains(const std::string &text, const std::string &word)
{
  std::string lower = text;
  for (auto &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// Every value travels as a double, so patterns need floating conversions, and note numbers print
// with %.0f. A pattern may use fewer than three values. Text beyond 255 characters is cut off, and
// strings are joined on by the callers.
std::string format(const char *pattern, double a, double b = 0, double c = 0)
{
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

} // namespace

// Velocity and count stay at the defaults of `Hits`: one strike at 1.0. The numbers have to agree
// with what the `strike` lambda in the second `checkSound` uses for a 0.5 s hold, or the checked
// notes and the range notes stop being comparable.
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

// Peak and loudness take both channels, while decay, spectrum and partials are read from the left
// one. The right channel must be at least as long as the left, whose size bounds the loop, and the
// sample rate must not be zero.
NoteFigures measureStrike(const StereoRender &render, int note)
{
  NoteFigures f;
  f.note = note;
  const double rate = render.sampleRate;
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

  // The search for the high band's peak covers at most the first 5 s, a wider window than the
  // one-second spectrum above, so that a slow bloom is still found.
  const auto early = spectrogram(signal, rate, 0, std::min(signal.size(), 5 * second));
  const auto high = bandEnergy(early, 1000.0, rate);
  const size_t top = size_t(std::max_element(high.begin(), high.end()) - high.begin());
  // Of equally loud frames the first one counts. The test for an empty band has to come before
  // `top` is used, since there is then no frame to ask for its time; a negative centre is raised
  // to 0.
  f.highPeakSecond = high.empty() ? 0.0 : std::max(0.0, early.centreSecond(top));

  f.partials = partials(signal, rate, 0, second);
  return f;
}

// An empty rule list also counts as passed, so the answer means something only once `checkSound`
// has filled `rules`.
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

  // The last of the 16 note-ons falls at 15/8 = 1.875 s, so 3 s leaves over a second of tail in
  // which the piled-up sound can still peak. `quietDb` stays 0, which keeps the length fixed.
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

  // Eight intervals of 3 s make 24 s, so the last strike, at 21 s, has as much room to ring as the
  // others.
  Hits repeated;
  repeated.count = 8;
  repeated.intervalSecond = 3.0;
  repeated.holdSecond = 0.5;
  repeated.lengthSecond = 24.0;
  const auto r = renderHits(instance, repeated, sampleRate);
  const size_t interval = size_t(std::llround(3.0 * sampleRate)), second = size_t(sampleRate);
  // Strike i is read from i * interval, at 48 kHz every 144000 frames, over one second. The sum is
  // divided by the full second even if the render ends early, so absent frames count as silence.
  for (size_t i = 0; i < 8; ++i) {
    double sum = 0;
    for (size_t k = i * interval; k < i * interval + second && k < r.left.size(); ++k)
      sum += double(r.left[k]) * r.left[k];
    // Ten times the logarithm of a mean square is the RMS level: 0.01 gives -20 dB. The floor of
    // 1e-40 turns silence into -400 dB, as in `db`.
    report.repeatRmsDb.push_back(10.0 * std::log10(std::max(sum / double(second), 1e-40)));
  }

  // Comes last because `rulesFor` reads only what has been stored in the report by now.
  report.rules = rulesFor(report, soundClass, name, description);
  return report;
}

// Works on the report alone and plays nothing. A failed rule does not end the run: each check adds
// its own line, so one note can yield several results under the same number.
std::vector<RuleResult> rulesFor(const SoundReport &report, SoundClass soundClass,
                                 const std::string &name, const std::string &description)
{
  std::vector<RuleResult> rules;
  auto rule = [&](int number, bool passed, const std::string &text) {
    rules.push_back({number, passed, text});
  };
  // A note absent from the report reads as zeros instead of throwing. Its peak of 0 dBFS then
  // fails the level rule, so the gap shows. The explicit reference return type avoids copying the
  // figures and their partials.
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
    // Without this branch the iterators from `minmax_element` would be the end of an empty list,
    // and reading through them is undefined.
    rule(2, false, "no repeated strikes measured");
  } else {
    const auto [low, high] =
      std::minmax_element(report.repeatRmsDb.begin(), report.repeatRmsDb.end());
    // Compares the extremes, not neighbours: strikes from -22.5 to -20.0 dB spread 2.5 dB and
    // pass, whatever their order.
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
      // Tries the octave below, the note and the octave above, and keeps the smallest error. For a
      // note at 262 Hz with its lowest partial at 524 Hz, k = 0 is 1200 cents off and k = 1 is
      // exact, so the text adds "+1 octave".
      const double hz = noteHz(note);
      double best = 1e9;
      int octave = 0;
      for (int k = -1; k <= 1; ++k) {
        const double c = cents(hz * std::pow(2.0, k), p.front().hz);
        if (std::fabs(c) < std::fabs(best)) best = c, octave = k;
      }
      rule(3, std::fabs(best) <= 20.0,
           format("lowest strong partial at %.0f: %.1f Hz, %+.0f cents from the note", note,
                  p.front().hz, best)
             + (octave ? format(" %+.0f octave", octave) : std::string()) + " (within 20)");
      // Comparing neighbours is enough because the partials come in rising frequency. `where`
      // keeps the lower one of the closest pair.
      double closest = 1e9, where = 0;
      for (size_t i = 1; i < p.size(); ++i) {
        const double c = cents(p[i - 1].hz, p[i].hz);
        if (c < closest) closest = c, where = p[i - 1].hz;
      }
      // With a single partial, or a description that mentions beating, no result is added at all,
      // so the number of rule 3 lines varies between sounds.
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
    // The lower limit depends on class and name together: "ride" counts for a cymbal only and
    // "pedal" for a hat only.
    const double least = darker ? 0.30 : 0.40;
    rule(4, at60.highShare >= least,
         format("3-15 kHz at 60: %.0f %% of the first second (at least %.0f %%)",
                100.0 * at60.highShare, 100.0 * least));
  }

  if (soundClass != SoundClass::tonal) {
    // Rule 5: the keyboard does not change an unpitched instrument.
    for (int note : {36, 84}) {
      // A silent note has a loudness of minus infinity, so the difference is infinite and fails.
      // If note 60 is silent as well, the difference is not a number, and the comparison is false
      // again.
      const double d = at(note).loudnessLufs - at60.loudnessLufs;
      rule(5, std::fabs(d) <= 6.0,
           format("loudness at %.0f: %+.1f LU from note 60 (within 6)", note, d));
    }
    for (int note : {48, 72}) {
      // A centroid of 0 at note 60 gives a ratio of 0, which lies outside the limits and fails
      // without a division by zero.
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
      // A T60 of 0 stands for a sound that does not decay. The closed hat's test therefore also
      // asks for more than 0, or an endless sound would pass as a very short one.
      const double t60 = at(note).t60Second;
      if (open)
        rule(7, t60 >= 0.5 && t60 <= 2.5, format("T60 at %.0f: %.2f s (0.5 to 2.5)", note, t60));
      else rule(7, t60 > 0 && t60 <= 0.35, format("T60 at %.0f: %.2f s (at most 0.35)", note, t60));
    }
  }
  return rules;
}

// Takes the median from the caller, since one report knows nothing of the other presets. A sound
// at -23 LUFS in a set with median -20.5 is 2.5 LU low and passes; a silent one is infinitely far
// off and fails.
RuleResult loudnessRule(double loudnessLufs, double setMedianLufs)
{
  const double d = loudnessLufs - setMedianLufs;
  return {1, std::fabs(d) <= 3.0,
          format("loudness at 60: %.1f LUFS, %+.1f LU from the set's median %.1f (within 3)",
                 loudnessLufs, d, setMedianLufs)};
}

// Taken by value because it is sorted here. An even count averages the middle two: 1, 2, 4, 9
// gives 3. An empty list gives 0.
double median(std::vector<double> values)
{
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Notes that were not measured are left out, so the result can have fewer than three entries. The
// values are filled in by position and must follow the member order of `StatedFigures`.
std::vector<Preset::StatedFigures> statedFigures(const SoundReport &report)
{
  std::vector<Preset::StatedFigures> out;
  for (int note : {36, 60, 84}) {
    const auto found = report.notes.find(note);
    if (found == report.notes.end()) continue;
    const auto &f = found->second;
    out.push_back({note, f.t60Second, f.centroidHz, f.lowShare, f.highShare, f.loudnessLufs});
  }
  return out;
}

// The stated list leads: a stated note without a measurement is reported, while a measured note
// that was not stated goes unmentioned.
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
    // The limit is the larger of 25 % of the stated value and `slack`. For a stated share of 0.02
    // a quarter is only 0.005, so the slack of 0.01 decides: 0.028 holds and 0.031 has moved. With
    // no slack, a stated 0 tolerates no change.
    auto relative = [&](const char *what, double was, double now, double slack) {
      if (std::fabs(now - was) > std::max(0.25 * std::fabs(was), slack))
        moved.push_back(format("at %.0f: ", s.note) + what
                        + format(" %.4g, stated %.4g", now, was));
    };
    relative("T60 (s)", s.t60Second, m.t60Second, 0.0);
    relative("centroid (Hz)", s.centroidHz, m.centroidHz, 0.0);
    relative("share below 500 Hz", s.lowShare, m.lowShare, 0.01);
    relative("share in 3-15 kHz", s.highShare, m.highShare, 0.01);
    // A power ratio of 1.25 is 0.97 dB. If only one of the two loudnesses is minus infinity the
    // figure has moved; if both are, the comparison is false and nothing is reported.
    if (std::fabs(m.loudnessLufs - s.loudnessLufs) > 10.0 * std::log10(1.25))
      moved.push_back(
        format("at %.0f: loudness %.1f LUFS, stated %.1f", s.note, m.loudnessLufs, s.loudnessLufs));
  }
  return moved;
}

} // namespace Measure
} // namespace Vantrel

namespace Vantrel {
namespace Measure {

namespace {

constexpr double rangeStep = 3;
constexpr double pi = 3.14159265358979323846;

// Mean power of [from, to) of one channel; 0 outside it.
double meanPower(const std::vector<float> &x, size_t from, size_t to)
{
  // The end is cut to the signal, so the mean covers only samples that exist. A stretch starting
  // past the end gives 0, which `powerDb` turns into -400 dB.
  to = std::min(to, x.size());
  if (from >= to) return 0.0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return sum / double(to - from);
}

// The counterpart of `db` for powers: 0.01 here and an amplitude of 0.1 there both give -20 dB.
double powerDb(double power) { return power > 0 ? 10.0 * std::log10(power) : -400.0; }

// Mean power of consecutive frames of `frame` samples.
std::vector<double> framePowers(const std::vector<float> &x, size_t frame)
{
  std::vector<double> out;
  // A tail shorter than a frame is dropped, so entry i starts exactly at sample i * frame. `frame`
  // must be at least 1 or the loop would not advance; callers clamp it.
  for (size_t i = 0; i + frame <= x.size(); i += frame) out.push_back(meanPower(x, i, i + frame));
  return out;
}

double peakOf(const StereoRender &r)
{
  double peak = 0;
  for (size_t i = 0; i < r.left.size(); ++i)
    peak = std::max({peak, double(std::fabs(r.left[i])), double(std::fabs(r.right[i]))});
  return db(peak);
}

// Time of the loudest 10 ms, from the note-on.
double loudestSecond(const std::vector<float> &x, double rate)
{
  const size_t frame = std::max<size_t>(1, size_t(0.01 * rate));
  const auto p = framePowers(x, frame);
  if (p.empty()) return 0.0;
  // The result is the start of the earliest loudest frame, in steps of 10 ms: at 48 kHz, frame 12
  // of 480 samples gives 0.12 s.
  const size_t top = size_t(std::max_element(p.begin(), p.end()) - p.begin());
  return double(top * frame) / rate;
}

// Loudness of the first second of both channels.
double firstSecondLoudness(const StereoRender &r)
{
  // The clamp keeps the iterators inside a render shorter than a second. The left channel's length
  // is used for both.
  const size_t n = std::min(r.left.size(), size_t(r.sampleRate));
  return integratedLoudness({std::vector<float>(r.left.begin(), r.left.begin() + long(n)),
                             std::vector<float>(r.right.begin(), r.right.begin() + long(n))},
                            r.sampleRate);
}

// A fourth-order Butterworth high-pass (two biquads), to isolate a band's decay.
std::vector<float> highPassed(const std::vector<float> &x, double rate, double cutoffHz)
{
  // These two Q values make the cascade maximally flat. Filtering happens in place, so the second
  // pass takes the first one's output, and each pass starts from cleared history. The cutoff must
  // lie below half the sample rate.
  std::vector<float> y = x;
  for (const double q : {0.54119610, 1.3065630}) {
    const double w = 2.0 * pi * cutoffHz / rate, alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w), a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto &v : y) {
      // `out` needs the old history, so it is computed first; then each older value is overwritten
      // before the newer one.
      const double in = v, out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = in, y2 = y1, y1 = out;
      v = float(out);
    }
  }
  return y;
}

// A window of 0.05 s at 48 kHz is 2400 samples, less than the default frame of 4096, so callers
// with short windows pass a smaller `frameSize`.
double shareOf(const std::vector<float> &x, double rate, double fromSecond, double lengthSecond,
               double lowHz, double highHz, size_t frameSize = 4096)
{
  const size_t start = size_t(std::max(0.0, fromSecond) * rate);
  const size_t length = std::max<size_t>(1, size_t(lengthSecond * rate));
  return bandShare(spectrogram(x, rate, start, length, frameSize), lowHz, highHz);
}

// Strikes in the first 3 s: a 10 ms frame 6 dB or more above the quietest of the 50 ms before
// it, within 30 dB of the loudest, 50 ms or more after the last one. A ring's own flutter rises
// less than that; a new strike on a ringing sound more.
std::vector<double> strikeTimes(const std::vector<float> &x, double rate)
{
  const size_t frame = std::max<size_t>(1, size_t(0.01 * rate));
  auto p = framePowers(x, frame);
  // 300 frames of 10 ms are the first 3 s. Cutting here also means that the loudest frame is
  // sought only within them.
  p.resize(std::min(p.size(), size_t(300)));
  std::vector<double> times;
  if (p.empty()) return times;
  const double loudest = powerDb(*std::max_element(p.begin(), p.end()));
  double last = -1;
  for (size_t i = 0; i < p.size(); ++i) {
    const double level = powerDb(p[i]);
    if (level < loudest - 30.0) continue;
    // The first frame has nothing before it and is compared with -400 dB, so a sound that starts
    // at once counts as a strike at 0 s. In complete silence the rise is 0 dB and nothing is
    // found.
    double before = -400.0;
    if (i > 0) {
      before = 1e9;
      // Taking the quietest of up to five frames, not just the previous one, also catches an
      // attack that climbs over several frames: steps of 2 dB reach the 6 dB after three.
      for (size_t k = i >= 5 ? i - 5 : 0; k < i; ++k) before = std::min(before, powerDb(p[k]));
    }
    const double t = double(i * frame) / rate;
    if (level - before >= 6.0 && (last < 0 || t - last >= 0.05)) {
      times.push_back(t);
      last = t;
    }
  }
  return times;
}

// The strong partial nearest the note or one of its octaves, in cents from it.
void pitchOf(const std::vector<Partial> &p, int note, RangeFigures &g)
{
  // Unlike rule 3 in `rulesFor`, which looks at the lowest partial, this tries each strong partial
  // against four octaves and keeps the best match.
  const double hz = noteHz(note);
  double best = 1e9;
  for (const auto &partial : p)
    for (int k = -1; k <= 2; ++k) {
      const double c = cents(hz * std::pow(2.0, k), partial.hz);
      if (std::fabs(c) < std::fabs(best)) best = c, g.pitchHz = partial.hz;
    }
  // Without partials this stays 1e9 and `pitchHz` stays 0, which rule 8 takes as a failure.
  g.pitchCents = best;
  // With fewer than two partials `closestCents` keeps its default of 1e9, which `rangeRulesFor`
  // recognises and skips.
  for (size_t i = 1; i < p.size(); ++i) {
    const double c = cents(p[i - 1].hz, p[i].hz);
    if (c < g.closestCents) g.closestCents = c, g.closestHz = p[i - 1].hz;
  }
}

RangeFigures rangeFigures(const StereoRender &r, int note, bool tonal)
{
  RangeFigures g;
  g.note = note;
  g.peakDb = peakOf(r);
  g.t60Second = schroederT60(r.left, r.sampleRate);
  g.loudnessLufs = integratedLoudness({r.left, r.right}, r.sampleRate);
  if (tonal)
    pitchOf(partials(r.left, r.sampleRate, 0, size_t(r.sampleRate), size_t(1) << 20), note, g);
  return g;
}

} // namespace

// The RMS of 2.5 ms frames about their 52.5 ms running mean, in percent of that mean. Steady
// noise flutters too, so the figure compares sounds rather than standing alone.
double roughness(const std::vector<float> &x, double rate)
{
  // Low partials must go before the level is taken in 2.5 ms frames. One period of a 100 Hz
  // partial spans four frames, so its own waveform would read as flutter.
  const auto high = highPassed(x, rate, 3000.0);
  const size_t frame = std::max<size_t>(1, size_t(0.0025 * rate));
  // Skips the first 50 ms, where the attack itself changes the level quickly. At 48 kHz a frame is
  // 120 samples, so this is frames 20 to 419; a shorter signal gives 0 instead of a figure from
  // fewer frames.
  const size_t from = size_t(0.05 * rate) / frame, count = size_t(1.0 * rate) / frame;
  const auto p = framePowers(high, frame);
  if (p.size() < from + count) return 0.0;
  std::vector<double> level(count);
  for (size_t k = 0; k < count; ++k) level[k] = std::sqrt(p[from + k]);
  constexpr size_t half = 10; // 21 frames: 52.5 ms
  double flutter = 0, mean = 0;
  size_t n = 0;
  // Only frames with ten neighbours on both sides are used, so each running mean is centred: 380
  // of 400 frames.
  for (size_t k = half; k + half < count; ++k) {
    double trend = 0;
    for (size_t j = k - half; j <= k + half; ++j) trend += level[j];
    trend /= double(2 * half + 1);
    flutter += (level[k] - trend) * (level[k] - trend);
    mean += trend;
    ++n;
  }
  if (n == 0 || mean <= 0) return 0.0;
  // An RMS deviation of 0.005 about a mean level of 0.1 gives 5 %. Dividing by the mean makes the
  // figure independent of how loud the sound is.
  return 100.0 * std::sqrt(flutter / double(n)) / (mean / double(n));
}

// A negative `lowestNote` means that no range is stated. The loop stops short of the top, which is
// then added once: 40 to 50 gives 40, 43, 46, 49, 50. The list is never empty, so callers may use
// its front and back.
std::vector<int> rangeNotes(const Preset::Info &info)
{
  const int low = info.lowestNote >= 0 ? info.lowestNote : 36;
  const int high = info.lowestNote >= 0 ? info.highestNote : 84;
  std::vector<int> notes;
  for (int n = low; n < high; n += int(rangeStep)) notes.push_back(n);
  notes.push_back(high);
  return notes;
}

// Runs the shorter check first, so note 36 is still the first one played after loading. Then come
// the renders for range, pad and fast strikes, the signatures, and last the rules that read them.
SoundReport checkSound(Host::PluginInstance &instance, const Preset::Info &info,
                       const std::string &name, const std::string &description, double sampleRate)
{
  SoundReport report = checkSound(instance, info.soundClass, name, description, sampleRate);
  const bool tonal = info.soundClass == SoundClass::tonal;
  const int reference = info.referenceNote >= 0 ? info.referenceNote : 60;
  auto strike = [&](int note, double hold, double longest) {
    Hits h;
    h.pitch = note;
    h.holdSecond = hold;
    // A 2 s hold gets at least 3 s, which keeps the choke window, 2.30 to 2.35 s, inside the
    // render even when the sound falls silent early.
    h.lengthSecond = std::max(2.0, hold + 1.0);
    h.quietDb = 60.0;
    h.longestSecond = longest;
    return renderHits(instance, h, sampleRate);
  };
  const auto notes = rangeNotes(info);
  for (int note : notes) report.range[note] = rangeFigures(strike(note, 0.5, 40.0), note, tonal);

  // Rendered on its own because the reference note need not lie on the 3-semitone grid; the
  // signature figures below reuse this audio.
  const auto held = strike(reference, 0.5, 40.0);
  report.reference = rangeFigures(held, reference, tonal);

  // Rule 10: a drum pad's 30 ms against a held 2 s.
  const auto shortNote = strike(reference, 0.03, 40.0), longNote = strike(reference, 2.0, 40.0);
  auto &pad = report.pad;
  pad.shortT60 = schroederT60(shortNote.left, sampleRate);
  pad.longT60 = schroederT60(longNote.left, sampleRate);
  pad.shortLoudness = firstSecondLoudness(shortNote);
  pad.longLoudness = firstSecondLoudness(longNote);
  pad.shortPeakDb = peakOf(shortNote);
  // At 48 kHz the release is at frame 96000. Frames 110400 to 112800 are set against 93600 to
  // 96000: a fall from -20 to -70 dB gives -50.
  const size_t release = size_t(2.0 * sampleRate), window = size_t(0.05 * sampleRate);
  pad.chokeDb = powerDb(meanPower(longNote.left, release + size_t(0.3 * sampleRate),
                                  release + size_t(0.3 * sampleRate) + window))
    - powerDb(meanPower(longNote.left, release - window, release));

  // Rule 11: fast figures at the ends of the range and the reference note.
  for (int note : {notes.front(), reference, notes.back()}) {
    // The reference note may also be an end of the range; it is then rendered once.
    if (report.fastPeakDbAt.count(note)) continue;
    Hits fast;
    fast.pitch = note;
    fast.count = 16;
    fast.intervalSecond = 1.0 / 8.0;
    fast.holdSecond = 1.0 / 16.0;
    fast.lengthSecond = 3.0;
    report.fastPeakDbAt[note] = peakOf(renderHits(instance, fast, sampleRate));
  }

  // The signature figures, at the reference note.
  auto &sig = report.signature;
  const auto &x = held.left;
  const double rate = sampleRate;
  // The keys must be spelled exactly as the figures in `info.signatures`, because `rangeRulesFor`
  // looks them up by name and fails a figure it cannot find.
  sig["T60"] = {report.reference.t60Second};
  // The minimum over the range; a note whose T60 is 0 pulls it down to 0.
  double shortest = 1e9;
  for (const auto &[note, g] : report.range) shortest = std::min(shortest, g.t60Second);
  sig["T60 over range"] = {shortest};
  sig["high T60"] = {schroederT60(highPassed(x, rate, 3000.0), rate)};
  sig["roughness"] = {roughness(x, rate)};
  const auto first = spectrogram(x, rate, 0, size_t(rate));
  sig["3-15 kHz"] = {100.0 * bandShare(first, 3000.0, 15000.0)};
  sig["centroid"] = {centroidHz(first)};
  sig["attack 3-15 kHz"] = {100.0 * shareOf(x, rate, 0, 0.05, 3000.0, 15000.0, 1024)};
  sig["3-15 kHz after peak"] = {100.0
                                * shareOf(x, rate, loudestSecond(x, rate), 1.0, 3000.0, 15000.0)};
  sig["above 2 kHz early"] = {100.0 * shareOf(x, rate, 0, 0.3, 2000.0, 1e9, 2048)};
  sig["above 2 kHz late"] = {100.0 * shareOf(x, rate, 0.3, 1.0, 2000.0, 1e9)};
  // One value each for the 30 ms, 0.5 s and 2 s holds. Rule 12 wants all three within the limits,
  // so the peak may not wander with the hold.
  sig["peak time"] = {loudestSecond(shortNote.left, rate), loudestSecond(x, rate),
                      loudestSecond(longNote.left, rate)};

  Hits figure;
  figure.pitch = reference;
  figure.count = 8;
  figure.intervalSecond = 0.25;
  figure.holdSecond = 0.125;
  figure.lengthSecond = 2.5;
  const auto f = renderHits(instance, figure, sampleRate);
  std::vector<double> rises;
  // Each stroke's loudest 5 ms within 50 ms of its onset is set against the mean of the 20 ms
  // before it. Counting starts at the second stroke, since the first has no wash before it and its
  // window would start below zero.
  const size_t quarter = size_t(0.25 * rate), frame = size_t(0.005 * rate);
  for (size_t k = 1; k < 8; ++k) {
    const size_t onset = k * quarter;
    double after = 0;
    for (size_t i = onset; i + frame <= onset + size_t(0.05 * rate); i += frame)
      after = std::max(after, meanPower(f.left, i, i + frame));
    rises.push_back(powerDb(after)
                    - powerDb(meanPower(f.left, onset - size_t(0.02 * rate), onset)));
  }
  // The median of the seven rises keeps one odd stroke from deciding the figure.
  sig["stroke over wash"] = {median(rises)};

  const auto strong = partials(x, rate, 0, size_t(rate));
  sig["second partial"] = {strong.size() > 1 ? strong[1].hz / strong[0].hz : 0.0};
  double off = 0;
  if (strong.size() > 1) {
    // Sorted as a copy, because `strong.front()` further down must still be the lowest partial.
    auto byLevel = strong;
    std::sort(byLevel.begin(), byLevel.end(),
              [](const Partial &a, const Partial &b) { return a.db > b.db; });
    const double r =
      std::max(byLevel[0].hz, byLevel[1].hz) / std::min(byLevel[0].hz, byLevel[1].hz);
    off = 1e9;
    // Finds the nearest ratio p/q with both up to 6, as a deviation in percent. For r = 1.51 the
    // best is 3/2, since 1.51 * 2 / 3 = 1.0067, which is 0.67 % off.
    for (int p = 1; p <= 6; ++p)
      for (int q = 1; q <= 6; ++q) off = std::min(off, 100.0 * std::fabs(r * q / p - 1.0));
  }
  sig["strongest pair off simple ratio"] = {off};
  const auto all = partials(x, rate, 0, size_t(rate), size_t(1) << 18, 60.0);
  for (const auto &s : info.signatures) {
    // `signatureUnit` sets this for figures that name a partial by its ratio. It stays 0 for the
    // others, which are passed over here.
    double ratio = 0;
    Preset::signatureUnit(s.figure, &ratio);
    if (ratio <= 0) continue;
    // Remains -100 when no partial lies near the wanted one, so a figure asking for a minimum
    // level fails.
    double level = -100.0;
    if (!strong.empty() && !all.empty()) {
      const double f0 = strong.front().hz;
      const auto near = [&](double hz) {
        return std::min_element(all.begin(), all.end(), [&](const Partial &a, const Partial &b) {
          return std::fabs(a.hz - hz) < std::fabs(b.hz - hz);
        });
      };
      // Levels are relative to the entry of `all` nearest the lowest strong partial, so both sides
      // of the difference come from the same list.
      const double base = near(f0)->db;
      // Accepts 4 % either way and keeps the loudest: with f0 at 200 Hz and a ratio of 2.5,
      // partials from 480 to 520 Hz count.
      for (const auto &p : all)
        if (std::fabs(p.hz / (ratio * f0) - 1.0) <= 0.04) level = std::max(level, p.db - base);
    }
    sig[s.figure] = {level};
  }
  const auto times = strikeTimes(x, rate);
  sig["strikes"] = {double(times.size())};
  sig["strike span"] = {times.size() > 1 ? times.back() - times.front() : 0.0};

  // Needs the finished signature map. The results are appended, so rules 1 to 7 from the first
  // check stay in front.
  auto more = rangeRulesFor(report, info, description);
  report.rules.insert(report.rules.end(), more.begin(), more.end());
  return report;
}

std::vector<RuleResult> rangeRulesFor(const SoundReport &report, const Preset::Info &info,
                                      const std::string &description)
{
  std::vector<RuleResult> rules;
  auto rule = [&](int number, bool passed, const std::string &text) {
    rules.push_back({number, passed, text});
  };
  const bool tonal = info.soundClass == SoundClass::tonal;
  const bool texture = info.soundClass == SoundClass::texture;
  // Hats and textures are excused from the minimum T60 of rule 9, but not from its loudness limit.
  const bool ringsShort = info.soundClass == SoundClass::hat || texture;
  const bool beats = contains(description, "beat");
  const double referenceLufs = report.reference.loudnessLufs;

  for (const auto &[note, g] : report.range) {
    if (tonal)
      rule(8, g.pitchHz > 0 && std::fabs(g.pitchCents) <= tuningToleranceCents,
           format("pitch at %.0f: %.1f Hz, %+.1f cents from the note or an octave", note, g.pitchHz,
                  g.pitchCents)
             + format(" (within %.0f)", tuningToleranceCents));
    if (!ringsShort)
      rule(9, g.t60Second >= 0.5, format("T60 at %.0f: %.2f s (at least 0.5)", note, g.t60Second));
    const double d = g.loudnessLufs - referenceLufs;
    rule(9, std::fabs(d) <= 6.0,
         format("loudness at %.0f: %+.1f LU from the reference note's %.1f LUFS (within 6)", note,
                d, referenceLufs));
    // The bound of 1e8 sorts out the default of 1e9, which means there was no pair to compare.
    if (tonal && !beats && g.closestCents < 1e8)
      rule(9, g.closestCents >= 50.0,
           format("closest strong partials at %.0f: %.0f cents apart near %.0f Hz (at least 50)",
                  note, g.closestCents, g.closestHz));
  }

  const auto &pad = report.pad;
  if (!texture) {
    // A choked sound is meant to depend on the hold, so the comparisons between the short and the
    // long note are replaced, not added to.
    if (contains(description, "choke")) {
      rule(10, pad.chokeDb <= -40.0,
           format("0.3 s after the release of a 2 s note: %+.1f dB (at most -40)", pad.chokeDb));
    } else {
      // A short note of 1.8 s against a long one of 2.0 s gives 0.9 and passes. A long T60 of 0
      // fails through the first condition and is not divided by.
      const double ratio = pad.longT60 > 0 ? pad.shortT60 / pad.longT60 : 0.0;
      rule(10, pad.longT60 > 0 && std::fabs(ratio - 1.0) <= 0.2,
           format("T60 of a 30 ms note %.2f s, of a 2 s note %.2f s: %.2f x (0.8 to 1.2)",
                  pad.shortT60, pad.longT60, ratio));
      const double d = pad.shortLoudness - pad.longLoudness;
      rule(10, std::fabs(d) <= 1.5,
           format("first second of a 30 ms note %+.1f LU from a 2 s note's (within 1.5)", d));
    }
  }
  // Applies to each class, textures included: even a 30 ms tap must be audible.
  rule(10, pad.shortPeakDb >= -30.0,
       format("peak of a 30 ms note: %.1f dBFS (at least -30)", pad.shortPeakDb));

  for (const auto &[note, peak] : report.fastPeakDbAt)
    rule(11, peak <= -1.0,
         format("peak of 16 strikes at 8 per second at %.0f: %.1f dBFS (at most -1)", note, peak));

  for (const auto &s : info.signatures) {
    const auto found = report.signature.find(s.figure);
    if (found == report.signature.end() || found->second.empty()) {
      rule(12, false, "signature " + s.figure + ": not measured");
      continue;
    }
    // One value outside the limits fails the figure, but the loop goes on so that the text lists
    // them all.
    bool within = true;
    std::string values;
    for (double v : found->second) {
      within = within && v >= s.least && v <= s.most;
      values += (values.empty() ? "" : ", ") + format("%.3g", v);
    }
    rule(12, within,
         "signature " + s.figure + ": " + values + " (" + Preset::signatureText(s) + ")");
  }
  return rules;
}

} // namespace Measure
} // namespace Vantrel
