// SPDX-License-Identifier: GPL-3.0-or-later
#include "noterender.hpp"

#include "host/presetfile.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace Vantrel {
namespace Measure {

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
    if (offAt >= start && offAt < start + n) instance.noteOff(int32(offAt - start), int16(note.pitch));
    instance.process(n);
    out.insert(out.end(), instance.left(), instance.left() + n);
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
