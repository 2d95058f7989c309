// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-demo: a short phrase across several factory presets, each on its own instance as on
// tracks of a host, mixed to one stereo file.
//   vantrel-demo [-p PLUGIN] [--presets DIR] [-o FILE]   (--help for more)
// Presets are found by name in DIR first, then in the VST 3 preset folders.
#include "measure/noterender.hpp"
#include "measure/soundfile.hpp"

#include "commandline/commandline.hpp"
#include "host/classid.hpp"
#include "host/pluginmodule.hpp"
#include "host/presetlocations.hpp"
#include "host/toolpaths.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vantrel;

namespace {

// The strikes of one preset become one track. `hold` is measured from `at`, so a strike at 0.50 s
// held for 0.45 s has its note-off at 0.95 s.
struct Strike {
  double at;          // seconds
  const char *preset; // factory preset name
  int pitch;
  double velocity;
  double hold; // seconds to the note-off; the preset's release lets it ring on
};

// A gong under a rising steel-bar line, bells answering, a ride and hat figure, a crash, and a
// drifting cloud with a handbell over it.
const Strike score[] = {
  {0.00, "Gongs - Wind Gong", 43, 0.95, 3.0},     {0.00, "Tones - Steel Bar", 60, 0.85, 0.45},
  {0.50, "Tones - Steel Bar", 64, 0.80, 0.45},    {1.00, "Tones - Steel Bar", 67, 0.85, 0.45},
  {1.50, "Tones - Steel Bar", 72, 0.90, 0.90},    {2.50, "Bells - Tubular Bell", 67, 0.90, 0.90},
  {3.50, "Bells - Tubular Bell", 72, 0.85, 1.40}, {3.00, "Cymbals - Ride", 60, 0.80, 0.40},
  {3.50, "Cymbals - Ride", 60, 0.65, 0.40},       {4.00, "Cymbals - Ride", 60, 0.75, 0.40},
  {4.50, "Cymbals - Ride", 60, 0.65, 0.40},       {3.25, "Hats - Closed", 60, 0.70, 0.10},
  {3.75, "Hats - Closed", 60, 0.60, 0.10},        {4.25, "Hats - Closed", 60, 0.70, 0.10},
  {4.75, "Hats - Pedal", 60, 0.80, 0.10},         {5.00, "Cymbals - Crash", 60, 1.00, 0.60},
  {5.00, "Gongs - Tam-Tam", 48, 0.80, 2.00},      {6.50, "Textures - Drift", 48, 0.90, 4.00},
  {7.00, "Bells - Handbell", 84, 0.80, 0.60},     {7.75, "Bells - Handbell", 79, 0.75, 0.60},
  {8.50, "Bells - Handbell", 76, 0.80, 0.60},     {9.25, "Bells - Handbell", 72, 0.85, 1.20},
};
// Room after the last note-off for releases to ring out. The latest one in the score is the Drift
// strike, 6.50 + 4.00 = 10.50 s, so the file lasts 13.50 s.
constexpr double tailSecond = 3.0;
constexpr double rate = 48000.0;
constexpr int32 block = 512;

constexpr const char *program = "vantrel-demo";

// Ends the whole process from any depth. std::exit does not unwind the stack, so the callers'
// locals, a live plug-in instance included, are not destroyed.
[[noreturn]] void fail(const std::string &message)
{
  CommandLine::printError(program, message);
  std::exit(CommandLine::failed);
}

// One preset's strikes on one instance, rendered over the whole phrase.
std::vector<float> renderTrack(Host::PluginInstance &instance, const std::vector<Strike> &strikes,
                               int64_t frames)
{
  // The result is not checked here: an instance that failed to start refuses its first `process`
  // call, and the loop below ends the program then.
  instance.start(rate, block, Vst::kOffline);
  struct Event {
    int64_t frame;
    bool on;
    int pitch;
    double velocity;
  };
  std::vector<Event> events;
  for (const auto &s : strikes) {
    events.push_back({int64_t(std::llround(s.at * rate)), true, s.pitch, s.velocity});
    events.push_back({int64_t(std::llround((s.at + s.hold) * rate)), false, s.pitch, 0.0});
  }
  // Sorting is needed because a strike's note-off can fall after later strikes. Being stable, it
  // leaves events on the same frame in score order, so when a note is repeated at the very moment
  // it ends, the earlier strike's note-off goes out before the new note-on.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event &a, const Event &b) { return a.frame < b.frame; });
  std::vector<float> out;
  out.reserve(size_t(frames));
  size_t next = 0;
  // The last block is cut to what is left, so the track has exactly `frames` samples: 648000
  // frames make 1265 blocks of 512 and one of 320.
  for (int64_t start = 0; start < frames; start += block) {
    const int32 n = int32(std::min<int64_t>(block, frames - start));
    // `next` carries over from block to block, so an event is sent once, in the block that
    // contains its frame. A strike at 0.50 s is frame 24000, which falls in the block starting at
    // 23552, at offset 448.
    for (; next < events.size() && events[next].frame < start + n; ++next) {
      const auto &e = events[next];
      const int32 offset = int32(std::max<int64_t>(0, e.frame - start));
      if (e.on) instance.noteOn(offset, int16(e.pitch), float(e.velocity));
      else instance.noteOff(offset, int16(e.pitch));
    }
    if (instance.process(n) != kResultOk) fail("the plug-in failed to process a block");
    // One channel per track is kept; the mix is mono until toolMain copies it to both sides of the
    // file. The samples must be copied now, as the next block reuses the instance's buffers.
    out.insert(out.end(), instance.left(), instance.left() + n);
  }
  instance.stop();
  return out;
}

int toolMain(int argc, char **argv)
{
  std::string plugin, output = "demo.wav", presetDir;
  CLI::App app{"Renders a short phrase across several factory presets, each on its own instance "
               "as on tracks of a host, mixed to one stereo file.",
               program};
  CommandLine::describe(app);
  CommandLine::addPluginOption(app, plugin);
  app
    .add_option("--presets", presetDir,
                "the folder searched first for the presets, before the VST 3 preset folders "
                "(by default the build tree's presets for a tool run from it)")
    ->type_name("DIR");
  app.add_option("-o,--output", output, "output file, .wav (32-bit float) or .flac (24-bit)")
    ->type_name("FILE")
    ->capture_default_str();
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) return code;
  if (!Measure::isSoundFileName(output)) {
    CommandLine::printError(program, "the output must be a .wav or a .flac file: " + output);
    return CommandLine::badCommandLine;
  }
  if (plugin.empty()) {
    plugin = Host::defaultPluginPath();
  }
  std::string error;
  auto module = Host::PluginModule::load(plugin, error);
  if (!module) fail(error);
  const auto classId = Host::processorClassUid(module->factory());
  const auto folders =
    presetDir.empty() ? Host::toolPresetFolders() : Host::toolPresetFolders(presetDir);

