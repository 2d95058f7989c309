// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-soundcheck: plays preset sources through the real plug-in module and prints their
// figures at notes 36 to 84 and the rules of their class, passed or failed, for designing and
// checking factory sounds.
//   vantrel-soundcheck [-p PLUGIN] [-r RATE] [--update] [--quiet] [-w FILE [--note N]]
//   SOURCE.txt...
//   (--help for more)
// --update writes the measured "at N:" lines into each source (replacing those it has) whose
// rules all pass and whose figures a source can state; any other is left as it was, with one
// error line.
// -w writes one strike (the source's reference note, or N, else 60), rendered until it is 60 dB
// down, to FILE (.wav, or 24-bit .flac), and checks nothing; with several sources FILE gets each
// preset's name in front of its extension.
// The exit status is 1 when a rule fails or a source cannot be read. The tuning rule (8) is
// printed but not held until the engine's tuning is mended (Measure::tuningRuleHeld).
#include "analysis.hpp"
#include "soundcheck.hpp"
#include "soundfile.hpp"

#include "commandline/commandline.hpp"
#include "files/fileio.hpp"
#include "host/pluginmodule.hpp"
#include "host/toolpaths.hpp"
#include "preset/presetsource.hpp"
#include "source/dsp/synthengine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

// "presets/Cymbals/Crash.txt" -> "Cymbals - Crash"
std::string presetName(const std::string &path)
{
  // The group is the folder directly above the file. In Cymbals/Crash.txt no earlier slash is
  // found, so it starts at 0 and takes the 7 characters before the slash. A bare Crash.txt, or
  // /Crash.txt in the root, has no folder name and gives just "Crash".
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
    // Only a line with a colon and no equals sign is taken for a figures line; other lines that
    // begin with "at " are kept.
    if (content.rfind("at ", 0) == 0 && content.find(':') != std::string::npos
        && content.find('=') == std::string::npos) {
      // `at` counts kept lines, so it stays a valid insertion index however many figures lines are
      // dropped later: with four lines kept before the first of them, the new block goes in at
      // index 4.
      if (at < 0) at = long(kept.size());
      continue;
    }
    kept.push_back(line);
    if (content.rfind("range:", 0) == 0 || content.rfind("reference note:", 0) == 0
        || content.rfind("class:", 0) == 0 || (anchor < 0 && content.rfind('#', 0) == 0))
      anchor = long(kept.size());
  }
  const long where = at >= 0 ? at : std::max(anchor, 0L);
  kept.insert(kept.begin() + where, lines.begin(), lines.end());
  std::string out;
  // Every line is ended here, so a text without a final newline gains one.
  for (const auto &l : kept) out += l + "\n";
  return out;
}

void printNote(const Measure::NoteFigures &f)
{
  std::printf(
    "  %3d  peak %6.1f dBFS  T60 %6.2f s  centroid %6.0f Hz  <500 %4.1f %%  3-15k %4.1f %%"
    "  %6.1f LUFS  >1k peak %.2f s  (%.1f s)\n",
    f.note, f.peakDb, f.t60Second, f.centroidHz, 100 * f.lowShare, 100 * f.highShare,
    f.loudnessLufs, f.highPeakSecond, f.lengthSecond);
  std::printf("       partials:");
  const double hz = Measure::noteHz(f.note);
  size_t shown = 0;
  // Ten partials at most are printed; an eleventh brings the dots and the full count instead. The
  // factor is relative to the note's own frequency, so a partial one octave up shows as 2.00x.
  for (const auto &p : f.partials) {
    if (++shown > 10) {
      std::printf(" ... (%zu)", f.partials.size());
      break;
    }
    std::printf(" %.1f(%.2fx,%.0fdB)", p.hz, p.hz / hz, p.db);
  }
  std::printf("\n");
}

constexpr const char *program = "vantrel-soundcheck";

