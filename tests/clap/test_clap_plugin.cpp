// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP face through its C interface, beside the VST 3 face it must match: the descriptor
// and extensions, the parameters' ranges, flags and texts, the state's bytes, the notes.
#include "clapfixture.hpp"

#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "source/parametertable.hpp"
#include "source/parametertext.hpp"
#include "tests/support/peimage.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>

#ifndef VANTREL_PLUGIN_PATH
  #error "VANTREL_PLUGIN_PATH must name the built VST 3 module"
#endif

namespace VantrelTest {
namespace Clap {
namespace {

using namespace Steinberg;
using Vantrel::Host::PluginInstance;
using Vantrel::Host::PluginModule;

constexpr uint32_t parameterCount = uint32_t(Synth::parameterCount);

// The VST 3 face, loaded as a host loads it, for comparison.
struct Vst3Face {
  Vst3Face()
  {
    std::string error;
    module = PluginModule::load(VANTREL_PLUGIN_PATH, error);
    EXPECT_TRUE(module) << error;
    if (module) instance = PluginInstance::create(*module, error);
    EXPECT_TRUE(instance) << error;
  }
  std::string text(uint32_t id, double normalized) const
  {
    Vst::String128 s{};
    EXPECT_EQ(instance->controller()->getParamStringByValue(id, normalized, s), kResultOk);
    std::string out;
    for (size_t i = 0; s[i] != 0; ++i) out.push_back(char(s[i]));
    return out;
  }
  std::unique_ptr<PluginModule> module;
  std::unique_ptr<PluginInstance> instance;
};

TEST(ClapPlugin, EntryFactoryAndDescriptor)
{
  ASSERT_NE(entry(), nullptr);
  EXPECT_TRUE(clap_version_is_compatible(entry()->clap_version));
  const auto *f = factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(entry()->get_factory("no.such.factory"), nullptr);
  ASSERT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const auto *d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "example.mirelo.vantrel");
  EXPECT_STREQ(d->name, "Vantrel");
  EXPECT_STREQ(d->vendor, "Mirelo");
  EXPECT_STREQ(d->version, VANTREL_VERSION);
  std::set<std::string> features;
  for (auto *f = d->features; f && *f; ++f) features.insert(*f);
  for (const char *wanted : {"instrument", "synthesizer", "mono", "drum"})
    EXPECT_EQ(features.count(wanted), 1u) << wanted;

  Host host;
  Instance other(host, "example.mirelo.other");
  EXPECT_EQ(other.plugin, nullptr);
  clap_host_t beforeOne = host.host; // the ABI before 1.0 is another one
  beforeOne.clap_version = {0, 26, 0};
  EXPECT_EQ(f->create_plugin(f, &beforeOne, d->id), nullptr);
}

// Only the entry leaves the module: the engine, the SDK and the toolkit stay private to it, so
// nothing of a host's own copies can collide with ours. On Windows it needs only the system's
// libraries.
TEST(ClapPlugin, ExportsOnlyTheEntry)
{
  ASSERT_NE(module().handle, nullptr);
#if defined(_WIN32)
  EXPECT_EQ(PeImage::exportedNames(module().handle), std::vector<std::string>{"clap_entry"});
  const auto &system = PeImage::systemLibraries();
  const auto imports = PeImage::importedLibraries(module().handle);
  EXPECT_FALSE(imports.empty());
  for (const auto &name : imports)
    EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;
#else
  // Internal functions of the plug-in, the engine and the SDK, by their symbols.
  for (const char *name :
       {"_ZN9Steinberg5Synth14parameterTitleB5cxx11Ej",
        "_ZN9Steinberg5Synth11SynthEngine7processEmPfS2_", "_ZN9Steinberg7FObject7releaseEv"})
    EXPECT_EQ(dlsym(module().handle, name), nullptr) << name;
#endif
}

TEST(ClapPlugin, PortsLatencyVoicesAndRender)
{
  Host host;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  const auto *notes = p.ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->count(p.plugin, true), 1u);
  EXPECT_EQ(notes->count(p.plugin, false), 0u);
  clap_note_port_info_t noteInfo{};
  ASSERT_TRUE(notes->get(p.plugin, 0, true, &noteInfo));
  EXPECT_EQ(noteInfo.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
  EXPECT_EQ(noteInfo.preferred_dialect, uint32_t(CLAP_NOTE_DIALECT_CLAP));
  EXPECT_FALSE(notes->get(p.plugin, 1, true, &noteInfo));

  const auto *audio = p.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->count(p.plugin, true), 0u);
  ASSERT_EQ(audio->count(p.plugin, false), 1u);
  clap_audio_port_info_t audioInfo{};
  ASSERT_TRUE(audio->get(p.plugin, 0, false, &audioInfo));
  EXPECT_EQ(audioInfo.channel_count, 2u);
  EXPECT_STREQ(audioInfo.port_type, CLAP_PORT_STEREO);
  EXPECT_TRUE(audioInfo.flags & CLAP_AUDIO_PORT_IS_MAIN);
  EXPECT_EQ(audioInfo.in_place_pair, CLAP_INVALID_ID);

