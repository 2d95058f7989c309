// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-measure: plays presets through the real plug-in module and prints their figures, one
// tab-separated line per preset (a header line first). `--help` says what each figure means.
#include "analysis.hpp"
#include "noterender.hpp"
#include "soundfile.hpp"

#include "commandline/commandline.hpp"
#include "host/classid.hpp"
#include "host/pluginmodule.hpp"
#include "host/toolpaths.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

// Turns each preset on the command line into one row of numbers by playing a handful of notes and
// analysing each render. toolMain loads the plug-in once and then starts every preset on a new
// instance. The 6 s main note supplies most columns and the optional sound file; shorter renders
// at other pitches and velocities give the rest. A preset that cannot be loaded is reported, gets
// no row and makes the exit status a failure, while the loop goes on.
constexpr const char *program = "vantrel-measure";

// The footer of --help. It repeats values fixed in toolMain (note 60, 0.5 s hold, 6 s, 48 kHz,
// velocities 0.1 and 0.5), and its names match the header row's columns, so a change in one place
// needs the same change in the other.
const char *const figures =
  "The main note is 60 (C4) at velocity 1, held 0.5 s, 6 s rendered at 48 kHz, left channel.\n"
  "Figures:\n"
  "  t60_s          decay time: Schroeder's backward integral of the energy, fitted from -5\n"
  "                 to -25 dB and taken to -60 dB (the render's length when it does not decay)\n"
  "  attack_ms      note-on to the maximum of the energy envelope (2 ms frames)\n"
  "  centroid_hz    energy-weighted spectral centroid of the whole sound\n"
  "  early_hz       centroid of the 43 ms after the attack peak\n"
  "  mid_hz         the same 0.3 s after the attack peak\n"
  "  late_hz        the same 1 s after it (0 when that part is 60 dB down)\n"
  "  inharmonicity  of the strongest partials: 0 on harmonics of the note, about 0.5 when\n"
  "                 unrelated to it\n"
  "  partial_hz     power-weighted geometric mean frequency of the strongest partials\n"
  "  peak_db        highest sample peak of notes 36 to 84 in octaves at velocity 1, dBFS\n"
  "  peak_v01_db    sample peak of note 60 at velocity 0.1, dBFS\n"
  "  partial_72_48  lowest strong partial of note 72 over that of note 48 (2: follows the\n"
  "                 keyboard, 1: the same pitch on every key)\n"
  "  velocity_db    RMS of note 60 at velocity 1 minus at velocity 0.5, dB\n";

// With several presets each sound file gets the preset's name before the extension of the
// file's own name: ./sub/x.wav becomes ./sub/x-Crash.wav.
std::string soundFileFor(const std::string &path, const std::string &preset)
{
  // A dot starts an extension only behind the last separator. In ./sub/x the last dot is at 0 and
  // the last slash at 5, so the name goes at the end: ./sub/x-Crash. Without that test it would
  // land in front of the leading dot.
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  const size_t at =
    dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, at) + "-" + preset + path.substr(at);
}

int toolMain(int argc, char **argv)
{
  std::string plugin;
  std::vector<std::string> presets;
  std::string writePath;
  double writeSecond = 4.0;
  CLI::App app{"Plays each preset through the Vantrel plug-in and prints its figures, one "
               "tab-separated line per preset after a header line.",
               program};
  CommandLine::describe(app);
  app.add_option("presets", presets, "the presets to measure")->type_name("PRESET.vstpreset");
  CommandLine::addPluginOption(app, plugin);
  app
    .add_option("-w,--write", writePath,
                "write the main note's first seconds to FILE (.wav or .flac); with several "
                "presets each preset's name goes before the extension (x-Crash.wav)")
    ->type_name("FILE");
  app.add_option("--write-seconds", writeSecond, "how many seconds to write")
    ->type_name("S")
    ->capture_default_str()
    ->check(CommandLine::within(0.0, 600.0, "the seconds to write"));
  app.footer(figures);
  // A code of 0 or more ends the program with that status; a negative one lets the work go on.
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) return code;
  if (!writePath.empty() && !Measure::isSoundFileName(writePath)) {
    CommandLine::printError(program, "the sound file must be a .wav or a .flac file: " + writePath);
    return CommandLine::badCommandLine;
  }
  if (plugin.empty()) {
    plugin = Host::defaultPluginPath();
  }
  std::string error;
  auto module = Host::PluginModule::load(plugin, error);
  if (!module) {
    CommandLine::printError(program, error);
    return CommandLine::failed;
  }
  const auto classId = Host::processorClassUid(module->factory());

  std::printf("preset\tt60_s\tattack_ms\tcentroid_hz\tearly_hz\tmid_hz\tlate_hz\tinharmonicity"
              "\tpartial_hz\tpeak_db\tpeak_v01_db\tpartial_72_48\tvelocity_db\n");
  int status = 0;
  for (const auto &path : presets) {
    auto instance = Host::PluginInstance::create(*module, error);
    // The || stops at the first failure, so loadPreset is not reached with a null instance and
    // `error` belongs to the step that failed.
    if (!instance || !Measure::loadPreset(*instance, classId, path, error)) {
      CommandLine::printError(program, error);
      status = CommandLine::failed;
      continue;
    }
    constexpr double rate = 48000.0;
    const Measure::Note main{60, 1.0, 0.5, 6.0};
    const auto signal = Measure::renderNote(*instance, main, rate);
    const auto f = Measure::measure(signal, rate, Measure::noteHz(main.pitch));

    double worstPeak = f.peakDb;
    double partialLow = 0, partialHigh = 0;
    // Note 60 is skipped because its peak already starts worstPeak. That leaves 36, 48, 72 and 84
    // at 2 s each; 48 and 72 also give the lowest partials for the keyboard column.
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
    // Velocity 1 is rendered again at 2 s instead of reusing the 6 s main note, so that the two
    // RMS values come from renders of equal length and differ only in velocity. An amplitude
    // proportional to velocity would give 20 log10(2), about 6.0 dB.
    const auto full = Measure::measure(Measure::renderNote(*instance, {60, 1.0, 0.5, 2.0}, rate),
                                       rate, Measure::noteHz(60));
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // taken whole.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    name = name.substr(0, name.rfind('.'));
    if (!writePath.empty()) {
      const std::string out = presets.size() > 1 ? soundFileFor(writePath, name) : writePath;
      // Asking for more than was rendered writes what there is: 4 s is 192000 of the 288000
      // frames, 10 s is cut to all 288000.
      const size_t keep = std::min(signal.size(), size_t(std::max(0.0, writeSecond) * rate));
      if (!Measure::writeSound(out, std::vector<float>(signal.begin(), signal.begin() + long(keep)),
                               1, rate, 16, error)) {
        CommandLine::printError(program, error);
        status = CommandLine::failed;
      }
    }
    std::printf("%s\t%.2f\t%.1f\t%.0f\t%.0f\t%.0f\t%.0f\t%.2f\t%.0f\t%.1f\t%.1f\t%.2f\t%.1f\n",
                name.c_str(), f.t60Second, f.attackSecond * 1000.0, f.centroidHz, f.centroidEarlyHz,
                f.centroidMidHz, f.centroidLateHz, f.inharmonicity, f.partialHz, worstPeak,
                soft.peakDb, partialLow > 0 ? partialHigh / partialLow : 0.0,
                full.rmsDb - half.rmsDb);
    // Output to a pipe or file is usually buffered in large pieces; flushing here lets a reader
    // see each row as soon as its preset is done.
    std::fflush(stdout);
  }
  return status;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
