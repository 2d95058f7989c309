// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render: plays a MIDI file (or a built-in phrase) through the real plug-in module and
// writes the result to a WAV or FLAC file.
#include "files/fileio.hpp"
#include "measure/soundfile.hpp"
#include "noteschedule.hpp"
#include "player.hpp"

#include "host/classid.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "host/presetfile.hpp"
#include "host/presetlocations.hpp"
#include "host/toolpaths.hpp"
#include "commandline/commandline.hpp"
#include "preset/presetsource.hpp"
#include "source/dsp/synthengine.hpp"
#include "source/vst3/ids.hpp"
#include "source/midi.hpp"
#include "source/parametertable.hpp"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vantrel;
using namespace Vantrel::Render;

namespace {

// Renders offline: `main` calls `run`, which reads the options, gathers the timed events and
// drives a Player block by block into a sound file. The cheap checks come first, on options,
// settings, events and length. Then both output files are opened, and only after that is the
// plug-in loaded, given its state and started. A step that fails calls `fail`, whose exception
// unwinds to `main`, where it is printed and becomes the exit code.
constexpr const char *program = "vantrel-render";

// Longer renders are refused before anything is written unless --max-length allows them: a
// damaged or hostile file can ask for billions of seconds.
constexpr double defaultMaxLengthSecond = 3600.0;
// Keeps the frame count far inside 64 bits: 1e9 s at 192 kHz are 1.92e14 frames.
constexpr double maxMaxLengthSecond = 1e9;
// RIFF sizes are 32-bit; room is kept for the header chunks.
constexpr uint64_t maxWavDataBytes = 0xffffffffull - 4096;

// A -s or -n setting as given; checked once the options are read.
struct ParameterSetting {
  // An identifier or a decimal number; settingIdentifier turns the number into the identifier.
  std::string id;
  std::string value;
  // True for -n, whose value is 0..1; false for -s, whose value is read as the panel shows it.
  bool isNormalized;
};

// The defaults set here are also what the help prints, as capture_default_str takes them from
// these members.
struct Options {
  std::string input;
  std::string output = "out.wav";
  std::string plugin;
  double sampleRate = 48000.0;
  int blockSize = 512;
  double tailSecond = 3.0;
  double maxLengthSecond = defaultMaxLengthSecond;
  std::vector<ParameterSetting> settings;
  // Also filled for --preset: `run` puts the path of the preset it found here.
  std::string loadState;
  std::string preset;
  bool listPresets = false;
  bool listParameters = false;
  std::vector<int> notes;
  double velocity = 1.0;
  double noteLengthSecond = 1.0;
  std::string saveState;
  bool quiet = false;
};

// Thrown by `fail` and caught in `main`, so every file being written is cleaned up on the way.
bool progressLineOpen = false;

void report(const std::string &message)
{
  // The progress line is left without a newline, so the error would otherwise be printed onto its
  // end.
  if (progressLineOpen) std::fputc('\n', stderr);
  CommandLine::printError(program, message);
}

// A decimal number, as everywhere on the command line: no hexadecimal, inf or nan.
bool parseDouble(const std::string &text, double &out)
{
  double v = 0;
  if (!wholeNumber(text, v) || !std::isfinite(v)) return false;
  // Written only on success, so a bad text leaves the caller's value alone.
  out = v;
  return true;
}

// Whether two names are the same file: compared as files when both are there, else as absolute
// paths with their links resolved as far as they exist.
bool sameFile(const std::string &a, const std::string &b)
{
  namespace fs = std::filesystem;
  // An option that was not given names no file, so an empty name equals nothing, not even another
  // empty one. The callers need no test of their own for that.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  const fs::path pa = fs::u8path(a), pb = fs::u8path(b);
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
    // Sees through hard links and different spellings, which comparing the paths could miss. If
    // the comparison itself fails, the paths decide below.
    const bool same = fs::equivalent(pa, pb, ec);
    if (!ec) return same;
  }
  auto normal = [](const fs::path &p) {
    std::error_code e;
    const fs::path absolute = fs::absolute(p, e);
    if (e) return p.lexically_normal();
    // Resolves the part of the path that exists and keeps the rest, since an output file is often
    // not there yet.
    const fs::path resolved = fs::weakly_canonical(absolute, e);
    return (e ? absolute : resolved).lexically_normal();
  };
  return normal(pa) == normal(pb);
}