  const auto *latency = p.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(latency->get(p.plugin), 0u);
  const auto *voices = p.ext<clap_plugin_voice_info_t>(CLAP_EXT_VOICE_INFO);
  ASSERT_NE(voices, nullptr);
  clap_voice_info_t voiceInfo{};
  ASSERT_TRUE(voices->get(p.plugin, &voiceInfo));
  EXPECT_EQ(voiceInfo.voice_count, 1u);
  EXPECT_EQ(voiceInfo.voice_capacity, 1u);
  const auto *render = p.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->set(p.plugin, CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(render->set(p.plugin, CLAP_RENDER_REALTIME));
  EXPECT_NE(p.params(), nullptr);
  EXPECT_NE(p.state(), nullptr);
  EXPECT_EQ(p.ext<void>("clap.no-such-extension"), nullptr);
  // The panel, when the module carries it; on Linux the host's loop drives its window.
  EXPECT_EQ(p.ext<void>(CLAP_EXT_GUI) != nullptr, bool(VANTREL_MODULE_HAS_EDITOR));
#if !defined(_WIN32)
  EXPECT_EQ(p.ext<void>(CLAP_EXT_TIMER_SUPPORT) != nullptr, bool(VANTREL_MODULE_HAS_EDITOR));
  EXPECT_EQ(p.ext<void>(CLAP_EXT_POSIX_FD_SUPPORT) != nullptr, bool(VANTREL_MODULE_HAS_EDITOR));
#endif
  const auto *presets = p.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
  EXPECT_NE(presets, nullptr);
}

// Every parameter: the table's id, its range and flags as the VST 3 face's step count and list
// flag give them, its default, and its text both ways as the VST 3 face shows the same value.
TEST(ClapPlugin, ParametersMatchTheVst3Face)
{
  Vst3Face vst3;
  ASSERT_TRUE(vst3.instance);
  auto *controller = vst3.instance->controller();
  Host host;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  const auto *params = p.params();
  ASSERT_EQ(params->count(p.plugin), parameterCount);
  ASSERT_EQ(controller->getParameterCount(), int32(parameterCount));
  clap_param_info_t info{};
  EXPECT_FALSE(params->get_info(p.plugin, parameterCount, &info));

  size_t stepped = 0, lists = 0;
  for (uint32_t index = 0; index < parameterCount; ++index) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(params->get_info(p.plugin, index, &info));
    Vst::ParameterInfo v{};
    ASSERT_EQ(controller->getParameterInfo(int32(index), v), kResultOk);
    EXPECT_EQ(info.id, v.id);
    const int32 steps = v.stepCount;
    const double top = steps > 0 ? double(steps) : 1.0;
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, top);
    EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_STEPPED), steps > 0);
    EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_ENUM), bool(v.flags & Vst::ParameterInfo::kIsList));
    EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_BYPASS),
              bool(v.flags & Vst::ParameterInfo::kIsBypass));
    EXPECT_EQ(bool(info.flags & CLAP_PARAM_IS_AUTOMATABLE),
              bool(v.flags & Vst::ParameterInfo::kCanAutomate));
    EXPECT_DOUBLE_EQ(info.default_value, v.defaultNormalizedValue * top);
    double value = -1.0;
    ASSERT_TRUE(params->get_value(p.plugin, info.id, &value));
    EXPECT_DOUBLE_EQ(value, info.default_value);
    EXPECT_GT(std::strlen(info.name), 0u);
    stepped += steps > 0;
    lists += (info.flags & CLAP_PARAM_IS_ENUM) != 0;

    // Each step of a stepped parameter (at most 40), eleven points of a continuous one.
    const int32 points = steps > 0 ? std::min(steps, 40) : 10;
    for (int32 k = 0; k <= points; ++k) {
      const double normalized = steps > 0 ? double(k) / double(steps) : double(k) / points;
      const double wire = normalized * top;
      char text[CLAP_NAME_SIZE] = {};
      ASSERT_TRUE(params->value_to_text(p.plugin, info.id, wire, text, sizeof(text)));
      EXPECT_EQ(text, vst3.text(info.id, normalized)) << "at " << wire;
      double back = -1.0;
      ASSERT_TRUE(params->text_to_value(p.plugin, info.id, text, &back)) << text;
      Vst::ParamValue vst3Back = -1.0;
      Vst::String128 text16{};
      for (size_t i = 0; text[i]; ++i) text16[i] = Vst::TChar(text[i]);
      ASSERT_EQ(controller->getParamValueByString(info.id, text16, vst3Back), kResultOk);
      EXPECT_DOUBLE_EQ(back, vst3Back * top) << text;
    }
  }
  // The table has whole numbers and lists; a mapping that lost them would show none.
  EXPECT_GT(stepped, 10u);
  EXPECT_GT(lists, 1u);

  char text[8] = {};
  double value = 0.0;
  EXPECT_FALSE(params->value_to_text(p.plugin, parameterCount, 0.5, text, sizeof(text)));
  EXPECT_FALSE(params->text_to_value(p.plugin, Synth::ParameterID::gain, "loud", &value));
  EXPECT_FALSE(params->get_value(p.plugin, parameterCount, &value));
  // A buffer too small for the text gets as much as fits, ended.
  char tiny[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(params->value_to_text(p.plugin, Synth::ParameterID::gain, 0.5, tiny, sizeof(tiny)));
  EXPECT_EQ(tiny[3], '\0');
}