  std::map<std::string, std::vector<Strike>> tracks;
  double end = 0;
  for (const auto &s : score) {
    tracks[s.preset].push_back(s);
    end = std::max(end, s.at + s.hold);
  }
  const int64_t frames = int64_t(std::ceil((end + tailSecond) * rate));
  std::vector<double> mix(size_t(frames), 0.0);
  for (const auto &[name, strikes] : tracks) {
    Host::PresetFile preset;
    // The score is of factory sounds: a user preset of the same name is not one of them.
    if (!Host::findPreset(folders, "factory:" + name, preset, error)) fail(error);
    auto instance = Host::PluginInstance::create(*module, error);
    if (!instance) fail(error);
    if (!Measure::loadPreset(*instance, classId, preset.path, error)) fail(error);
    const auto track = renderTrack(*instance, strikes, frames);
    for (size_t i = 0; i < track.size(); ++i) mix[i] += track[i];
  }

  // The sum of the tracks, brought to a peak of -1 dBFS as a mastering engineer would.
  double peak = 0;
  for (double x : mix) peak = std::max(peak, std::fabs(x));
  if (!(peak > 0) || !std::isfinite(peak)) fail("the phrase is silent or not finite");
  const double scale = std::pow(10.0, -1.0 / 20.0) / peak;
  std::vector<float> stereo(size_t(frames) * 2);
  for (size_t i = 0; i < mix.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = float(mix[i] * scale);

  if (!Measure::writeSound(output, stereo, 2, rate, 24, error)) fail(error);
  std::printf("%s: %.1f s, %zu presets, mix peak %.1f dBFS before its -1 dBFS level\n",
              output.c_str(), double(frames) / rate, tracks.size(), 20.0 * std::log10(peak));
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
