// SPDX-License-Identifier: GPL-3.0-or-later
// What the renderer plays: timed note and controller events, from a MIDI file or the built-in
// demo phrase.
#pragma once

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

// Events in time order. False and one line in `error` when the file cannot be read.
bool readMidiFile(const std::string &path, std::vector<TimedEvent> &events, std::string &error);

// A short phrase of struck notes (a few seconds long).
std::vector<TimedEvent> demoPhrase();

} // namespace Render
} // namespace Vantrel