// Values outside a parameter's range, and values that are no number, land on the range: the
// top for +inf and anything above, the bottom for NaN, -inf and anything below, through a
// block and through a flush alike.
TEST(ClapPlugin, ParameterEventsAreLimitedToTheRange)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using namespace Synth::ParameterID;
  struct Case {
    clap_id id;
    double sent;
    double expected;
  };
  // pitchA4Hz has 900 steps, slideType is a list, gain is continuous.
  const Case cases[] = {
    {gain, nan, 0.0},       {gain, inf, 1.0},          {gain, -inf, 0.0},
    {gain, 7.5, 1.0},       {gain, -0.25, 0.0},        {gain, 0.25, 0.25},
    {pitchA4Hz, nan, 0.0},  {pitchA4Hz, inf, 900.0},   {pitchA4Hz, 1e12, 900.0},
    {pitchA4Hz, -3.0, 0.0}, {pitchA4Hz, 440.0, 440.0}, {slideType, 99.0, 2.0},
  };
  for (bool viaFlush : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "id " << c.id << " sent " << c.sent << " flush " << viaFlush);
      Host host;
      Instance p(host);
      ASSERT_NE(p.plugin, nullptr);
      // A value the case moves away from, so that an ignored event fails.
      p.in.events.push_back(paramEvent(c.id, c.expected == 0.0 ? 1.0 : 0.0));
      p.params()->flush(p.plugin, &p.in.list, &p.out.list);
      p.in.events.clear();
      p.in.events.push_back(paramEvent(c.id, c.sent));
      if (viaFlush) {
        p.params()->flush(p.plugin, &p.in.list, &p.out.list);
      } else {
        ASSERT_TRUE(p.activate());
        p.process(64);
      }
      EXPECT_NEAR(p.value(c.id), c.expected, 1e-12);
    }
  }
  // Text of a value that is no number is the bottom's text.
  Host host;
  Instance p(host);
  char a[64], b[64];
  ASSERT_TRUE(p.params()->value_to_text(p.plugin, gain, nan, a, sizeof(a)));
  ASSERT_TRUE(p.params()->value_to_text(p.plugin, gain, 0.0, b, sizeof(b)));
  EXPECT_STREQ(a, b);
}

// A value per parameter, different for each: a step of a stepped one, a fraction otherwise.
double testNormalized(uint32_t id)
{
  const int32_t steps = Synth::parameterStepCount(id);
  if (steps > 0) return double((id * 7 + 3) % uint32_t(steps + 1)) / double(steps);
  return double((id * 37 + 11) % 1000) / 999.0;
}

