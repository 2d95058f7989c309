// SPDX-License-Identifier: GPL-3.0-or-later
// What a factory preset's source says about its sound, beside its settings: its class, the note
// it is made for, the range it is made to be played in, and the figures measured from it.
// These lines have a colon where settings have '=':
//   class: cymbal
//   reference note: 60
//   range: 36-84
//   at 60: T60 2.41 s, centroid 5310 Hz, below 500 Hz 8.1 %, 3-15 kHz 55.2 %, loudness -20.3 LUFS
//   signature: stroke over wash >= 8 dB
// A signature is one of the figures that make the sound what its name says, with its bound:
// `NAME >= X`, `NAME <= X` or `NAME X to Y`, the figure's unit after the number optional.
// They do not change the compiled preset; the factory sound tests hold the sound to them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Vantrel {
namespace Preset {

enum class SoundClass { tonal, cymbal, hat, gong, metal, texture };

inline const std::array<const char *, 6> &soundClassNames()
{
  static const std::array<const char *, 6> names{"tonal", "cymbal", "hat",
                                                 "gong",  "metal",  "texture"};
  return names;
}
inline const char *soundClassName(SoundClass c) { return soundClassNames()[size_t(c)]; }

// The figures of one note as `vantrel-soundcheck` measures them (see tools/measure/soundcheck.hpp).
struct StatedFigures {
  int note = 0;
  double t60Second = 0;
  double centroidHz = 0;
  double lowShare = 0;  // below 500 Hz, 0..1 (stated in %)
  double highShare = 0; // 3-15 kHz, 0..1 (stated in %)
  double loudnessLufs = 0;
};

// A figure a preset names as its own, with the bounds it must keep (vantrel-soundcheck measures
// it; `signatureFigures` lists the names it knows).
struct Signature {
  std::string figure;
  double least = -1e300, most = 1e300;
};

struct SignatureFigure {
  const char *name;
  const char *unit;
  const char *meaning;
};

// The figures a signature can name. "partial at Rx" takes any ratio R from 1.1 to 20 (R written
// as a plain number, e.g. "partial at 2.76x").
const std::vector<SignatureFigure> &signatureFigures();
// The unit of a figure name, or nullptr when the name is no figure. `ratio` gets R of
// "partial at Rx" (else 0).
const char *signatureUnit(const std::string &figure, double *ratio = nullptr);

struct Info {
  bool hasClass = false;
  SoundClass soundClass = SoundClass::tonal;
  int referenceNote = -1;                // -1: not stated
  int lowestNote = -1, highestNote = -1; // the suggested range; -1: not stated
  std::vector<StatedFigures> figures;    // in file order, one per note
  std::vector<Signature> signatures;     // in file order, one per figure

  const StatedFigures *figuresAt(int note) const
  {
    for (const auto &f : figures)
      if (f.note == note) return &f;
    return nullptr;
  }
};

enum class InfoLine { notInfo, read, refused };

// Reads one trimmed line that names one of the keys above (class, reference note, range, at N,
// signature)
// followed by ':'. `notInfo` for any other line; `refused` with a message (no file or line) in
// `error` when it is one of them but malformed, out of range or given twice.
InfoLine parseInfoLine(const std::string &line, Info &info, std::string &error);

// The signature as a source states it ("stroke over wash >= 8 dB").
std::string signatureText(const Signature &signature);

// Checks that need the whole file: the reference note inside the range. Empty when fine.
std::string checkInfo(const Info &info);

// The "at N: ..." line for `figures`, in the form `parseInfoLine` reads.
std::string figuresLine(const StatedFigures &figures);

// That line, only when `parseInfoLine` accepts it as it is written (rounded): false, and why in
// `error`, for a figure that is not finite, a T60 or centroid that shows as 0, a loudness above
// 0 LUFS and the like. What a tool writes into a source must read back.
bool readableFiguresLine(const StatedFigures &figures, std::string &line, std::string &error);

} // namespace Preset
} // namespace Vantrel
