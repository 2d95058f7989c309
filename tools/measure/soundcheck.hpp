// SPDX-License-Identifier: GPL-3.0-or-later
// What a factory sound is held to, played through the real module as a host plays it: figures
// at notes 36, 48, 60, 72 and 84, fast and repeated strikes, and the rules a sound of its class
// must meet. The conditions are fixed so that figures compare across presets and over time:
// velocity 127 (1.0), notes held 0.5 s, rendered at `sampleRate` in blocks of 512 frames until
// 60 dB below their loudest 50 ms (at least 2 s, at most 40 s).
#pragma once

#include "noterender.hpp"
#include "spectrum.hpp"

#include "preset/presetinfo.hpp"

#include <map>
#include <string>
#include <vector>

namespace Vantrel {
namespace Measure {

struct NoteFigures {
  int note = 0;
  double peakDb = 0;             // sample peak of either channel, dBFS
  double t60Second = 0;          // Schroeder, -5..-25 dB (0 when it does not decay)
  double centroidHz = 0;         // first second
  double lowShare = 0;           // first second's energy below 500 Hz, 0..1
  double highShare = 0;          // ... in 3-15 kHz
  double loudnessLufs = 0;       // BS.1770-4 integrated, both channels
  double highPeakSecond = 0;     // when the energy above 1 kHz is highest (85 ms frames)
  std::vector<Partial> partials; // first second, within 20 dB of the strongest
  double lengthSecond = 0;       // how long the render ran
};

// The figures of one strike's render; `note` only labels them.
NoteFigures measureStrike(const StereoRender &render, int note);

// How much the 3-15 kHz band's level flutters at 20-200 Hz over 0.05-1.05 s of `signal`, in
// percent of its level: partials close together beat at that rate and sound rough.
double roughness(const std::vector<float> &signal, double sampleRate);

// One strike under the fixed conditions.
StereoRender renderStrike(Host::PluginInstance &instance, int pitch, double sampleRate = 48000.0);

// A note of the stated range (every 3 semitones from its bottom, and its top), rendered as the
// checked notes are.
struct RangeFigures {
  int note = 0;
  double peakDb = 0;
  double t60Second = 0;
  double loudnessLufs = 0;
  double pitchCents = 0;     // tonal: the strong partial nearest the note or an octave of it
  double pitchHz = 0;        // ... that partial (0: none)
  double closestCents = 1e9; // tonal: the two strong partials closest together
  double closestHz = 0;      // ... the lower of them
};

// The reference note struck with a 30 ms and a 2 s hold.
struct PadFigures {
  double shortT60 = 0, longT60 = 0;           // s
  double shortLoudness = 0, longLoudness = 0; // first second, LUFS
  double shortPeakDb = 0;
  double chokeDb = 0; // 2 s note: the 50 ms 0.3 s after its release, re the 50 ms before it
};

// The tuning rule's tolerance. The engine's lines ring flat today (up to -31 cents at note 96,
// the error doubling per octave), so no tonal preset can meet +-5 cents across its range yet:
// until the engine's tuning is mended the rule is measured and printed as it will be held, but
// `tuningRuleHeld` is false and the factory sound tests let it fail. Set it to true once the
// mend is in.
constexpr double tuningToleranceCents = 5.0;
constexpr bool tuningRuleHeld = true;

struct RuleResult {
  int rule; // 1..12, as numbered in the factory set's rules (docs/presets.md)
  bool passed;
  std::string text; // what was measured against what limit
};

struct SoundReport {
  std::map<int, NoteFigures> notes; // 36, 48, 60, 72, 84
  double fastPeakDb = 0;            // 16 strikes at 8 per second on note 60, each held 1/16 s
  std::vector<double> repeatRmsDb; // 8 strikes 3 s apart on note 60: RMS of each one's first second
  // Rules 8 to 12, measured only when the preset's sound lines are given to `checkSound`.
  std::map<int, RangeFigures> range;
  RangeFigures reference; // the reference note, measured as the range's notes are
  PadFigures pad;
  std::map<int, double> fastPeakDbAt; // 16 strikes at 8 per second at the range's ends and the
                                      // reference note
  // Every signature figure (preset/presetinfo.hpp), each with all the values measured for it
  // (several for "peak time", one per hold). "partial at Rx" appears as asked for.
  std::map<std::string, std::vector<double>> signature;
  std::vector<RuleResult> rules;
  bool passed() const;
};

// Renders everything the rules need and checks them, all but the set's loudness (rule 1's
// second half), which needs the other presets: see `loudnessRule`. The notes are played on the
// instance as it was loaded, note 36 first, so a first note after loading that differs from the
// later ones (the engine keeps a few values from the last block it played) is measured too.
SoundReport checkSound(Host::PluginInstance &instance, Preset::SoundClass soundClass,
                       const std::string &name, const std::string &description,
                       double sampleRate = 48000.0);

// The same and rules 8 to 12 on the sound lines of the preset's source: its range, its reference
// note and its signatures.
SoundReport checkSound(Host::PluginInstance &instance, const Preset::Info &info,
                       const std::string &name, const std::string &description,
                       double sampleRate = 48000.0);

// The rules of `soundClass` on a report's figures. The preset's name (without its group)
// chooses among a class's variants: a cymbal named "Ride" and a hat named "Pedal" may be darker,
// a hat named "Open" rings, any other hat is closed; a tonal sound whose description says it
// beats may have partials closer than 50 cents.
std::vector<RuleResult> rulesFor(const SoundReport &report, Preset::SoundClass soundClass,
                                 const std::string &name, const std::string &description);

// Rules 8 to 12 on a report's range, pad, fast and signature figures. A description that says
// the release chokes the sound ("choke") turns rule 10 into "the release chokes it within
// 0.3 s".
std::vector<RuleResult> rangeRulesFor(const SoundReport &report, const Preset::Info &info,
                                      const std::string &description);

// The notes of the range that rules 8, 9 and 11 visit: every 3 semitones from its bottom and
// its top (36-84 when none is stated).
std::vector<int> rangeNotes(const Preset::Info &info);

// Rule 1's second half: one strike at note 60 within 3 LU of the set's median.
RuleResult loudnessRule(double loudnessLufs, double setMedianLufs);
double median(std::vector<double> values);

// The stated figures of the report's notes 36, 60 and 84.
std::vector<Preset::StatedFigures> statedFigures(const SoundReport &report);

// Each stated figure against the measured one: T60, centroid and the band shares within 25 %
// (a share also within 1 point), the loudness within 25 % of its power (0.97 LU). Empty when
// all hold, else one line per figure that moved.
std::vector<std::string> movedFigures(const std::vector<Preset::StatedFigures> &stated,
                                      const SoundReport &report);

} // namespace Measure
} // namespace Vantrel