// The command line; nothing is checked against the plug-in yet.
Options parseOptions(int argc, char **argv)
{
  using CommandLine::within;
  Options o;
  CLI::App app{
    "Renders a Standard MIDI File, the notes given with --note, or without either a "
    "built-in phrase of struck notes, through the Vantrel plug-in to a WAV or FLAC file.",
    program};
  CommandLine::describe(app);
  std::vector<std::string> set, setNormalized;
  std::string notes;
  app.add_option("input", o.input, "the Standard MIDI File to play")->type_name("FILE.mid");
  app.add_option("-o,--output", o.output, "output file, .wav (32-bit float) or .flac (24-bit)")
    ->type_name("FILE")
    ->capture_default_str();
  app.add_option("-r,--rate", o.sampleRate, "sample rate")
    ->type_name("HZ")
    ->capture_default_str()
    ->check(within(Synth::SynthEngine::minSampleRate, Synth::SynthEngine::maxSampleRate,
                   "the sample rate"));
  app.add_option("-b,--block", o.blockSize, "block size in samples, 1 to 8192")
    ->type_name("N")
    ->capture_default_str()
    ->check(CLI::Range(1, 8192));
  CommandLine::addPluginOption(
    app, o.plugin, "Vantrel.vst3 bundle or its module, the Vantrel.lv2 bundle, or Vantrel.clap");
  // Each -s takes exactly one value. CLI11 would otherwise let a list option swallow a file name
  // after it, and the walk over parse_order below counts on one text for each occurrence. The same
  // holds for -n.
  auto *setOption =
    app
      .add_option("-s,--set", set,
                  "set a parameter to VALUE as the panel shows it (dB for the gains "
                  "shown in dB, the panel's octave, Hz for A4); ID is the identifier "
                  "or its number (see --list-parameters)")
      ->type_name("ID=VALUE")
      ->allow_extra_args(false);
  auto *normalizedOption = app
                             .add_option("-n,--set-normalized", setNormalized,
                                         "set a parameter by its normalized value 0..1")
                             ->type_name("ID=VALUE")
                             ->allow_extra_args(false);
  app.add_flag("--list-parameters", o.listParameters,
               "print every parameter (identifier, ID, panel label, range, unit and default as "
               "the panel shows them) and exit");
  app.add_option("--note", notes, "play these MIDI notes one after another instead of a file")
    ->type_name("N[,N...]");
  app.add_option("--velocity", o.velocity, "their velocity, above 0 up to 1")
    ->type_name("V")
    ->capture_default_str()
    ->check(within(1e-9, 1.0, "the velocity"));
  app.add_option("--length", o.noteLengthSecond, "how long each note is held")
    ->type_name("SECONDS")
    ->capture_default_str()
    ->check(within(1e-9, 600.0, "the note length"));
  app
    .add_option("-l,--load-state", o.loadState,
                "load a state blob, a .vstpreset or (with the LV2 bundle) an LV2 state .ttl before "
                "rendering")
    ->type_name("FILE");
  app
    .add_option("-P,--preset", o.preset,
                "load the preset NAME (\"Cymbals - Crash\" or just \"Crash\") from the build tree "
                "or the VST 3 preset folders")
    ->type_name("NAME");
  app.add_flag("--list-presets", o.listPresets, "print the presets found there and exit");
  app
    .add_option(
      "-w,--save-state", o.saveState,
      "save the state after rendering (.vstpreset, an LV2 state .ttl, or a raw blob, which "
      "is what a CLAP host saves)")
    ->type_name("FILE");
  app.add_option("-t,--tail", o.tailSecond, "time rendered after the last event")
    ->type_name("SECONDS")
    ->capture_default_str()
    ->check(within(0.0, 600.0, "the tail"));
  app
    .add_option("-m,--max-length", o.maxLengthSecond,
                "refuse renders longer than this (last event plus tail)")
    ->type_name("SECONDS")
    ->capture_default_str()
    ->check(within(1e-9, maxMaxLengthSecond, "the maximum length"));
  app.add_flag("-q,--quiet", o.quiet, "no progress output");
  // A code of zero or more ends the tool here with that code; a negative one means that the work
  // goes on. No file is open yet, so leaving through std::exit skips no cleanup of outputs.
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) std::exit(code);

  // -s and -n in the order given; a parameter set twice is refused once the names are known.
  size_t nextSet = 0, nextNormalized = 0;
  // CLI11 gathers -s and -n in two lists, which loses the order between them. For `-s A=1 -n B=0.5
  // -s C=2` this walk takes set[0], setNormalized[0], set[1] and so restores it.
  for (const CLI::Option *option : app.parse_order()) {
    const bool normalized = option == normalizedOption;
    if (option != setOption && !normalized) continue;
    const std::string &text = normalized ? setNormalized[nextNormalized++] : set[nextSet++];
    const auto eq = text.find('=');
    // The split is at the first '=', so any further one belongs to the value. An empty value
    // passes here and is left to checkSetting.
    if (eq == std::string::npos || eq == 0)
      fail("bad parameter setting '" + text + "' (want ID=VALUE)", 2);
    o.settings.push_back({text.substr(0, eq), text.substr(eq + 1), normalized});
  }
  // Counted, not tested for an empty text, so that an empty --note is read as one empty item
  // instead of being passed over.
  if (app.count("--note")) {
    size_t at = 0;
    while (true) {
      const size_t comma = notes.find(',', at);
      // The last item has no comma after it and runs to the end of the text. `60,64` gives `60`,
      // then with `at` = 3 `64`, and the loop ends.
      const std::string item = notes.substr(at, comma == std::string::npos ? comma : comma - at);
      double n = 0;
      if (!parseDouble(item, n) || n < 0 || n > 127 || n != std::floor(n))
        fail("a note is a whole number from 0 to 127 (--note 60,64,67)", 2);
      o.notes.push_back(int(n));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  // An empty name would otherwise pass for no --preset at all, and the render would go ahead
  // without it.
  if (app.count("--preset") && o.preset.empty())
    fail("no preset name given (see --list-presets)", 2);
  if (!o.preset.empty() && !o.loadState.empty())
    fail("give either --load-state or --preset, not both", 2);
  if (!o.notes.empty() && !o.input.empty()) fail("give either a MIDI file or --note, not both", 2);
  if (!endsWith(o.output, ".wav") && !endsWith(o.output, ".flac"))
    fail("the output must be a .wav or a .flac file: " + o.output, 2);
  // The state saved must not take the place of the sound, or of a file the render reads.
  for (const char *sound : {".wav", ".flac", ".mid", ".midi"})
    if (endsWith(o.saveState, sound))
      fail("-w saves a state (.vstpreset, .ttl or a raw blob), not a " + std::string(sound + 1)
             + " file: " + o.saveState,
           2);
  if (sameFile(o.saveState, o.output)) fail("-w and -o name the same file: " + o.saveState, 2);
  if (sameFile(o.saveState, o.loadState))
    fail("-w and -l name the same file (save it under another name): " + o.saveState, 2);
  if (sameFile(o.saveState, o.input)) fail("-w names the MIDI file played: " + o.saveState, 2);
  if (sameFile(o.output, o.input) || sameFile(o.output, o.loadState))
    fail("-o names a file the render reads: " + o.output, 2);
  if (o.plugin.empty()) {
    o.plugin = Host::defaultPluginPath();
  }
  if (o.plugin.empty()) fail("no plug-in given (use --plugin)", 2);
  return o;
}

using Synth::parameterCount;

// A setting's identifier: as given, or the identifier of the parameter of that number.
std::string settingIdentifier(const std::string &name)
{
  // Three digits at most, so std::stoul cannot overflow. A number without an identifier goes on
  // unchanged, to be looked up as a name.
  if (!name.empty() && name.size() <= 3
      && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::string identifier = Synth::parameterIdentifier(uint32_t(std::stoul(name)));
    if (!identifier.empty()) return identifier;
  }
  return name;
}

// -s takes the value as the panel shows it, checked as a preset source's setting is; -n takes
// the normalized value, limited to 0..1.
Preset::Setting checkSetting(const ParameterSetting &s)
{
  const std::string identifier = settingIdentifier(s.id);
  Preset::Setting setting{};
  std::string error;
  if (!s.isNormalized) {
    if (!Preset::parseSetting(identifier, s.value, setting, error)) fail(error, 2);
    return setting;
  }
  setting.id = Synth::parameterIdOf(identifier);
  // An id outside the table means that the name is unknown. It must be caught here, because
  // putSetting later uses the id to find the place in the blob.
  if (setting.id >= parameterCount) fail("unknown parameter '" + s.id + "'", 2);
  if (!parseDouble(s.value, setting.normalized)) fail("'" + s.value + "' is not a number", 2);
  // parseDouble let only finite numbers through, so the clamp has an ordinary value to work on:
  // 1.5 becomes 1.0.
  setting.normalized = std::clamp(setting.normalized, 0.0, 1.0);
  return setting;
}

// A setting's entry of a state blob: an integer as its raw count, a real value as it is.
void putSetting(std::vector<char> &blob, const Preset::Setting &s)
{
  // The offset is used unchecked, so the blob must be a whole state; applySettings makes sure of
  // that before it calls.
  auto *at = reinterpret_cast<uint8_t *>(blob.data() + Synth::stateBlobOffset(s.id));
  if (Synth::stateEntryOf(s.id) == StateCodec::Entry::integer)
    StateCodec::putInteger(Synth::parameterRow(s.id).scale.integer->map(s.normalized), at);
  else StateCodec::putReal(s.normalized, at);
}

std::string shortNumber(double x)
{
  char text[32];
  // Ten significant digits hide rounding noise and drop trailing zeros: 0.1 + 0.2 prints as 0.3.
  std::snprintf(text, sizeof(text), "%.10g", x);
  return text;
}

void listParameters()
{
  // Columns are separated by tabs, as the labels and ranges contain spaces. The table comes from
  // the tool itself, so no plug-in is needed for it.
  std::printf("identifier\tID\tlabel\trange\tunit\tdefault\n");
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const Synth::ParameterRow &row = Synth::parameterRow(id);
    const std::string label =
      row.panel.section ? std::string(row.panel.section) + ": " + row.panel.label : "-";
    // The range is what the panel shows at the two ends of the normalized value.
    std::string range = shortNumber(Synth::panelFromNormalized(id, 0.0)) + " .. "
      + shortNumber(Synth::panelFromNormalized(id, 1.0));
    // The names of a choice follow in one pair of brackets, numbered from 0: three of them give `
    // (0 a, 1 b, 2 c)`. Without choices the range stays as it is.
    for (size_t k = 0; k < row.choices.count; ++k)
      range += (k ? ", " : " (") + std::to_string(k) + " " + row.choices.names[k]
        + (k + 1 == row.choices.count ? ")" : "");
    std::printf("%s\t%u\t%s\t%s\t%s\t%s\n", Synth::parameterIdentifier(id).c_str(), id,
                label.c_str(), range.c_str(), row.panel.unit,
                shortNumber(Synth::panelFromNormalized(id, Synth::defaultNormalized(id))).c_str());
  }
}

