// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render: plays a MIDI file (or a built-in phrase) through the real plug-in module and
// writes the result to a WAV or FLAC file.
#include "files/fileio.hpp"
#include "measure/soundfile.hpp"
#include "noteschedule.hpp"
#if VANTREL_RENDER_LV2
  #include "lv2player.hpp"
#endif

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

namespace {

constexpr const char *program = "vantrel-render";

// Longer renders are refused before anything is written unless --max-length allows them: a
// damaged or hostile file can ask for billions of seconds.
constexpr double defaultMaxLengthSecond = 3600.0;
constexpr double maxMaxLengthSecond = 1e9;
// A state file is a few kilobytes; a preset a little more.
constexpr size_t maxStateFileBytes = size_t(1) << 20;
// RIFF sizes are 32-bit; room is kept for the header chunks.
constexpr uint64_t maxWavDataBytes = 0xffffffffull - 4096;

// A -s or -n setting as given; checked once the options are read.
struct ParameterSetting {
  std::string id;
  std::string value;
  bool isNormalized;
};

struct Options {
  std::string input;
  std::string output = "out.wav";
  std::string plugin;
  double sampleRate = 48000.0;
  int blockSize = 512;
  double tailSecond = 3.0;
  double maxLengthSecond = defaultMaxLengthSecond;
  std::vector<ParameterSetting> settings;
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
struct Failure {
  std::string message;
  int code;
};

bool progressLineOpen = false;

[[noreturn]] void fail(const std::string &message, int code = 1) { throw Failure{message, code}; }

void report(const std::string &message)
{
  if (progressLineOpen) std::fputc('\n', stderr);
  CommandLine::printError(program, message);
}

bool parseDouble(const std::string &text, double &out)
{
  if (text.empty()) return false;
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool endsWith(const std::string &s, const std::string &suffix)
{
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// Whether two names are the same file: compared as files when both are there, else as absolute
// paths with their links resolved as far as they exist.
bool sameFile(const std::string &a, const std::string &b)
{
  namespace fs = std::filesystem;
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  const fs::path pa = fs::u8path(a), pb = fs::u8path(b);
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
    const bool same = fs::equivalent(pa, pb, ec);
    if (!ec) return same;
  }
  auto normal = [](const fs::path &p) {
    std::error_code e;
    const fs::path absolute = fs::absolute(p, e);
    if (e) return p.lexically_normal();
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
  CommandLine::addPluginOption(app, o.plugin,
                               "Vantrel.vst3 bundle or its module, or the Vantrel.lv2 bundle");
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
    .add_option("-w,--save-state", o.saveState,
                "save the state after rendering (.vstpreset, an LV2 state .ttl, or a raw blob)")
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
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) std::exit(code);

  // -s and -n in the order given; a parameter set twice is refused once the names are known.
  size_t nextSet = 0, nextNormalized = 0;
  for (const CLI::Option *option : app.parse_order()) {
    const bool normalized = option == normalizedOption;
    if (option != setOption && !normalized) continue;
    const std::string &text = normalized ? setNormalized[nextNormalized++] : set[nextSet++];
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
      fail("bad parameter setting '" + text + "' (want ID=VALUE)", 2);
    o.settings.push_back({text.substr(0, eq), text.substr(eq + 1), normalized});
  }
  if (app.count("--note")) {
    size_t at = 0;
    while (true) {
      const size_t comma = notes.find(',', at);
      const std::string item = notes.substr(at, comma == std::string::npos ? comma : comma - at);
      double n = 0;
      if (!parseDouble(item, n) || n < 0 || n > 127 || n != std::floor(n))
        fail("a note is a whole number from 0 to 127 (--note 60,64,67)", 2);
      o.notes.push_back(int(n));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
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
  if (setting.id >= parameterCount) fail("unknown parameter '" + s.id + "'", 2);
  if (!parseDouble(s.value, setting.normalized)) fail("'" + s.value + "' is not a number", 2);
  setting.normalized = std::clamp(setting.normalized, 0.0, 1.0);
  return setting;
}

// A state blob entry: a real value is its normalized value, an integer its raw count, both
// little-endian.
void putSetting(std::vector<char> &blob, const Preset::Setting &s)
{
  const Synth::ParameterRow &row = Synth::parameterRow(s.id);
  unsigned char bytes[8];
  size_t size = 8;
  if (row.scale.kind == Synth::ValueKind::integer) {
    const uint32_t raw = row.scale.integer->map(s.normalized);
    for (size_t i = 0; i < 4; ++i) bytes[i] = (unsigned char)(raw >> (8 * i));
    size = 4;
  } else {
    uint64_t bits = 0;
    std::memcpy(&bits, &s.normalized, sizeof(bits));
    for (size_t i = 0; i < 8; ++i) bytes[i] = (unsigned char)(bits >> (8 * i));
  }
  std::memcpy(blob.data() + Synth::stateBlobOffset(s.id), bytes, size);
}

std::string shortNumber(double x)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.10g", x);
  return text;
}

void listParameters()
{
  std::printf("identifier\tID\tlabel\trange\tunit\tdefault\n");
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const Synth::ParameterRow &row = Synth::parameterRow(id);
    const std::string label =
      row.panel.section ? std::string(row.panel.section) + ": " + row.panel.label : "-";
    std::string range = shortNumber(Synth::panelFromNormalized(id, 0.0)) + " .. "
      + shortNumber(Synth::panelFromNormalized(id, 1.0));
    for (size_t k = 0; k < row.choices.count; ++k)
      range += (k ? ", " : " (") + std::to_string(k) + " " + row.choices.names[k]
        + (k + 1 == row.choices.count ? ")" : "");
    std::printf("%s\t%u\t%s\t%s\t%s\t%s\n", Synth::parameterIdentifier(id).c_str(), id,
                label.c_str(), range.c_str(), row.panel.unit,
                shortNumber(Synth::panelFromNormalized(id, Synth::defaultNormalized(id))).c_str());
  }
}

// What the render plays through: the plug-in as a host of its format drives it. Notes and the
// MIDI controllers go as that host sends them: to the VST 3 face as note events and, through
// its MIDI mapping, parameter changes; to the LV2 face as MIDI bytes. The state is the blob
// both faces share.
class Player {
public:
  virtual ~Player() = default;
  virtual bool getState(std::vector<char> &blob) = 0;
  virtual void setState(const std::vector<char> &blob) = 0;
  virtual void loadState(const std::string &path) = 0;
  virtual void start(double sampleRate, int32 blockSize) = 0;
  virtual bool noteOn(int32 offset, int pitch, double velocity) = 0;
  virtual bool noteOff(int32 offset, int pitch) = 0;
  // A controller 0..127 or the wheel (MidiController::pitchBend), its value 0..1.
  virtual bool controller(int32 offset, int channel, int number, double value) = 0;
  virtual void process(int32 frames) = 0;
  virtual const float *left() const = 0;
  virtual const float *right() const = 0;
  virtual void stop() = 0;
  // The state goes into `file`, opened before rendering so that an unwritable target is found
  // before the work rather than after it.
  virtual void saveState(const std::string &path, Files::ReplacingFile &file) = 0;
};

// What a file that is no state blob is, by its first bytes; null when it is none of these.
const char *otherKindOf(const std::vector<char> &bytes)
{
  auto startsWith = [&](const char *magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (startsWith("RIFF") || startsWith("RIFX") || startsWith("RF64")) return "a WAV (RIFF) file";
  if (startsWith("fLaC")) return "a FLAC file";
  if (startsWith("MThd")) return "a MIDI file";
  if (startsWith("OggS")) return "an Ogg file";
  if (startsWith("FORM")) return "an AIFF file";
  if (startsWith("VST3")) return "a .vstpreset (name it so)";
  // Turtle opens with a directive, a comment or a subject, after any blank.
  size_t at = startsWith("\xef\xbb\xbf") ? 3 : 0;
  while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  const std::string head(bytes.data() + at, std::min<size_t>(bytes.size() - at, 7));
  if (head.rfind("@prefix", 0) == 0 || head.rfind("@base", 0) == 0 || head.rfind("PREFIX", 0) == 0
      || head.rfind("BASE", 0) == 0 || head.rfind('#', 0) == 0 || head.rfind('<', 0) == 0)
    return "an LV2 state or other Turtle (name it .ttl)";
  return nullptr;
}

// Whether every entry of a blob of the right size holds a value its parameter can take: an
// integer within its count, a real value a finite number in 0..1. Any other file of that size
// fails here, as a hundred numbers in a row of random bytes never all land in range.
bool holdsEveryValue(const std::vector<char> &blob, std::string &problem)
{
  size_t at = 0;
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const Synth::ParameterRow &row = Synth::parameterRow(id);
    unsigned char bytes[8] = {};
    const size_t size = row.scale.kind == Synth::ValueKind::integer ? 4 : 8;
    std::memcpy(bytes, blob.data() + at, size);
    at += size;
    uint64_t bits = 0;
    for (size_t i = 0; i < size; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    bool ok = false;
    if (size == 4) {
      ok = bits <= row.scale.integer->getMax();
    } else {
      double v = 0;
      std::memcpy(&v, &bits, sizeof(v));
      ok = std::isfinite(v) && v >= 0.0 && v <= 1.0;
    }
    if (!ok) {
      problem = "its value for " + Synth::parameterIdentifier(id) + " is out of range";
      return false;
    }
  }
  return true;
}

// A blob, or a .vstpreset's component state: what both faces load. A raw blob is taken only
// when it is one: exactly a whole state, no file of another kind, every value in range.
std::vector<char> stateFileBlob(const FUID &classId, const std::string &path)
{
  std::string error;
  if (endsWith(path, ".vstpreset")) {
    Host::PresetContents contents;
    if (!Host::readPresetFileOf(classId, path, contents, error)) fail(error);
    return contents.componentState;
  }
  std::vector<char> bytes;
  if (!Files::readWholeFile(path, maxStateFileBytes, bytes, error)) fail("state file: " + error);
  if (const char *kind = otherKindOf(bytes))
    fail("state file " + path + " is " + kind + ", not a Vantrel state blob");
  if (bytes.size() != Synth::stateBlobBytes)
    fail("state file " + path + " is not a complete Vantrel state (" + std::to_string(bytes.size())
         + " bytes, a state has " + std::to_string(Synth::stateBlobBytes) + ")");
  if (!holdsEveryValue(bytes, error))
    fail("state file " + path + " is not a Vantrel state: " + error);
  return bytes;
}

// A .vstpreset of the blob, as a VST 3 host saves one: the component state alone.
std::vector<char> presetFileOf(const FUID &classId, const std::vector<char> &blob)
{
  auto stream = owned(new MemoryStream());
  auto state = Host::makeStream(blob);
  if (!Vst::PresetFile::savePreset(stream, classId, state))
    fail("the state could not be written as a preset");
  return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

void commit(Files::ReplacingFile &file, const std::vector<char> &bytes)
{
  std::string error;
  file.write(bytes.data(), bytes.size());
  if (!file.commit(error)) fail(error);
}

class Vst3Player final : public Player {
public:
  explicit Vst3Player(const std::string &plugin)
  {
    std::string error;
    module = Host::PluginModule::load(plugin, error);
    if (!module) fail(error);
    instance = Host::PluginInstance::create(*module, error);
    if (!instance) fail(error);
    classId = Host::processorClassUid(module->factory());
    mapping = FUnknownPtr<Vst::IMidiMapping>(instance->controller());
  }

  bool getState(std::vector<char> &blob) override { return instance->getState(blob); }
  void setState(const std::vector<char> &blob) override
  {
    if (instance->setState(blob) != kResultOk) fail("the plug-in refused the state");
  }
  void loadState(const std::string &path) override
  {
    std::string error;
    if (endsWith(path, ".vstpreset")) {
      if (!Host::loadPresetFile(*instance, classId, path, error)) fail(error);
      return;
    }
    if (endsWith(path, ".ttl"))
      fail("an LV2 state is for the LV2 bundle (--plugin Vantrel.lv2)", 2);
    if (instance->setState(stateFileBlob(classId, path)) != kResultOk)
      fail("state file " + path + " is not a complete Vantrel state");
  }
  void start(double sampleRate, int32 blockSize) override
  {
    if (instance->start(sampleRate, blockSize, Vst::kOffline) != kResultOk)
      fail("the plug-in refused to start at " + std::to_string(sampleRate) + " Hz");
  }
  bool noteOn(int32 offset, int pitch, double velocity) override
  {
    if (held[size_t(pitch & 0x7f)] < UINT16_MAX) ++held[size_t(pitch & 0x7f)];
    return instance->noteOn(offset, int16(pitch), float(velocity));
  }
  bool noteOff(int32 offset, int pitch) override
  {
    if (held[size_t(pitch & 0x7f)] > 0) --held[size_t(pitch & 0x7f)];
    return instance->noteOff(offset, int16(pitch));
  }
  bool controller(int32 offset, int channel, int number, double value) override
  {
    // All sound off and all notes off are no parameter: as a VST 3 host does, the tool ends
    // every note it has sent, on the controller's frame, pitch by pitch from the lowest, one
    // note-off per note-on still held (as the LV2 face counts them).
    if (number == Synth::Midi::allSoundOff || number == Synth::Midi::allNotesOff) {
      for (size_t pitch = 0; pitch < held.size(); ++pitch)
        for (; held[pitch] > 0; --held[pitch])
          if (!instance->noteOff(offset, int16(pitch))) return false;
      return true;
    }
    Vst::ParamID tag = 0;
    if (!mapping
        || mapping->getMidiControllerAssignment(0, int16(channel), Vst::CtrlNumber(number), tag)
          != kResultOk)
      return true; // a controller the plug-in does not map
    instance->controller()->setParamNormalized(tag, value);
    return instance->queueParameter(tag, value, offset);
  }
  void process(int32 frames) override
  {
    if (instance->process(frames) != kResultOk) fail("the plug-in failed to process a block");
  }
  const float *left() const override { return instance->left(); }
  const float *right() const override { return instance->right(); }
  void stop() override { instance->stop(); }
  void saveState(const std::string &path, Files::ReplacingFile &file) override
  {
    std::vector<char> bytes;
    if (endsWith(path, ".vstpreset")) {
      auto stream = owned(new MemoryStream());
      if (!Vst::PresetFile::savePreset(stream, classId, instance->component()))
        fail("the plug-in did not give its state for preset " + path);
      bytes.assign(stream->getData(), stream->getData() + stream->getSize());
    } else if (!instance->getState(bytes)) {
      fail("the plug-in did not give its state");
    }
    commit(file, bytes);
  }

private:
  std::unique_ptr<Host::PluginModule> module;
  std::unique_ptr<Host::PluginInstance> instance;
  FUID classId;
  FUnknownPtr<Vst::IMidiMapping> mapping;
  std::array<uint16_t, 128> held{}; // notes sent and not ended, per pitch
};

#if VANTREL_RENDER_LV2
// The LV2 face. Its velocities and controller values are MIDI's 7 bits, the wheel its 14.
class Lv2Face final : public Player {
public:
  explicit Lv2Face(const std::string &bundle)
  {
    std::string error;
    player = Render::Lv2Player::open(bundle, error);
    if (!player) fail(error);
  }

  bool getState(std::vector<char> &blob) override { return player->getState(blob); }
  void setState(const std::vector<char> &blob) override
  {
    std::string error;
    if (!player->setState(blob, error)) fail(error);
  }
  void loadState(const std::string &path) override
  {
    std::string error;
    if (endsWith(path, ".ttl")) {
      std::vector<char> bytes;
      if (!Files::readWholeFile(path, maxStateFileBytes, bytes, error))
        fail("state file: " + error);
      if (!player->setStateTurtle(std::string(bytes.begin(), bytes.end()), error))
        fail("state file " + path + ": " + error);
      return;
    }
    if (!player->setState(stateFileBlob(Synth::ProcessorUID, path), error))
      fail("state file " + path + " is " + error);
  }
  void start(double sampleRate, int32 blockSize) override
  {
    std::string error;
    if (!player->start(sampleRate, blockSize, error))
      fail("the plug-in did not start at " + std::to_string(sampleRate) + " Hz: " + error);
  }
  bool noteOn(int32 offset, int pitch, double velocity) override
  {
    return player->noteOn(offset, pitch, velocity);
  }
  bool noteOff(int32 offset, int pitch) override { return player->noteOff(offset, pitch); }
  bool controller(int32 offset, int channel, int number, double value) override
  {
    return player->controller(offset, channel, number, value);
  }
  void process(int32 frames) override { player->process(frames); }
  const float *left() const override { return player->left(); }
  const float *right() const override { return player->right(); }
  void stop() override { player->stop(); }
  void saveState(const std::string &path, Files::ReplacingFile &file) override
  {
    std::vector<char> blob;
    if (!player->getState(blob)) fail("the plug-in did not give its state");
    if (endsWith(path, ".vstpreset")) {
      commit(file, presetFileOf(Synth::ProcessorUID, blob));
    } else if (endsWith(path, ".ttl")) {
      std::string name = path.substr(path.find_last_of('/') + 1);
      name = name.substr(0, name.size() - 4);
      const std::string turtle = player->stateTurtle(name);
      if (turtle.empty()) fail("the plug-in did not give its state");
      commit(file, std::vector<char>(turtle.begin(), turtle.end()));
    } else {
      commit(file, blob);
    }
  }

private:
  std::unique_ptr<Render::Lv2Player> player;
};
#endif

bool isLv2(const std::string &plugin)
{
  std::string p = plugin;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return endsWith(p, ".lv2");
}

std::unique_ptr<Player> openPlayer(const std::string &plugin)
{
#if VANTREL_RENDER_LV2
  if (isLv2(plugin)) return std::make_unique<Lv2Face>(plugin);
#else
  if (isLv2(plugin)) fail("this build of the tool plays no LV2 bundle", 2);
#endif
  return std::make_unique<Vst3Player>(plugin);
}

// The settings go into the state before the first block, as a host restores a project, so they
// hold from the first sample instead of gliding there.
void applySettings(Player &player, const std::vector<Preset::Setting> &settings)
{
  if (settings.empty()) return;
  std::vector<char> blob;
  if (!player.getState(blob) || blob.size() != Synth::stateBlobBytes)
    fail("the plug-in's state is not the layout of this tool's parameter list");
  for (const auto &s : settings) putSetting(blob, s);
  player.setState(blob);
}

int run(int argc, char **argv)
{
  Options options = parseOptions(argc, argv);
  if (options.listParameters) {
    listParameters();
    return 0;
  }
  std::vector<Preset::Setting> settings;
  for (const auto &s : options.settings) {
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
    warnUnreadable();
    if (!ok) fail(error, 2);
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

  const double lastEvent = events.empty() ? 0.0 : events.back().timeSecond;
  const double lengthSecond = lastEvent + options.tailSecond;
  if (!(lengthSecond <= options.maxLengthSecond)) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "the render would last %.6g s, more than the maximum of %.6g s"
                  " (--max-length raises it)",
                  lengthSecond, options.maxLengthSecond);
    fail(text);
  }
  const int64_t totalFrames = int64_t(std::ceil(lengthSecond * options.sampleRate));
  const bool flac = endsWith(options.output, ".flac");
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
    const int32 n = int32(std::min<int64_t>(block, totalFrames - start));
    for (; nextEvent < events.size(); ++nextEvent) {
      const auto &e = events[nextEvent];
      const int64_t frame = std::max<int64_t>(0, std::llround(e.timeSecond * options.sampleRate));
      if (frame >= start + n) break;
      const int32 offset = int32(std::max<int64_t>(0, frame - start));
      using Kind = Render::TimedEvent::Kind;
      bool queued = true;
      switch (e.kind) {
        case Kind::noteOn: queued = player->noteOn(offset, e.number, e.value); break;
        case Kind::noteOff: queued = player->noteOff(offset, e.number); break;
        case Kind::controller:
          queued = player->controller(offset, e.channel, e.number, e.value);
          break;
        case Kind::pitchBend:
          queued = player->controller(offset, e.channel, Synth::MidiController::pitchBend, e.value);
          break;
      }
      if (!queued) fail("an event at " + std::to_string(e.timeSecond) + " s could not be queued");
    }
    player->process(n);
    for (int32 i = 0; i < n; ++i) {
      const float l = player->left()[i];
      const float r = player->right()[i];
      if (!std::isfinite(l) || !std::isfinite(r)) ++nonFinite;
      peak = std::max({peak, std::fabs(l), std::fabs(r)});
      interleaved[2 * size_t(i)] = l;
      interleaved[2 * size_t(i) + 1] = r;
    }
    if (!file.write(interleaved.data(), n, error)) fail(error);
    if (showProgress) {
      const int percent = int(100 * (start + n) / totalFrames);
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
  progressLineOpen = false;
  if (!file.finish(error)) fail(error);
  player->stop();

  if (!options.saveState.empty()) player->saveState(options.saveState, stateFile);

  const double audioSecond = double(totalFrames) / options.sampleRate;
  if (!options.quiet) {
    std::printf("%s: %.2f s at %.0f Hz, peak %.1f dBFS%s, real-time factor %.1f\n",
                options.output.c_str(), audioSecond, options.sampleRate,
                peak > 0 ? 20.0 * std::log10(peak) : -INFINITY,
                nonFinite ? " (NON-FINITE SAMPLES)" : "",
                wallSecond > 0 ? audioSecond / wallSecond : INFINITY);
  }
  return nonFinite ? 1 : 0;
}

} // namespace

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