std::vector<uint8_t> vst3State(PluginInstance &instance)
{
  std::vector<char> bytes;
  EXPECT_TRUE(instance.getState(bytes));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The same values give the same 3540 bytes as the VST 3 processor's, and those bytes load back
// here, in pieces as a host's stream may give them.
TEST(ClapPlugin, StateIsTheVst3ProcessorsBlob)
{
  Vst3Face vst3;
  ASSERT_TRUE(vst3.instance);
  ASSERT_EQ(vst3.instance->start(48000.0, 64), kResultOk);
  Host host;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  const auto defaults = p.save();
  ASSERT_EQ(defaults.size(), Synth::stateBlobBytes);
  EXPECT_EQ(defaults, vst3State(*vst3.instance));

  for (uint32_t id = 0; id < parameterCount; ++id) {
    const double top = std::max(1, Synth::parameterStepCount(id));
    p.in.events.push_back(paramEvent(id, testNormalized(id) * top));
    vst3.instance->queueParameter(id, testNormalized(id));
  }
  p.params()->flush(p.plugin, &p.in.list, &p.out.list);
  vst3.instance->process(64);
  const auto set = p.save();
  EXPECT_NE(set, defaults);
  EXPECT_EQ(set, vst3State(*vst3.instance));

  // Saved in pieces, loaded in pieces, into an instance that holds the defaults.
  OutputStream pieces;
  pieces.chunk = 7;
  ASSERT_TRUE(p.state()->save(p.plugin, &pieces.stream));
  EXPECT_EQ(pieces.bytes, set);
  Instance q(host);
  InputStream in;
  in.bytes = set;
  in.chunk = 5;
  ASSERT_TRUE(q.state()->load(q.plugin, &in.stream));
  EXPECT_EQ(q.save(), set);
  for (uint32_t id = 0; id < parameterCount; ++id) EXPECT_EQ(q.value(id), p.value(id)) << id;
}

// A stream that is not exactly one whole blob, or that fails or lies about what it read, is
// refused and nothing the instance holds changes.
TEST(ClapPlugin, StateRefusesAnyOtherStreamUnchanged)
{
  Host host;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const double top = std::max(1, Synth::parameterStepCount(id));
    p.in.events.push_back(paramEvent(id, testNormalized(id) * top));
  }
  p.params()->flush(p.plugin, &p.in.list, &p.out.list);
  const auto before = p.save();

  // Another instance's blob of other values: any of these streams would change something.
  Instance other(host);
  std::vector<uint8_t> blob = other.save();
  ASSERT_NE(blob, before);
  struct Case {
    const char *name;
    size_t size;
    size_t failAt;
    bool overstate;
  };
  const size_t whole = Synth::stateBlobBytes;
  const Case cases[] = {
    {"empty", 0, SIZE_MAX, false},
    {"one short", whole - 1, SIZE_MAX, false},
    {"one long", whole + 1, SIZE_MAX, false},
    {"twice", 2 * whole, SIZE_MAX, false},
    {"fails midway", whole, 1000, false},
    {"fails at the end", whole, whole, false},
    {"overstates", whole, SIZE_MAX, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InputStream in;
    in.bytes = blob;
    in.bytes.resize(c.size, 0x40);
    in.chunk = 512;
    in.failAt = c.failAt;
    in.overstate = c.overstate;
    EXPECT_FALSE(p.state()->load(p.plugin, &in.stream));
    EXPECT_EQ(p.save(), before);
  }
  EXPECT_FALSE(p.state()->load(p.plugin, nullptr));
  EXPECT_EQ(p.save(), before);

  // Whole but damaged inside (NaN reals, integers far past their range): taken, limited.
  std::vector<uint8_t> damaged(whole, 0xff);
  InputStream in;
  in.bytes = damaged;
  ASSERT_TRUE(p.state()->load(p.plugin, &in.stream));
  clap_param_info_t info{};
  for (uint32_t id = 0; id < parameterCount; ++id) {
    ASSERT_TRUE(p.params()->get_info(p.plugin, id, &info));
    const double v = p.value(id);
    EXPECT_TRUE(v >= info.min_value && v <= info.max_value) << id << ": " << v;
  }
}

constexpr uint32_t blockFrames = 256;
constexpr size_t blockCount = 40;

// A phrase of notes, the pitch wheel and a parameter change, block by block: `noteOn(frame, key,
// velocity)`, `noteOff(frame, key)`, `param(id, normalized)`. Velocities and the wheel are
// values raw MIDI can carry exactly.
template<typename On, typename Off, typename Param>
void phrase(size_t block, On on, Off off, Param param)
{
  using namespace Synth::ParameterID;
  if (block == 0) on(10, 60, 102 / 127.0);
  if (block == 6) param(pitchBend, 11468 / 16383.0);
  if (block == 9) off(100, 60);
  if (block == 12) on(0, 67, 64 / 127.0);
  if (block == 14) on(255, 64, 1.0); // a second held note takes the voice
  if (block == 20) param(gain, 0.3);
  if (block == 22) off(3, 64); // back to the first held one
  if (block == 30) off(200, 67);
}

std::vector<float> vst3Render()
{
  Vst3Face vst3;
  EXPECT_EQ(vst3.instance->start(48000.0, int32(blockFrames)), kResultOk);
  std::vector<float> out;
  for (size_t b = 0; b < blockCount; ++b) {
    phrase(
      b, [&](int32 f, int16 k, double v) { vst3.instance->noteOn(f, k, float(v)); },
      [&](int32 f, int16 k) { vst3.instance->noteOff(f, k); },
      [&](uint32_t id, double n) { vst3.instance->queueParameter(id, n); });
    vst3.instance->process(int32(blockFrames));
    out.insert(out.end(), vst3.instance->left(), vst3.instance->left() + blockFrames);
  }
  return out;
}

// Notes as CLAP note events, as raw MIDI, and on the VST 3 face: the same samples. Both
// channels carry the same signal.
TEST(ClapPlugin, NotesPlayAsOnTheVst3Face)
{
  const auto expected = vst3Render();
  ASSERT_GT(peakOf(expected), 0.01f);
  using namespace Synth::ParameterID;
  for (bool midi : {false, true}) {
    SCOPED_TRACE(midi ? "MIDI" : "CLAP notes");
    Host host;
    Instance p(host);
    ASSERT_TRUE(p.activate(48000.0, blockFrames));
    std::vector<float> out;
    bool channelsAlike = true;
    for (size_t b = 0; b < blockCount; ++b) {
      phrase(
        b,
        [&](uint32_t f, int16_t k, double v) {
          p.in.events.push_back(midi ? midiEvent(f, 0x93, uint8_t(k), uint8_t(std::lround(v * 127)))
                                     : noteEvent(CLAP_EVENT_NOTE_ON, f, k, v));
        },
        [&](uint32_t f, int16_t k) {
          p.in.events.push_back(midi ? midiEvent(f, 0x83, uint8_t(k), 0)
                                     : noteEvent(CLAP_EVENT_NOTE_OFF, f, k, 0.0));
        },
        [&](uint32_t id, double n) {
          if (midi && id == pitchBend) {
            const auto bend = uint32_t(std::lround(n * 16383.0));
            p.in.events.push_back(midiEvent(0, 0xe3, uint8_t(bend & 0x7f), uint8_t(bend >> 7)));
          } else {
            p.in.events.push_back(paramEvent(id, n));
          }
        });
      p.process(blockFrames);
      out.insert(out.end(), p.left.begin(), p.left.begin() + blockFrames);
      channelsAlike = channelsAlike && p.left == p.right;
    }
    EXPECT_TRUE(channelsAlike);
    EXPECT_EQ(out, expected);
  }
}

// The held note's release in the host's ways of sending it, each against the note released by
// a plain note-off at the same place: the same samples, and other samples than a note held on.
TEST(ClapPlugin, EveryWayOfEndingANoteEndsIt)
{
  struct Way {
    const char *name;
    std::vector<AnyEvent> onEvents;  // block 0, frame 10
    std::vector<AnyEvent> offEvents; // start of block 8
    bool zeroFrameBlock;             // the end comes in a block of 0 frames before block 8
  };
  const auto on = [](int32_t id, int16_t channel) {
    return noteEvent(CLAP_EVENT_NOTE_ON, 10, 62, 0.9, id, channel);
  };
  const auto off = [](uint16_t type, int16_t key, int32_t id, int16_t channel) {
    return noteEvent(type, 0, key, 0.0, id, channel);
  };
  const Way reference{"note-off", {on(-1, 0)}, {off(CLAP_EVENT_NOTE_OFF, 62, -1, 0)}, false};
  const Way heldOn{"held on", {on(-1, 0)}, {}, false};
  const Way ways[] = {
    {"note-off in a block of 0 frames", {on(-1, 0)}, {off(CLAP_EVENT_NOTE_OFF, 62, -1, 0)}, true},
    {"by its id", {on(77, 0)}, {off(CLAP_EVENT_NOTE_OFF, 62, 77, 0)}, false},
    {"by its id, key unknown", {on(77, 0)}, {off(CLAP_EVENT_NOTE_OFF, -1, 77, -1)}, false},
    {"by its key, id unknown", {on(77, 0)}, {off(CLAP_EVENT_NOTE_OFF, 62, -1, -1)}, false},
    {"every note", {on(77, 3)}, {off(CLAP_EVENT_NOTE_OFF, -1, -1, -1)}, false},
    {"every note of its channel", {on(-1, 3)}, {off(CLAP_EVENT_NOTE_OFF, -1, -1, 3)}, false},
    {"choke", {on(77, 0)}, {off(CLAP_EVENT_NOTE_CHOKE, 62, 77, 0)}, false},
    {"choke of every note", {on(-1, 0)}, {off(CLAP_EVENT_NOTE_CHOKE, -1, -1, -1)}, false},
    {"MIDI note-off", {on(-1, 5)}, {midiEvent(0, 0x85, 62, 64)}, false},
    {"MIDI note-on of velocity 0",
     {midiEvent(10, 0x95, 62, 115)},
     {midiEvent(0, 0x95, 62, 0)},
     false},
    {"MIDI all notes off", {on(77, 0)}, {midiEvent(0, 0xb7, 123, 0)}, false},
    {"MIDI all sound off", {on(-1, 0)}, {midiEvent(0, 0xb0, 120, 0)}, false},
    {"MIDI all notes off, 0 frames", {on(-1, 0)}, {midiEvent(0, 0xb0, 123, 0)}, true},
  };
  const auto play = [](const Way &way) {
    Host host;
    Instance p(host);
    EXPECT_TRUE(p.activate(48000.0, 512));
    std::vector<float> out;
    for (size_t b = 0; b < 30; ++b) {
      if (b == 0) p.in.events = way.onEvents;
      if (b == 8) {
        p.in.events = way.offEvents;
        if (way.zeroFrameBlock) p.process(0);
      }
      p.process(512);
      out.insert(out.end(), p.left.begin(), p.left.end());
    }
    return out;
  };
  const auto released = play(reference);
  const auto held = play(heldOn);
  ASSERT_NE(released, held);
  // MIDI's velocity 115 is not 0.9: that way is compared with its own reference.
  Way midiReference = reference;
  midiReference.onEvents = {midiEvent(10, 0x95, 62, 115)};
  const auto midiReleased = play(midiReference);
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    const bool midiVelocity = std::string(way.name) == "MIDI note-on of velocity 0";
    EXPECT_EQ(play(way), midiVelocity ? midiReleased : released);
  }
  // A note-off for another key, another id or another channel ends nothing.
  const Way others[] = {
    {"another key", {on(-1, 0)}, {off(CLAP_EVENT_NOTE_OFF, 63, -1, 0)}, false},
    {"another id", {on(77, 0)}, {off(CLAP_EVENT_NOTE_OFF, 62, 78, 0)}, false},
    {"another channel", {on(-1, 0)}, {off(CLAP_EVENT_NOTE_OFF, -1, -1, 4)}, false},
  };
  for (const Way &way : others) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(play(way), held);
  }
}

