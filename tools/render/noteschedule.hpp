// SPDX-License-Identifier: GPL-3.0-or-later
// What the renderer plays: timed note and controller events, from a MIDI file or the built-in
// demo phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel {
namespace Render {

struct TimedEvent {
  enum class Kind { noteOn, noteOff, controller, pitchBend };
  double timeSecond;
  Kind kind;
  int channel;
  int number;   // note number or controller number
  double value; // velocity 0..1, controller value 0..1, bend 0..1 (0.5 = centre)
};

// Larger MIDI files are refused (reading stops at the limit): no real piece comes near it, and
// the events of a file this size already take a few hundred megabytes.
constexpr size_t maxMidiFileBytes = size_t(16) << 20;

// Reads a Standard MIDI File (format 0, 1 or 2) from memory: events of all tracks in time order.
// Anything damaged (a chunk or event cut short, a chunk length past the end, a bad header, a
// data byte where a status belongs, ...) is refused: false and one line in `error`, and
// `events` is left empty. Never reads outside [data, data + size).
bool parseMidi(const unsigned char *data, size_t size, std::vector<TimedEvent> &events,
               std::string &error);

// The same from a file. The error line names the file.
bool readMidiFile(const std::string &path, std::vector<TimedEvent> &events, std::string &error);

// A short phrase of struck notes (a few seconds long), at velocities MIDI can carry.
std::vector<TimedEvent> demoPhrase();

// The notes one after another from time 0, each held for `holdSecond` at `velocity` (0..1);
// a note's note-off comes before the next one's note-on.
std::vector<TimedEvent> noteSequence(const std::vector<int> &pitches, double velocity,
                                     double holdSecond);

} // namespace Render
} // namespace Vantrel
