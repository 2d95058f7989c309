// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-measure: plays presets through the real plug-in module and prints their figures, one
// tab-separated line per preset (a header line first):
//   vantrel-measure [-p PLUGIN] [-w FILE] [--write-seconds S] PRESET.vstpreset...
// -w writes the first S seconds (default 4) of the main note of each preset to FILE (.wav or
// .flac; with several presets FILE gets the preset's name in front of its extension).
// The main note is 60 (C4), velocity 1, held 0.5 s, 6 s rendered at 48 kHz; the level check
// plays notes 36 to 84 in octaves at velocity 1, and once at velocity 0.1.
#include "analysis.hpp"
#include "noterender.hpp"
#include "soundfile.hpp"

#include "host/classid.hpp"
#include "host/pluginmodule.hpp"
#include "host/toolpaths.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


using namespace Vantrel;


int main(int argc, char **argv)
{
  std::string plugin;
  std::vector<std::string> presets;
  std::string writePath;
  double writeSecond = 4.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-p" || a == "--plugin") && i + 1 < argc) plugin = argv[++i];
    else if ((a == "-w" || a == "--write") && i + 1 < argc) writePath = argv[++i];
    else if (a == "--write-seconds" && i + 1 < argc) writeSecond = std::atof(argv[++i]);
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: vantrel-measure [-p PLUGIN] [-w FILE] [--write-seconds S] "
                           "PRESET.vstpreset...\n");
      return 2;
    } else presets.push_back(a);
  }
  if (plugin.empty()) {
    plugin = Host::defaultPluginPath();
  }
  std::string error;
  auto module = Host::PluginModule::load(plugin, error);
  if (!module) {
    std::fprintf(stderr, "vantrel-measure: error: %s\n", error.c_str());
    return 1;
  }
  const auto classId = Host::processorClassUid(module->factory());

  std::printf("preset\tt60_s\tattack_ms\tcentroid_hz\tearly_hz\tmid_hz\tlate_hz\tinharmonicity"
              "\tpartial_hz\tpeak_db\tpeak_v01_db\tpartial_72_48\tvelocity_db\n");
  int status = 0;
  for (const auto &path : presets) {
    auto instance = Host::PluginInstance::create(*module, error);
    if (!instance || !Measure::loadPreset(*instance, classId, path, error)) {
      std::fprintf(stderr, "vantrel-measure: error: %s\n", error.c_str());
      status = 1;
      continue;
    }
    constexpr double rate = 48000.0;
    const Measure::Note main{60, 1.0, 0.5, 6.0};
    const auto signal = Measure::renderNote(*instance, main, rate);
    const auto f = Measure::measure(signal, rate, Measure::noteHz(main.pitch));

    double worstPeak = f.peakDb;
    double partialLow = 0, partialHigh = 0;
    for (int pitch = 36; pitch <= 84; pitch += 12) {
      if (pitch == main.pitch) continue;
      const auto s = Measure::renderNote(*instance, {pitch, 1.0, 0.5, 2.0}, rate);
      const auto g = Measure::measure(s, rate, Measure::noteHz(pitch));
      worstPeak = std::max(worstPeak, g.peakDb);
      if (pitch == 48) partialLow = g.lowestPartialHz;
      if (pitch == 72) partialHigh = g.lowestPartialHz;
    }
    const auto soft = Measure::measure(Measure::renderNote(*instance, {60, 0.1, 0.5, 2.0}, rate),
                                       rate, Measure::noteHz(60));
    const auto half = Measure::measure(Measure::renderNote(*instance, {60, 0.5, 0.5, 2.0}, rate),
                                       rate, Measure::noteHz(60));
    const auto full = Measure::measure(Measure::renderNote(*instance, {60, 1.0, 0.5, 2.0}, rate),
                                       rate, Measure::noteHz(60));
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.rfind('.'));
    if (!writePath.empty()) {
      std::string out = writePath;
      if (presets.size() > 1) out.insert(out.rfind('.'), "-" + name);
      const size_t keep = std::min(signal.size(), size_t(std::max(0.0, writeSecond) * rate));
      if (!Measure::writeSound(out, std::vector<float>(signal.begin(), signal.begin() + long(keep)),
                               1, rate, 16)) {
        std::fprintf(stderr, "vantrel-measure: error: cannot write %s\n", out.c_str());
        status = 1;
      }
    }
    std::printf("%s\t%.2f\t%.1f\t%.0f\t%.0f\t%.0f\t%.0f\t%.2f\t%.0f\t%.1f\t%.1f\t%.2f\t%.1f\n",
                name.c_str(), f.t60Second, f.attackSecond * 1000.0, f.centroidHz,
                f.centroidEarlyHz, f.centroidMidHz, f.centroidLateHz, f.inharmonicity, f.partialHz, worstPeak,
                soft.peakDb, partialLow > 0 ? partialHigh / partialLow : 0.0,
                full.rmsDb - half.rmsDb);
    std::fflush(stdout);
  }
  return status;
}