// The settings go into the state before the first block, as a host restores a project, so they
// hold from the first sample instead of gliding there.
void applySettings(Player &player, const std::vector<Preset::Setting> &settings)
{
  // With nothing to set, the state is not read back at all, so the layout check below does not
  // apply.
  if (settings.empty()) return;
  std::vector<char> blob;
  // Entries are written at offsets from this tool's own table, so in a blob of another size they
  // could land in the wrong places.
  if (!player.getState(blob) || blob.size() != Synth::stateBlobBytes)
    fail("the plug-in's state is not the layout of this tool's parameter list");
  // The state is read, patched and given back whole, so a parameter that is not named keeps the
  // value it had, for instance from a loaded preset.
  for (const auto &s : settings) putSetting(blob, s);
  player.setState(blob);
}

// Returns 0, or 1 when some rendered sample was not finite, even though the file is then written
// to its end. Other failures leave as exceptions.
int run(int argc, char **argv)
{
  Options options = parseOptions(argc, argv);
  if (options.listParameters) {
    listParameters();
    return 0;
  }
  std::vector<Preset::Setting> settings;
  for (const auto &s : options.settings) {
    // `settings` and `options.settings` grow in step, so index i means the same setting in both.
    // Ids are compared, not texts, so a parameter given once by number and once by identifier is
    // found out.
    settings.push_back(checkSetting(s));
    // One value per parameter, as a preset source allows.
    for (size_t i = 0; i + 1 < settings.size(); ++i)
      if (settings[i].id == settings.back().id) {
        const ParameterSetting &first = options.settings[i];
        fail("'" + s.id + "' is already set by " + (first.isNormalized ? "-n " : "-s ") + first.id
               + "=" + first.value,
             2);
      }
  }
  if (endsWith(options.saveState, ".ttl") && !isLv2(options.plugin))
    fail("an LV2 state is written by the LV2 bundle (--plugin Vantrel.lv2)", 2);
  const auto presetFolders = Host::toolPresetFolders();
  std::vector<std::string> unreadable;
  auto warnUnreadable = [&] {
    for (const auto &line : unreadable)
      std::fprintf(stderr, "%s: warning: %s\n", program, line.c_str());
    unreadable.clear();
  };
  if (options.listPresets) {
    const auto presets = Host::listPresets(presetFolders, &unreadable);
    warnUnreadable();
    for (const auto &p : presets)
      std::printf("%s\t%s\t%s\n", p.name.c_str(), p.path.c_str(), p.user ? "user" : "factory");
    return 0;
  }
  if (!options.preset.empty()) {
    Host::PresetFile found;
    std::string error;
    const bool ok = Host::findPreset(presetFolders, options.preset, found, error, &unreadable);
    // Printed before a failure is reported, as something unreadable may be the reason the preset
    // was not found.
    warnUnreadable();
    if (!ok) fail(error, 2);
    // From here on a preset is treated like a file given with -l. The check against -w is made
    // again because parseOptions could not know this path.
    options.loadState = found.path;
    if (sameFile(options.saveState, options.loadState))
      fail("-w names the preset loaded (save it under another name): " + options.saveState, 2);
  }

  std::vector<Render::TimedEvent> events;
  std::string error;
  if (!options.notes.empty()) {
    events = Render::noteSequence(options.notes, options.velocity, options.noteLengthSecond);
  } else if (options.input.empty()) {
    events = Render::demoPhrase();
  } else if (!Render::readMidiFile(options.input, events, error)) {
    fail(error);
  }

  // Relies on the events being in time order. The demo phrase ends with a note-off at 5.5 s, so
  // with the default tail of 3 s the render lasts 8.5 s.
  const double lastEvent = events.empty() ? 0.0 : events.back().timeSecond;
  const double lengthSecond = lastEvent + options.tailSecond;
  // Written as a negated `<=`, so that a length that is not a number is refused too.
  if (!(lengthSecond <= options.maxLengthSecond)) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "the render would last %.6g s, more than the maximum of %.6g s"
                  " (--max-length raises it)",
                  lengthSecond, options.maxLengthSecond);
    fail(text);
  }
  // Converted only after the length check, since a huge double would not fit the integer. Rounding
  // up keeps a last part of a frame: 8.5 s at 48000 Hz are 408000 frames.
  const int64_t totalFrames = int64_t(std::ceil(lengthSecond * options.sampleRate));
  const bool flac = endsWith(options.output, ".flac");
  // A frame is 2 * 4 = 8 bytes, so the limit is 536870399 frames, about 3.1 hours at 48 kHz.
  if (!flac && uint64_t(totalFrames) * 2 * sizeof(float) > maxWavDataBytes)
    fail("a WAV file cannot hold " + std::to_string(totalFrames)
         + " stereo frames of 32 bits"
           " (4 GiB at most); write a .flac or render less");

  // Both outputs are opened (under temporary names) before any work.
  Measure::SoundFileWriter file;
  if (!file.open(options.output, 2, options.sampleRate, 24, error)) fail(error);
  Files::ReplacingFile stateFile;
  if (!options.saveState.empty() && !stateFile.open(options.saveState, error)) fail(error);

  auto player = openPlayer(options.plugin);
  // The order counts: the loaded state comes first, the single settings are laid over it, and both
  // precede `start`, so that the first block already has them.
  if (!options.loadState.empty()) player->loadState(options.loadState);
  applySettings(*player, settings);
  player->start(options.sampleRate, options.blockSize);

  const int block = options.blockSize;
  std::vector<float> interleaved(size_t(block) * 2);
  size_t nextEvent = 0;
  float peak = 0.0f;
  int64_t nonFinite = 0;
  const bool showProgress = !options.quiet && totalFrames > int64_t(10 * options.sampleRate);
  int lastPercent = -1;

  const auto wallStart = std::chrono::steady_clock::now();
  for (int64_t start = 0; start < totalFrames; start += block) {
    // The last block may be shorter: 408000 frames in blocks of 512 are 796 full ones and one of
    // 448.
    const int32 n = int32(std::min<int64_t>(block, totalFrames - start));
    // Needs the events in time order: the loop stops at the first one past this block, and
    // `nextEvent` keeps its place for the next block.
    for (; nextEvent < events.size(); ++nextEvent) {
      const auto &e = events[nextEvent];
      // Rounded to the nearest frame: 0.6 s at 48000 Hz is frame 28800, which is offset 128 in the
      // block that starts at 28672.
      const int64_t frame = std::max<int64_t>(0, std::llround(e.timeSecond * options.sampleRate));
      if (frame >= start + n) break;
      const int32 offset = int32(std::max<int64_t>(0, frame - start));
      using Kind = Render::TimedEvent::Kind;
      bool queued = true;
      switch (e.kind) {
        // The note calls take no channel, so notes of all channels are played alike; only
        // controllers and the wheel pass theirs on.
        case Kind::noteOn: queued = player->noteOn(offset, e.number, e.value); break;
        case Kind::noteOff: queued = player->noteOff(offset, e.number); break;
        case Kind::controller:
          queued = player->controller(offset, e.channel, e.number, e.value);
          break;
        case Kind::pitchBend:
          queued = player->controller(offset, e.channel, Synth::MidiController::pitchBend, e.value);
          break;
      }
      // A refused event ends the render, as a missing note-on or note-off would give a wrong file
      // without a word.
      if (!queued) fail("an event at " + std::to_string(e.timeSecond) + " s could not be queued");
    }
    // Comes after the block's events are queued, because their offsets refer to the block
    // processed next.
    player->process(n);
    for (int32 i = 0; i < n; ++i) {
      const float l = player->left()[i];
      const float r = player->right()[i];
      // Counts frames, not samples: a frame with both sides bad adds one.
      if (!std::isfinite(l) || !std::isfinite(r)) ++nonFinite;
      // `peak` stands first in the list, so a NaN, which compares false with everything, never
      // replaces it; an infinity does.
      peak = std::max({peak, std::fabs(l), std::fabs(r)});
      interleaved[2 * size_t(i)] = l;
      interleaved[2 * size_t(i) + 1] = r;
    }
    if (!file.write(interleaved.data(), n, error)) fail(error);
    if (showProgress) {
      const int percent = int(100 * (start + n) / totalFrames);
      // Prints once per ten percent. Integer division rounds toward zero, so the starting -1
      // counts with 0 to 9 and the first line appears at 10 percent or more.
      if (percent / 10 != lastPercent / 10) {
        std::fprintf(stderr, "\rrendering %3d%% (%.1f of %.1f s)", percent,
                     double(start + n) / options.sampleRate,
                     double(totalFrames) / options.sampleRate);
        progressLineOpen = true;
        lastPercent = percent;
      }
    }
  }
  const double wallSecond =
    std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (progressLineOpen) std::fprintf(stderr, "\n");
  // Cleared so that an error from the steps below does not print a second newline.
  progressLineOpen = false;
  // Done before the state is saved, so a failure in saveState comes only after the sound is
  // finished.
  if (!file.finish(error)) fail(error);
  player->stop();

  if (!options.saveState.empty()) player->saveState(options.saveState, stateFile);

  const double audioSecond = double(totalFrames) / options.sampleRate;
  if (!options.quiet) {
    // Silence prints as minus infinity without taking the logarithm of 0, and a peak of 0.5 as
    // -6.0 dBFS. The real-time factor is audio time over wall time: 8.5 s rendered in 0.5 s give
    // 17.0.
    std::printf("%s: %.2f s at %.0f Hz, peak %.1f dBFS%s, real-time factor %.1f\n",
                options.output.c_str(), audioSecond, options.sampleRate,
                peak > 0 ? 20.0 * std::log10(peak) : -INFINITY,
                nonFinite ? " (NON-FINITE SAMPLES)" : "",
                wallSecond > 0 ? audioSecond / wallSecond : INFINITY);
  }
  return nonFinite ? 1 : 0;
}

} // namespace

// Only a Failure brings its own exit code; the other exceptions fall through to 1. std::bad_alloc
// is caught before std::exception, its base, because the handlers are tried in order.
int main(int argc, char **argv)
{
  try {
    return run(argc, argv);
  } catch (const Failure &f) {
    report(f.message);
    return f.code;
  } catch (const std::bad_alloc &) {
    report("out of memory");
  } catch (const std::exception &e) {
    report(e.what());
  } catch (...) {
    report("unexpected failure");
  }
  return 1;
}
