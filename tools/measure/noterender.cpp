// SPDX-License-Identifier: GPL-3.0-or-later
#include "noterender.hpp"

#include "host/presetfile.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace Vantrel {
namespace Measure {

// Drives a plug-in instance through offline renders in blocks of 512 frames and collects its
// output. Both render functions follow one pattern: stop and start the instance for a fresh run,
// pass the note events with offsets counted from the start of the block, process that block,
// append its samples, and stop at the end. An event has to be passed before the process call of
// its block. renderNote plays one note for a fixed time; renderHits plays a series and can run on
// until the sound has faded.
std::vector<float> renderNote(Host::PluginInstance &instance, const Note &note, double sampleRate)
{
  constexpr int32 block = 512;
  instance.stop();
  instance.start(sampleRate, block, Vst::kOffline);
  const int64_t total = int64_t(std::ceil(note.lengthSecond * sampleRate));
  const int64_t offAt = int64_t(std::llround(note.holdSecond * sampleRate));
  std::vector<float> out;
  out.reserve(size_t(total));
  instance.noteOn(0, int16(note.pitch), float(note.velocity));
  for (int64_t start = 0; start < total; start += block) {
    const int32 n = int32(std::min<int64_t>(block, total - start));
    // The release goes to the block that holds its frame: 0.5 s at 48 kHz is frame 24000, offset
    // 448 in the block starting at 23552. A hold that reaches past the render matches no block, so
    // no note-off is sent.
    if (offAt >= start && offAt < start + n)
      instance.noteOff(int32(offAt - start), int16(note.pitch));
    instance.process(n);
    out.insert(out.end(), instance.left(), instance.left() + n);
  }
  instance.stop();
  return out;
}

StereoRender renderHits(Host::PluginInstance &instance, const Hits &hits, double sampleRate)
{
  constexpr int32 block = 512;
  instance.stop();
  instance.start(sampleRate, block, Vst::kOffline);
  struct Event {
    int64_t frame;
    bool on;
  };
  std::vector<Event> events;
  for (int i = 0; i < hits.count; ++i) {
    const double at = i * hits.intervalSecond;
    events.push_back({int64_t(std::llround(at * sampleRate)), true});
    events.push_back({int64_t(std::llround((at + hits.holdSecond) * sampleRate)), false});
  }
  // A release that falls on the next strike's frame goes first, as a host sends them.
  std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
    return a.frame < b.frame || (a.frame == b.frame && !a.on && b.on);
  });
  // The minimum reaches one frame beyond the last event, so every strike and release is played
  // even when lengthSecond is shorter.
  const int64_t lastEvent = events.empty() ? 0 : events.back().frame;
  const int64_t minimum =
    std::max(int64_t(std::ceil(hits.lengthSecond * sampleRate)), lastEvent + 1);
  const bool untilQuiet = hits.quietDb > 0;
  const int64_t end =
    untilQuiet ? std::max(minimum, int64_t(std::ceil(hits.longestSecond * sampleRate))) : minimum;
  const int64_t window = std::max<int64_t>(1, int64_t(0.05 * sampleRate));
  // Compared with sums of squares, hence the division by 10: 60 dB gives a ratio of 1e-6.
  const double quietRatio = std::pow(10.0, -hits.quietDb / 10.0);

  StereoRender out;
  out.sampleRate = sampleRate;
  out.left.reserve(size_t(minimum));
  out.right.reserve(size_t(minimum));
  size_t next = 0;
  double loudest = 0, current = 0;
  int64_t filled = 0;
  bool quiet = false;
  for (int64_t start = 0; start < end && !quiet; start += block) {
    const int32 n = int32(std::min<int64_t>(block, end - start));
    for (; next < events.size() && events[next].frame < start + n; ++next) {
      const int32 offset = int32(events[next].frame - start);
      if (events[next].on) instance.noteOn(offset, int16(hits.pitch), float(hits.velocity));
      else instance.noteOff(offset, int16(hits.pitch));
    }
    instance.process(n);
    out.left.insert(out.left.end(), instance.left(), instance.left() + n);
    out.right.insert(out.right.end(), instance.right(), instance.right() + n);
    if (!untilQuiet) continue;
    const bool past = start + n >= minimum;
    bool silent = true;
    for (int32 i = 0; i < n; ++i) {
      const double x = instance.left()[i];
      silent = silent && x == 0.0;
      // The sum carries over from block to block, since a window of 2400 frames at 48 kHz spans
      // almost five of them. `loudest` is tracked from the first window on, but a window can end
      // the render only once `past` holds.
      current += x * x;
      if (++filled < window) continue;
      loudest = std::max(loudest, current);
      quiet = quiet || (past && current <= loudest * quietRatio);
      current = 0, filled = 0;
    }
    // An exactly silent block ends the render without waiting for the window to fill. Asking for
    // loudest > 0 keeps a silent start from being taken for the end here.
    quiet = quiet || (past && silent && loudest > 0);
  }
  instance.stop();
  return out;
}

bool loadPreset(Host::PluginInstance &instance, const FUID &classId, const std::string &path,
                std::string &error)
{
  return Host::loadPresetFile(instance, classId, path, error);
}

} // namespace Measure
} // namespace Vantrel
