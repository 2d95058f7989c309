// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-soundcheck: plays preset sources through the real plug-in module and prints their
// figures at notes 36 to 84 and the rules of their class, passed or failed, for designing and
// checking factory sounds.
//   vantrel-soundcheck [-p PLUGIN] [-r RATE] [--update] [--quiet] [-w FILE [--note N]] SOURCE.txt...
// --update writes the measured "at N:" lines into each source (replacing those it has).
// -w writes one strike (the source's reference note, or N, else 60), rendered until it is 60 dB
// down, to FILE (.wav, or 24-bit .flac), and checks nothing; with several sources FILE gets each
// preset's name in front of its extension.
// The exit status is 1 when a rule fails or a source cannot be read.
#include "analysis.hpp"
#include "soundcheck.hpp"
#include "soundfile.hpp"

#include "preset/presetsource.hpp"

#include "host/pluginmodule.hpp"
#include "host/toolpaths.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

std::string readFile(const std::string &path, bool &ok)
{
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "presets/Cymbals/Crash.txt" -> "Cymbals - Crash"
std::string presetName(const std::string &path)
{
  const auto slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  file = file.substr(0, file.rfind('.'));
  if (slash == std::string::npos || slash == 0) return file;
  const auto before = path.find_last_of('/', slash - 1);
  const std::string group = path.substr(before == std::string::npos ? 0 : before + 1,
                                        slash - (before == std::string::npos ? 0 : before + 1));
  return group + " - " + file;
}

// The source with its "at N:" lines replaced by `lines`, placed where the first one was (or
// after the range, the reference note or the class, or else after the description).
std::string withFigures(const std::string &text, const std::vector<std::string> &lines)
{
  std::istringstream in(text);
  std::vector<std::string> kept;
  std::string line;
  long at = -1, anchor = -1;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t");
    const std::string content = first == std::string::npos ? "" : line.substr(first);
    if (content.rfind("at ", 0) == 0 && content.find(':') != std::string::npos
        && content.find('=') == std::string::npos) {
      if (at < 0) at = long(kept.size());
      continue;
    }
    kept.push_back(line);
    if (content.rfind("range:", 0) == 0 || content.rfind("reference note:", 0) == 0
        || content.rfind("class:", 0) == 0 || (anchor < 0 && content.rfind("#", 0) == 0))
      anchor = long(kept.size());
  }
  const long where = at >= 0 ? at : std::max(anchor, 0L);
  kept.insert(kept.begin() + where, lines.begin(), lines.end());
  std::string out;
  for (const auto &l : kept) out += l + "\n";
  return out;
}