// Activation as CLAP has it: on the main thread, at a rate the engine runs at, once until
// deactivated; another rate after a deactivation plays at that rate.
TEST(ClapPlugin, ActivationTakesSupportedRatesOnTheMainThread)
{
  Host host;
  {
    Instance p(host);
    for (double rate : {0.0, -48000.0, 7999.0, 384001.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
      EXPECT_FALSE(p.plugin->activate(p.plugin, rate, 1, 512)) << rate;
    ASSERT_TRUE(p.plugin->activate(p.plugin, 44100.0, 1, 512));
    EXPECT_FALSE(p.plugin->activate(p.plugin, 48000.0, 1, 512)); // already active
    p.plugin->deactivate(p.plugin);
    p.active = p.activate(96000.0, 512);
    ASSERT_TRUE(p.active);
  }
  // From another thread than the host's main thread nothing main-thread-only is done.
  Instance p(host);
  const auto before = p.save();
  bool activated = true, saved = true, loaded = true;
  std::thread([&] {
    activated = p.plugin->activate(p.plugin, 48000.0, 1, 512);
    OutputStream out;
    saved = p.state()->save(p.plugin, &out.stream);
    InputStream in;
    in.bytes.assign(Synth::stateBlobBytes, 0xff);
    loaded = p.state()->load(p.plugin, &in.stream);
  }).join();
  EXPECT_FALSE(activated);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(p.save(), before);
  // A host without the thread check is taken at its word.
  Host trusting(false);
  Instance q(trusting);
  bool activatedElsewhere = false;
  std::thread([&] { activatedElsewhere = q.plugin->activate(q.plugin, 48000.0, 1, 512); }).join();
  EXPECT_TRUE(activatedElsewhere);
  q.plugin->deactivate(q.plugin);
}

// The wheel, volume and expression from raw MIDI move their parameters and the host hears of
// the new value; the bypass silences the block and says so.
TEST(ClapPlugin, MidiControllersAndBypass)
{
  using namespace Synth::ParameterID;
  Host host;
  Instance p(host);
  ASSERT_TRUE(p.activate());
  p.in.events = {midiEvent(0, 0xb2, 7, 127), midiEvent(3, 0xe0, 0, 0x40),
                 midiEvent(4, 0xb0, 1, 100)};
  p.process(64);
  EXPECT_DOUBLE_EQ(p.value(gain), 1.0);
  EXPECT_DOUBLE_EQ(p.value(pitchBend), 8192 / 16383.0);
  std::set<clap_id> reported;
  for (const auto &e : p.out.events)
    if (e.header.type == CLAP_EVENT_PARAM_VALUE) {
      reported.insert(e.param.param_id);
      EXPECT_DOUBLE_EQ(e.param.value, p.value(e.param.param_id));
    }
  EXPECT_EQ(reported, (std::set<clap_id>{gain, pitchBend}));
  p.in.events = {midiEvent(0, 0xbf, 11, 0)};
  p.process(64);
  EXPECT_DOUBLE_EQ(p.value(gain), 0.0);

  p.in.events = {paramEvent(gain, 0.5), noteEvent(CLAP_EVENT_NOTE_ON, 0, 60)};
  p.process(512);
  EXPECT_GT(peakOf(p.left), 0.0f);
  EXPECT_EQ(p.constantMask, 0u);
  p.in.events = {paramEvent(bypass, 1.0)};
  p.process(512);
  EXPECT_EQ(peakOf(p.left), 0.0f);
  EXPECT_EQ(peakOf(p.right), 0.0f);
  EXPECT_EQ(p.constantMask, 3u);
}

// A host's event that states a size smaller than its kind's, or belongs to another event
// space, is not read: no note sounds, no value moves. The same events whole play and move.
TEST(ClapPlugin, EventsCutShortOrOfAnotherSpaceAreIgnored)
{
  using namespace Synth::ParameterID;
  const auto play = [](auto damage) {
    Host host;
    Instance p(host);
    EXPECT_TRUE(p.activate(48000.0, 512));
    std::vector<AnyEvent> events = {noteEvent(CLAP_EVENT_NOTE_ON, 0, 60),
                                    midiEvent(0, 0x90, 64, 100), midiEvent(0, 0xb0, 7, 127),
                                    paramEvent(gain, 0.9)};
    for (auto &e : events) damage(e.header);
    p.in.events = events;
    std::vector<float> out;
    p.render(out, 8, 512);
    return std::make_pair(peakOf(out), p.value(gain));
  };
  const auto whole = play([](clap_event_header_t &) {});
  const auto defaults = [] {
    Host host;
    Instance p(host);
    return p.value(gain);
  }();
  EXPECT_GT(whole.first, 0.01f);
  EXPECT_DOUBLE_EQ(whole.second, 0.9);
  const auto shortened = play([](clap_event_header_t &h) { h.size -= 1; });
  EXPECT_EQ(shortened.first, 0.0f);
  EXPECT_EQ(shortened.second, defaults);
  const auto elsewhere = play([](clap_event_header_t &h) { h.space_id = 7; });
  EXPECT_EQ(elsewhere.first, 0.0f);
  EXPECT_EQ(elsewhere.second, defaults);
}

} // namespace
} // namespace Clap
} // namespace VantrelTest
