// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one note through a plug-in instance, as a host would, and returns the left channel.
#pragma once

#include "host/plugininstance.hpp"

#include <string>
#include <vector>

namespace Vantrel {
namespace Measure {

struct Note {
  int pitch = 60;
  double velocity = 1.0;
  double holdSecond = 1.0;   // note-on to note-off
  double lengthSecond = 4.0; // the whole render, from the note-on
};

// Restarts the instance (a clean engine) at `sampleRate` and renders the note. The instance
// keeps whatever state was loaded into it.
std::vector<float> renderNote(Host::PluginInstance &instance, const Note &note,
                              double sampleRate = 48000.0);

// Strikes of one note: `count` note-ons `intervalSecond` apart, each released `holdSecond` after
// it. The render runs at least `lengthSecond` from the first note-on; with `quietDb` > 0 it goes
// on, after the last note-off, until a 50 ms stretch lies `quietDb` below the loudest one (or
// the output is exactly silent), up to `longestSecond`.
struct Hits {
  int pitch = 60;
  double velocity = 1.0;
  int count = 1;
  double intervalSecond = 1.0;
  double holdSecond = 0.5;
  double lengthSecond = 1.0;
  double quietDb = 0.0;
  double longestSecond = 60.0;
};

struct StereoRender {
  std::vector<float> left, right;
  double sampleRate = 0;
};

// Restarts the instance at `sampleRate` and renders the strikes in blocks of 512 frames, every
// event at its own frame.
StereoRender renderHits(Host::PluginInstance &instance, const Hits &hits,
                        double sampleRate = 48000.0);

// Loads a .vstpreset for processor class `classId` into the processor and the controller,
// through the host library's checked reader. False and a line in `error`.
bool loadPreset(Host::PluginInstance &instance, const Steinberg::FUID &classId,
                const std::string &path, std::string &error);

} // namespace Measure
} // namespace Vantrel