void printNote(const Measure::NoteFigures &f)
{
  std::printf("  %3d  peak %6.1f dBFS  T60 %6.2f s  centroid %6.0f Hz  <500 %4.1f %%  3-15k %4.1f %%"
              "  %6.1f LUFS  >1k peak %.2f s  (%.1f s)\n",
              f.note, f.peakDb, f.t60Second, f.centroidHz, 100 * f.lowShare, 100 * f.highShare,
              f.loudnessLufs, f.highPeakSecond, f.lengthSecond);
  std::printf("       partials:");
  const double hz = Measure::noteHz(f.note);
  size_t shown = 0;
  for (const auto &p : f.partials) {
    if (++shown > 10) {
      std::printf(" ... (%zu)", f.partials.size());
      break;
    }
    std::printf(" %.1f(%.2fx,%.0fdB)", p.hz, p.hz / hz, p.db);
  }
  std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
  std::string plugin;
  double rate = 48000.0;
  bool update = false, quiet = false;
  std::string writePath;
  int writeNote = -1;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "-p" || a == "--plugin") && i + 1 < argc) plugin = argv[++i];
    else if ((a == "-r" || a == "--rate") && i + 1 < argc) rate = std::atof(argv[++i]);
    else if (a == "--update") update = true;
    else if ((a == "-w" || a == "--write") && i + 1 < argc) writePath = argv[++i];
    else if (a == "--note" && i + 1 < argc) writeNote = std::atoi(argv[++i]);
    else if (a == "-q" || a == "--quiet") quiet = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: vantrel-soundcheck [-p PLUGIN] [-r RATE] [--update] [--quiet] "
                           "SOURCE.txt...\n");
      return 2;
    } else sources.push_back(a);
  }
  if (!(rate >= 8000.0 && rate <= 384000.0)) {
    std::fprintf(stderr, "vantrel-soundcheck: error: the rate must lie within 8000..384000 Hz\n");
    return 2;
  }
  if (plugin.empty()) plugin = Host::defaultPluginPath();
  std::string error;
  auto module = Host::PluginModule::load(plugin, error);
  if (!module) {
    std::fprintf(stderr, "vantrel-soundcheck: error: %s\n", error.c_str());
    return 1;
  }

  int status = 0;
  std::vector<double> loudness;
  std::vector<std::string> measured;
  for (const auto &path : sources) {
    bool ok = false;
    const std::string text = readFile(path, ok);
    Preset::Source source;
    if (!ok) error = "cannot read " + path;
    if (!ok || !Preset::parse(text, path, source, error)) {
      std::fprintf(stderr, "vantrel-soundcheck: error: %s\n", error.c_str());
      status = 1;
      continue;
    }
    if (!source.info.hasClass) {
      std::fprintf(stderr, "vantrel-soundcheck: error: %s states no class\n", path.c_str());
      status = 1;
      continue;
    }
    auto instance = Host::PluginInstance::create(*module, error);
    if (!instance || instance->setState(Preset::stateBlob(source)) != Steinberg::kResultOk) {
      std::fprintf(stderr, "vantrel-soundcheck: error: %s\n",
                   instance ? "the plug-in refused the state" : error.c_str());
      status = 1;
      continue;
    }
    const std::string name = presetName(path);
    if (!writePath.empty()) {
      const int note = writeNote >= 0 ? writeNote
                                      : source.info.referenceNote >= 0 ? source.info.referenceNote : 60;
      const auto r = Measure::renderStrike(*instance, note, rate);
      std::vector<float> stereo(2 * r.left.size());
      for (size_t i = 0; i < r.left.size(); ++i) stereo[2 * i] = r.left[i], stereo[2 * i + 1] = r.right[i];
      std::string out = writePath;
      if (sources.size() > 1) {
        const auto dot = out.rfind('.');
        const auto slash = out.find_last_of('/');
        std::string stem = name;
        for (auto &c : stem)
          if (c == ' ') c = '-';
        out.insert(dot == std::string::npos || (slash != std::string::npos && dot < slash) ? out.size() : dot,
                   "-" + stem);
      }
      if (!Measure::writeSound(out, stereo, 2, rate)) {
        std::fprintf(stderr, "vantrel-soundcheck: error: cannot write %s\n", out.c_str());
        status = 1;
      }
      continue;
    }
    const auto report = Measure::checkSound(*instance, source.info.soundClass, name,
                                            source.description, rate);
    loudness.push_back(report.notes.at(60).loudnessLufs);
    measured.push_back(name);
    std::printf("%s (%s)%s\n", name.c_str(), Preset::soundClassName(source.info.soundClass),
                report.passed() ? "" : "  FAILS");
    if (!quiet) {
      for (const auto &[note, f] : report.notes) printNote(f);
      std::printf("  repeated strikes (dB):");
      for (double r : report.repeatRmsDb) std::printf(" %.1f", r);
      std::printf("\n");
    }
    for (const auto &r : report.rules)
      if (!quiet || !r.passed) std::printf("  %s rule %d: %s\n", r.passed ? "ok  " : "FAIL", r.rule, r.text.c_str());
    std::vector<std::string> lines;
    for (const auto &f : Measure::statedFigures(report)) lines.push_back(Preset::figuresLine(f));
    const auto moved = Measure::movedFigures(source.info.figures, report);
    for (const auto &m : moved) std::printf("  moved: %s\n", m.c_str());
    if (!quiet || update)
      for (const auto &l : lines) std::printf("  %s\n", l.c_str());
    if (!report.passed()) status = 1;
    if (update) {
      const std::string updated = withFigures(text, lines);
      std::ofstream out(path + ".new", std::ios::binary);
      out << updated;
      out.close();
      if (!out || std::rename((path + ".new").c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "vantrel-soundcheck: error: cannot write %s\n", path.c_str());
        status = 1;
      }
    }
    std::fflush(stdout);
  }
  if (loudness.size() > 1) {
    const double m = Measure::median(loudness);
    std::printf("loudness at 60: median %.1f LUFS of %zu sources\n", m, loudness.size());
    for (size_t i = 0; i < loudness.size(); ++i)
      if (std::fabs(loudness[i] - m) > 3.0)
        std::printf("  FAIL rule 1: %s at %.1f LUFS\n", measured[i].c_str(), loudness[i]);
  }
  return status;
}