int toolMain(int argc, char **argv)
{
  std::string plugin;
  double rate = 48000.0;
  bool update = false, quiet = false;
  std::string writePath;
  int writeNote = -1;
  std::vector<std::string> sources;
  CLI::App app{"Plays preset sources through the Vantrel plug-in and prints their figures at notes "
               "36 to 84 and the rules of their class, passed or failed; exit code 1 when a rule "
               "fails or a source cannot be read.",
               program};
  CommandLine::describe(app);
  app.add_option("sources", sources, "the preset sources")->type_name("SOURCE.txt");
  CommandLine::addPluginOption(app, plugin);
  app.add_option("-r,--rate", rate, "sample rate")
    ->type_name("HZ")
    ->capture_default_str()
    ->check(CommandLine::within(Steinberg::Synth::SynthEngine::minSampleRate,
                                Steinberg::Synth::SynthEngine::maxSampleRate, "the rate"));
  app.add_flag("--update", update,
               "write the measured \"at N:\" lines into each source whose rules all pass");
  app.add_flag("-q,--quiet", quiet, "print only the failed rules and each sound's line");
  app
    .add_option("-w,--write", writePath,
                "write one strike, rendered until it is 60 dB down, to FILE (.wav, or 24-bit "
                ".flac) and check nothing; with several sources each preset's name goes before "
                "the extension")
    ->type_name("FILE");
  app
    .add_option("--note", writeNote,
                "the note of that strike (default the source's reference "
                "note, else 60)")
    ->type_name("N")
    ->check(CLI::Range(0, 127));
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) return code;
  if (!writePath.empty() && !Measure::isSoundFileName(writePath)) {
    CommandLine::printError(program, "the sound file must be a .wav or a .flac file: " + writePath);
    return CommandLine::badCommandLine;
  }
  if (plugin.empty()) plugin = Host::defaultPluginPath();
  std::string error;
  auto module = Host::PluginModule::load(plugin, error);
  if (!module) {
    CommandLine::printError(program, error);
    return 1;
  }

  int status = 0;
  std::vector<double> loudness;
  std::vector<std::string> measured;
  // The sources to rewrite, once the set's loudness is known.
  struct Update {
    std::string path, text;
    size_t measured; // its place in `loudness`
  };
  std::vector<Update> updates;
  for (const auto &path : sources) {
    std::string text;
    Preset::Source source;
    if (!Preset::readSourceFile(path, text, error) || !Preset::parse(text, path, source, error)) {
      CommandLine::printError(program, error);
      status = 1;
      continue;
    }
    if (!source.info.hasClass) {
      CommandLine::printError(program, path + " states no class");
      status = 1;
      continue;
    }
    auto instance = Host::PluginInstance::create(*module, error);
    if (!instance || instance->setState(Preset::stateBlob(source)) != Steinberg::kResultOk) {
      CommandLine::printError(program, instance ? "the plug-in refused the state" : error);
      status = 1;
      continue;
    }
    const std::string name = presetName(path);
    if (!writePath.empty()) {
      const int note = writeNote >= 0    ? writeNote
        : source.info.referenceNote >= 0 ? source.info.referenceNote
                                         : 60;
      const auto r = Measure::renderStrike(*instance, note, rate);
      std::vector<float> stereo(2 * r.left.size());
      for (size_t i = 0; i < r.left.size(); ++i)
        stereo[2 * i] = r.left[i], stereo[2 * i + 1] = r.right[i];
      std::string out = writePath;
      if (sources.size() > 1) {
        const auto dot = out.rfind('.');
        const auto slash = out.find_last_of('/');
        std::string stem = name;
        for (auto &c : stem)
          if (c == ' ') c = '-';
        out.insert(dot == std::string::npos || (slash != std::string::npos && dot < slash)
                     ? out.size()
                     : dot,
                   "-" + stem);
      }
      if (!Measure::writeSound(out, stereo, 2, rate, 24, error)) {
        CommandLine::printError(program, error);
        status = 1;
      }
      continue;
    }
    const auto report = Measure::checkSound(*instance, source.info, name, source.description, rate);
    loudness.push_back(report.notes.at(60).loudnessLufs);
    measured.push_back(name);
    // Until the engine's tuning is mended the tuning rule is shown but not held.
    auto held = [](const Measure::RuleResult &r) {
      return !r.passed && (r.rule != 8 || Measure::tuningRuleHeld);
    };
    const auto failures = std::count_if(report.rules.begin(), report.rules.end(), held);
    std::printf("%s (%s)%s\n", name.c_str(), Preset::soundClassName(source.info.soundClass),
                failures == 0 ? "" : "  FAILS");
    if (!quiet) {
      for (const auto &[note, f] : report.notes) printNote(f);
      std::printf("  repeated strikes (dB):");
      for (double r : report.repeatRmsDb) std::printf(" %.1f", r);
      std::printf("\n  range:");
      for (const auto &[note, g] : report.range) {
        std::printf(" %d: %.2f s %.1f LUFS", note, g.t60Second, g.loudnessLufs);
        if (g.pitchHz > 0) std::printf(" %+.1f c", g.pitchCents);
        std::printf(";");
      }
      const auto &pad = report.pad;
      std::printf("\n  30 ms / 2 s notes: T60 %.2f / %.2f s, first second %.1f / %.1f LUFS, "
                  "peak of 30 ms %.1f dBFS, 0.3 s after release %+.1f dB\n",
                  pad.shortT60, pad.longT60, pad.shortLoudness, pad.longLoudness, pad.shortPeakDb,
                  pad.chokeDb);
      std::printf("  signature figures:");
      for (const auto &[figure, values] : report.signature) {
        std::printf(" %s", figure.c_str());
        for (double v : values) std::printf(" %.3g", v);
        std::printf(";");
      }
      std::printf("\n");
    }
    for (const auto &r : report.rules)
      if (!quiet || !r.passed)
        std::printf("  %s rule %d: %s%s\n", r.passed ? "ok  " : "FAIL", r.rule, r.text.c_str(),
                    r.passed || held(r) ? "" : " (not held until the tuning is mended)");
    std::vector<std::string> lines;
    std::string unstated; // why the first figures that cannot be stated cannot
    for (const auto &f : Measure::statedFigures(report)) {
      std::string line, why;
      if (!Preset::readableFiguresLine(f, line, why) && unstated.empty()) unstated = why;
      lines.push_back(line);
    }
    const auto moved = Measure::movedFigures(source.info.figures, report);
    for (const auto &m : moved) std::printf("  moved: %s\n", m.c_str());
    if (!quiet || update)
      for (const auto &l : lines) std::printf("  %s\n", l.c_str());
    if (failures > 0) status = 1;
    if (update) {
      // Only a sound that meets its rules, and only lines the reader takes back: a source the
      // tools could not read afterwards would stop the build.
      const std::string updated = withFigures(text, lines);
      Preset::Source again;
      std::string why;
      if (failures > 0)
        why = std::to_string(failures) + (failures == 1 ? " rule fails" : " rules fail");
      else if (!unstated.empty()) why = unstated;
      else if (!Preset::parse(updated, path, again, why))
        why = "the updated source would not read: " + why;
      if (why.empty()) {
        updates.push_back({path, updated, measured.size() - 1});
      } else {
        CommandLine::printError(program, path + " is not updated: " + why);
        status = 1;
      }
    }
    std::fflush(stdout);
  }
  std::vector<bool> outOfSet(loudness.size(), false);
  if (loudness.size() > 1) {
    const double m = Measure::median(loudness);
    std::printf("loudness at 60: median %.1f LUFS of %zu sources\n", m, loudness.size());
    for (size_t i = 0; i < loudness.size(); ++i)
      if (std::fabs(loudness[i] - m) > 3.0) {
        std::printf("  FAIL rule 1: %s at %.1f LUFS\n", measured[i].c_str(), loudness[i]);
        outOfSet[i] = true;
        status = 1;
      }
    std::fflush(stdout);
  }
  for (const auto &u : updates) {
    if (outOfSet[u.measured]) {
      CommandLine::printError(program,
                              u.path
                                + " is not updated: its loudness at 60 lies more "
                                  "than 3 LU from the set's median");
      continue;
    }
    if (!Files::writeWholeFile(u.path, u.text.data(), u.text.size(), error)) {
      CommandLine::printError(program, error);
      status = 1;
    }
  }
  return status;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
