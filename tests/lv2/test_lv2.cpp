// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 face through lilv, as a host loads it: its ports are the parameter table, it sounds
// bit for bit as the VST 3 face for the same state and events, its state survives lilv's save
// and restore exactly without ever overriding what the ports show, and hostile port values and
// MIDI get their limited result.
#include "hostfixture.hpp"
#include "lv2fixture.hpp"

#include "host/classid.hpp"
#include "source/lv2/portvalue.hpp"
#include "source/midi.hpp"
#include "source/parameter.hpp"
#include "source/parametertext.hpp"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace VantrelTest {
namespace {

using namespace Steinberg::Synth;
namespace PortValue = Steinberg::Synth::PortValue;
using Vantrel::Lv2::portSymbol;

// The first parameter two blobs hold differently, or "" when they are the same bytes.
std::string difference(const void *a, const void *b)
{
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
    const size_t at = blobOffset(id), size = isIntegerEntry(id) ? 4 : 8;
    if (std::memcmp(static_cast<const char *>(a) + at, static_cast<const char *>(b) + at, size)
        == 0)
      continue;
    std::vector<char> x(static_cast<const char *>(a), static_cast<const char *>(a) + blobSize);
    std::vector<char> y(static_cast<const char *>(b), static_cast<const char *>(b) + blobSize);
    char text[200];
    std::snprintf(text, sizeof(text), "%s: %.17g against %.17g", portSymbol(id).c_str(),
                  blobValue(x, id), blobValue(y, id));
    return text;
  }
  return "";
}
std::string difference(const std::vector<char> &a, const std::vector<char> &b)
{
  if (a.size() != blobSize || b.size() != blobSize) return "a blob of another size";
  return difference(a.data(), b.data());
}
std::string difference(const StateBlob::Bytes &a, const StateBlob::Bytes &b)
{
  return difference(a.data(), b.data());
}

// ---------------------------------------------------------------------------------------------
// The description lilv reads is the parameter table.

TEST(Lv2Description, EveryPortIsItsParameterAsThePanelShowsIt)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  const LilvPlugin *plugin = world->plugin(Lv2::pluginUri);
  ASSERT_NE(plugin, nullptr);
  LilvWorld *w = world->world();
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), Lv2::portCount);

  auto node = [&](const char *uri) { return lilv_new_uri(w, uri); };
  LilvNode *control = node(LILV_URI_CONTROL_PORT), *input = node(LILV_URI_INPUT_PORT);
  LilvNode *integer = node(LV2_CORE__integer), *toggled = node(LV2_CORE__toggled);
  LilvNode *enumeration = node(LV2_CORE__enumeration), *unitKey = node(LV2_UNITS__unit);
  std::vector<float> minimum(Lv2::portCount), maximum(Lv2::portCount), defaults(Lv2::portCount);
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());

  GlobalParameter store;
  std::vector<std::string> names;
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) {
    SCOPED_TRACE(portSymbol(id));
    const LilvPort *port = lilv_plugin_get_port_by_index(plugin, id);
    ASSERT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input));
    EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), portSymbol(id));
    const auto range = PortValue::range(id);
    EXPECT_EQ(minimum[id], float(range.minimum));
    EXPECT_EQ(maximum[id], float(range.maximum));
    EXPECT_EQ(defaults[id], float(range.defaultValue));
    // The port's default holds the store's default as it is.
    EXPECT_TRUE(PortValue::holds(id, *store.value[id], defaults[id]));

    const ParameterRow &row = parameterRow(id);
    const bool isInteger = row.scale.kind == ValueKind::integer;
    const bool isToggle = isInteger && row.scale.integer->getMax() == 1;
    EXPECT_EQ(lilv_port_has_property(plugin, port, toggled), isToggle);
    EXPECT_EQ(lilv_port_has_property(plugin, port, integer), isInteger && !isToggle);
    EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), row.choices.count > 0);
    if (row.choices.count > 0) {
      LilvScalePoints *points = lilv_port_get_scale_points(plugin, port);
      ASSERT_EQ(lilv_scale_points_size(points), row.choices.count);
      LILV_FOREACH(scale_points, i, points)
      {
        const LilvScalePoint *p = lilv_scale_points_get(points, i);
        const auto k = size_t(lilv_node_as_float(lilv_scale_point_get_value(p)));
        ASSERT_LT(k, row.choices.count);
        EXPECT_STREQ(lilv_node_as_string(lilv_scale_point_get_label(p)), row.choices.names[k]);
      }
      lilv_scale_points_free(points);
    } else {
      // A gain the panel shows as -inf at its bottom names that bottom so.
      LilvScalePoints *points = lilv_port_get_scale_points(plugin, port);
      const bool reachesSilence = std::isinf(panelFromNormalized(id, 0.0));
      ASSERT_EQ(points ? lilv_scale_points_size(points) : 0u, reachesSilence ? 1u : 0u);
      LILV_FOREACH(scale_points, i, points)
      {
        const LilvScalePoint *p = lilv_scale_points_get(points, i);
        EXPECT_EQ(lilv_node_as_float(lilv_scale_point_get_value(p)), minimum[id]);
        EXPECT_STREQ(lilv_node_as_string(lilv_scale_point_get_label(p)), "-inf");
      }
      lilv_scale_points_free(points);
    }
    LilvNode *name = lilv_port_get_name(plugin, port);
    ASSERT_NE(name, nullptr);
    names.emplace_back(lilv_node_as_string(name));
    lilv_node_free(name);
    EXPECT_EQ(names.back(), parameterPortName(id));
    LilvNodes *units = lilv_port_get_value(plugin, port, unitKey);
    const bool hasUnit = units && lilv_nodes_size(units) > 0;
    EXPECT_EQ(hasUnit, *row.panel.unit != '\0');
    lilv_nodes_free(units);
  }
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, control, input, nullptr),
            Lv2::controlPortCount);
  // The panel's names, each its own: the filter grid's columns tell its two filters apart.
  using namespace ParameterID;
  EXPECT_EQ(names[bypass], "Bypass");
  EXPECT_EQ(names[gain], "Gain: Output");
  EXPECT_EQ(names[pitchA4Hz], "Tuning: A4");
  EXPECT_EQ(names[fdnLowpassCutoffSemi], "FDN: Lowpass Cutoff");
  EXPECT_EQ(names[fdnHighpassKeyFollow], "FDN: Highpass Key Follow");
  EXPECT_EQ(names[lowpassCutoffSemi0 + 7], "FDN Filter: LP Cut Offset 7");
  for (const auto &name : names) EXPECT_EQ(name.find('('), std::string::npos) << name;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (LilvNode *n : {control, input, integer, toggled, enumeration, unitKey}) lilv_node_free(n);
}

// ---------------------------------------------------------------------------------------------
// Port values and the blob.

TEST(Lv2PortValues, ConvertBothWaysThroughTheTable)
{
  struct Case {
    uint32_t id;
    double normalized;
    double port;
  };
  using namespace ParameterID;
  const Case cases[] = {
    {gain, 0.5, 0.0},   // 0 dB
    {gain, 0.0, -60.0}, // silence is the bottom of the range
    {gain, 1.0, 60.0},
    {oscGain, 0.75, -25.0},
    {octave, 12.0 / 16.0, 0.0}, // display offset -12
    {pitchA4Hz, 340.0 / 900.0, 440.0},
    {semitone, 0.0, -120.0},
    {slideType, 1.0, 2.0},
    {fdnFeedback, 1.0, 1.0}, // shown in its own unit, not decibels
    {tremoloMix, 0.25, 0.25},
    {modEnvelopeToFdnPitch, 0.5625, 15.0},
    {lowpassCutoffSemi0 + 63, 0.5, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(portSymbol(c.id));
    EXPECT_NEAR(PortValue::ofNormalized(c.id, c.normalized), c.port, 1e-9);
    EXPECT_NEAR(PortValue::normalizedOf(c.id, c.port), c.normalized, 1e-12);
  }
}

// A port value survives the blob made of it, and that blob comes back through the port values
// byte for byte.
TEST(Lv2PortValues, PortValuesAndTheBlobMadeOfThemGoBothWaysExactly)
{
  std::mt19937 random(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 20; ++round) {
    Vantrel::Lv2::PortValues held{};
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
      held[id] = double(float(PortValue::ofNormalized(id, unit(random))));
    const auto blob = Vantrel::Lv2::blobOf(held);
    Vantrel::Lv2::PortValues ports{};
    ASSERT_TRUE(Vantrel::Lv2::portValuesOf(blob.data(), blob.size(), ports));
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) {
      ASSERT_EQ(float(ports[id]), float(held[id])) << portSymbol(id) << ", round " << round;
      ports[id] = double(float(ports[id]));
    }
    EXPECT_EQ(difference(Vantrel::Lv2::blobOf(ports), blob), "") << "round " << round;
  }
  Vantrel::Lv2::PortValues ports{};
  StateBlob::Bytes blob{};
  EXPECT_FALSE(Vantrel::Lv2::portValuesOf(blob.data(), blob.size() - 1, ports));
}

// The blob written without the SDK is the VST 3 face's own.
TEST(Lv2PortValues, TheBlobCodecWritesAndReadsTheVst3FacesBytes)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<char> blob = stateOf(*instance);
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id)
    setBlobValue(blob, id, isIntegerEntry(id) ? std::floor(unit(random) * 3) : unit(random));
  ASSERT_EQ(instance->setState(blob), kResultOk);
  const std::vector<char> vst3 = stateOf(*instance);

  GlobalParameter store;
  ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(blob.data()), blob.size(), store));
  StateBlob::Bytes ours;
  StateBlob::write(store, ours);
  EXPECT_EQ(0, std::memcmp(ours.data(), vst3.data(), ours.size()));
  EXPECT_FALSE(StateBlob::read(ours.data(), ours.size() - 1, store));
}

// ---------------------------------------------------------------------------------------------
// The same sound as the VST 3 face.

constexpr double rate = 48000.0;
constexpr int32 block = 480;

// One MIDI message for both faces: raw bytes to the LV2 face, what a VST 3 host makes of them
// (notes, and the controllers through the plug-in's MIDI mapping) to the VST 3 face.
struct MidiAt {
  int blockIndex;
  uint32_t frame;
  std::vector<uint8_t> bytes;
};
// A parameter change in the port's value, at a block's start.
struct PortAt {
  int blockIndex;
  uint32_t id;
  double normalized; // what the VST 3 host sends
};

struct Phrase {
  friend void PrintTo(const Phrase &p, std::ostream *out) { *out << p.name; }
  const char *name;
  const char *preset; // a factory preset of both faces, or null for the golden settings
  std::vector<MidiAt> midi;
  std::vector<PortAt> ports;
  int blocks;
};

std::vector<MidiAt> goldenNotes()
{
  return {{0, 0, {0x90, 60, 114}},
          {25, 200, {0x90, 67, 89}},
          {40, 17, {0x80, 60, 0}},
          {60, 0, {0x80, 67, 64}}};
}

std::vector<char> readFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void sendToVst3(PluginInstance &vst3, const MidiAt &m)
{
  const auto message = Midi::decode(m.bytes.data(), m.bytes.size());
  const auto offset = int32(m.frame);
  switch (message.kind) {
    case Midi::Message::Kind::noteOn:
      ASSERT_TRUE(vst3.noteOn(offset, int16(message.number), float(message.value)));
      break;
    case Midi::Message::Kind::noteOff:
      ASSERT_TRUE(vst3.noteOff(offset, int16(message.number)));
      break;
    case Midi::Message::Kind::controller: {
      FUnknownPtr<Vst::IMidiMapping> mapping(vst3.controller());
      ASSERT_TRUE(mapping);
      Vst::ParamID tag = 0;
      ASSERT_EQ(mapping->getMidiControllerAssignment(0, message.channel,
                                                     Vst::CtrlNumber(message.number), tag),
                kResultOk);
      vst3.controller()->setParamNormalized(tag, message.value);
      ASSERT_TRUE(vst3.queueParameter(tag, message.value, offset));
    } break;
    default: FAIL() << "not part of the phrase";
  }
}

class Lv2MatchesVst3 : public ::testing::TestWithParam<Phrase> {};

TEST_P(Lv2MatchesVst3, BitForBit)
{
  const Phrase &phrase = GetParam();
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto vst3 = createInstance(*module);
  ASSERT_TRUE(vst3);
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, rate, block);
  ASSERT_TRUE(lv2);

  // Both faces take the state before they are activated.
  lv2->deactivate();
  if (phrase.preset) {
    const std::string file = std::string(VANTREL_PRESET_DIR) + "/" + phrase.preset + ".vstpreset";
    auto stream = Vantrel::Host::makeStream(readFile(file));
    ASSERT_TRUE(Vst::PresetFile::loadPreset(stream,
                                            Vantrel::Host::processorClassUid(module->factory()),
                                            vst3->component(), vst3->controller()))
      << file;
    std::string uri;
    for (const auto &p : world->presets(world->plugin(Lv2::pluginUri)))
      if (p.label == phrase.preset) uri = p.uri;
    ASSERT_FALSE(uri.empty()) << phrase.preset;
    ASSERT_TRUE(lv2->loadPreset(uri));
  } else {
    // The golden phrase's settings, as one blob to both faces.
    using namespace ParameterID;
    std::vector<char> blob = stateOf(*vst3);
    auto *controller = vst3->controller();
    const std::pair<uint32_t, double> settings[] = {
      {fdnSeed, 7},          {oscNoisePulseRatio, 0.4},
      {tremoloMix, 0.3},     {modEnvelopeToFdnPitch, 2.0},
      {resetAtNoteOn, 1},    {fdnOvertoneRandomness, 0.05},
      {fdnOvertoneMul, 1.5}, {gateReleaseSecond, 0.2},
      {oscDecay, 0.3}};
    for (const auto &[id, plain] : settings)
      setBlobValue(blob, id,
                   isIntegerEntry(id) ? plain : controller->plainParamToNormalized(id, plain));
    ASSERT_EQ(vst3->setState(blob), kResultOk);
    ASSERT_TRUE(restoreBlob(*lv2, blob));
  }
  ASSERT_EQ(vst3->start(rate, block), kResultOk);
  lv2->activate();

  std::vector<float> a, b;
  for (int k = 0; k < phrase.blocks; ++k) {
    for (const auto &p : phrase.ports)
      if (p.blockIndex == k) {
        ASSERT_TRUE(vst3->setParameter(p.id, p.normalized));
        lv2->setControl(p.id, float(PortValue::ofNormalized(p.id, p.normalized)));
      }
    for (const auto &m : phrase.midi)
      if (m.blockIndex == k) {
        sendToVst3(*vst3, m);
        ASSERT_TRUE(lv2->midi(m.frame, m.bytes.data(), uint32_t(m.bytes.size())));
      }
    ASSERT_EQ(vst3->process(block), kResultOk);
    lv2->run(uint32_t(block));
    if (k == 0 || k + 1 == phrase.blocks) {
      ASSERT_EQ(difference(lv2Blob(*lv2), stateOf(*vst3)), "")
        << "the faces' states at block " << k;
    }
    a.insert(a.end(), vst3->left(), vst3->left() + block);
    b.insert(b.end(), lv2->left(), lv2->left() + block);
    // Bit identity is the point: NaN or -0 would compare by value.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    ASSERT_EQ(0, std::memcmp(lv2->left(), lv2->right(), sizeof(float) * size_t(block)));
  }
  double peak = 0;
  for (float x : a) peak = std::max(peak, double(std::fabs(x)));
  EXPECT_GT(peak, 1e-3) << "the phrase is silent";
  size_t first = a.size();
  for (size_t i = 0; i < a.size() && first == a.size(); ++i)
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) first = i;
  EXPECT_EQ(first, a.size()) << "first differing sample " << first << ": VST 3 " << a[first]
                             << ", LV2 " << b[first];
}

using namespace ParameterID;
INSTANTIATE_TEST_SUITE_P(
  Phrases, Lv2MatchesVst3,
  ::testing::Values(
    Phrase{"golden", nullptr, goldenNotes(), {}, 80},
    Phrase{"preset", "Cymbals - Crash", goldenNotes(), {}, 80},
    // Automation of ports, volume and expression, the wheel.
    Phrase{"automated",
           nullptr,
           [] {
             auto m = goldenNotes();
             m.push_back({8, 100, {0xb0, 7, 90}});
             m.push_back({12, 5, {0xe3, 0x10, 0x48}});
             m.push_back({12, 300, {0xe3, 0x00, 0x30}}); // the later bend of the block wins
             m.push_back({30, 0, {0xb0, 11, 64}});
             m.push_back({45, 250, {0xe0, 0x7f, 0x7f}});
             return m;
           }(),
           {{20, tremoloMix, 0.5},
            {22, modEnvelopeToFdnPitch, 0.5625},
            {35, gain, 0.45},
            {38, octave, 13.0 / 16.0},
            {50, slideType, 1.0}},
           80}),
  [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// State through lilv.

// Every value but the bypass at random.
std::vector<char> randomStateBlob(uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<char> blob(blobSize, 0);
  for (uint32_t id = 1; id < uint32_t(parameterCount); ++id)
    setBlobValue(blob, id, isIntegerEntry(id) ? double(random() % 3) : unit(random));
  return blob;
}

// The whole of a VST 3 state moves to the LV2 face: both read a blob to the same values, and
// the host's ports show them.
TEST(Lv2State, AVst3StateReadsOnTheLv2FaceAsOnItsOwn)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto vst3 = createInstance(*module);
  auto world = loadLv2World();
  ASSERT_TRUE(vst3 && world);
  auto lv2 = createLv2(*world);
  ASSERT_TRUE(lv2);
  for (uint32_t seed : {1u, 2u, 3u}) {
    const auto blob = randomStateBlob(seed);
    ASSERT_EQ(vst3->setState(blob), kResultOk);
    ASSERT_TRUE(restoreBlob(*lv2, blob));
    lv2->run(64);
    EXPECT_EQ(difference(lv2Blob(*lv2), stateOf(*vst3)), "") << "seed " << seed;
    Vantrel::Lv2::PortValues ports{};
    ASSERT_TRUE(Vantrel::Lv2::portValuesOf(reinterpret_cast<const uint8_t *>(blob.data()),
                                           blob.size(), ports));
    for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
      ASSERT_EQ(lv2->control(id), float(ports[id])) << portSymbol(id);
  }
}

TEST(Lv2State, LilvSavesAndRestoresItExactlyInAnotherInstance)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto first = createLv2(*world);
  ASSERT_TRUE(first);
  std::mt19937 random(8);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    first->setControl(id, float(PortValue::ofNormalized(id, unit(random))));
  first->run(32);
  const auto saved = lv2Blob(*first);
  const std::string turtle = first->saveState();
  ASSERT_FALSE(turtle.empty());

  auto second = createLv2(*world);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->restoreState(turtle));
  second->run(32);
  EXPECT_EQ(difference(lv2Blob(*second), saved), "");
  // lilv writes a port value with eight digits after the point; the blob keeps the rest.
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) {
    const float a = second->control(id), b = first->control(id);
    ASSERT_NEAR(a, b, 1e-8 + std::fabs(b) * 0x1p-23) << portSymbol(id);
  }
}

TEST(Lv2State, WhatThePortsShowWinsOverAStoredBlobThatDisagrees)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world);
  ASSERT_TRUE(lv2);
  const auto blob = randomStateBlob(11);
  ASSERT_TRUE(restoreBlob(*lv2, blob));
  lv2->run(16);
  const auto restored = lv2Blob(*lv2);

  // A host that restores the blob but keeps two ports of its own: after the next block the
  // plug-in holds those ports' values and the blob's everywhere else.
  const float gainPort = -12.0f, octavePort = 3.0f;
  ASSERT_TRUE(restoreBlob(*lv2, blob));
  lv2->setControl(ParameterID::gain, gainPort);
  lv2->setControl(ParameterID::octave, octavePort);
  lv2->run(16);

  GlobalParameter held;
  const auto now = lv2Blob(*lv2);
  ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(now.data()), now.size(), held));
  EXPECT_TRUE(PortValue::holds(ParameterID::gain, *held.value[ParameterID::gain], gainPort));
  EXPECT_EQ(held.value[ParameterID::octave]->getInt(), 15u);
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
    if (id == ParameterID::gain || id == ParameterID::octave) continue;
    ASSERT_EQ(blobValue(now, id), blobValue(restored, id)) << portSymbol(id);
  }

  // The same when the ports stay as they were and only the blob comes again.
  ASSERT_TRUE(lv2->restoreState(Vantrel::Lv2::stateDescription("urn:vantrel-test:state", "", "",
                                                               toBytes(randomStateBlob(12)))));
  lv2->setControl(ParameterID::gain, gainPort);
  lv2->run(16);
  ASSERT_TRUE(restoreBlob(*lv2, randomStateBlob(13)));
  lv2->setControl(ParameterID::gain, gainPort); // unchanged since the last block
  lv2->run(16);
  const auto last = lv2Blob(*lv2);
  ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(last.data()), last.size(), held));
  EXPECT_TRUE(PortValue::holds(ParameterID::gain, *held.value[ParameterID::gain], gainPort));
}

TEST(Lv2State, ARestoreOfAnotherTypeOrCutShortChangesNothing)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto vst3 = createInstance(*module);
  auto world = loadLv2World();
  ASSERT_TRUE(vst3 && world);
  auto lv2 = createLv2(*world);
  ASSERT_TRUE(lv2);
  lv2->run(16);
  const auto before = lv2Blob(*lv2);
  // The ports of the present state, the property of another one: cut short by a byte, or
  // whole but of another type.
  const auto other = randomStateBlob(5);
  const std::string turtle =
    Vantrel::Lv2::stateDescription("urn:vantrel-test:refused", "", "", toBytes(before));
  const auto value = turtle.find("rdf:value \"") + 11;
  const auto end = turtle.find('"', value);
  auto withProperty = [&](size_t bytes, const std::string &type) {
    std::string t = turtle;
    t.replace(value, end - value,
              Vantrel::Lv2::base64(reinterpret_cast<const uint8_t *>(other.data()), bytes));
    const std::string ours = std::string("a <") + Lv2::stateTypeUri + ">";
    t.replace(t.find(ours), ours.size(), "a <" + type + ">");
    return t;
  };
  for (const std::string &state : {withProperty(other.size() - 1, Lv2::stateTypeUri),
                                   withProperty(other.size(), "urn:vantrel-test:other")}) {
    EXPECT_TRUE(lv2->restoreState(state));
    lv2->run(16);
    EXPECT_EQ(lv2Blob(*lv2), before);
  }
  // The same property whole and of its type is taken.
  EXPECT_TRUE(lv2->restoreState(withProperty(other.size(), Lv2::stateTypeUri)));
  lv2->run(16);
  EXPECT_NE(lv2Blob(*lv2), before);
}

// ---------------------------------------------------------------------------------------------
// Hostile hosts.

TEST(Lv2Ports, OutOfRangeAndNotANumberGetTheLimitedValue)
{
  using namespace ParameterID;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    uint32_t id;
    float port;
    double normalized; // what the plug-in then holds
  };
  const Case cases[] = {
    {gain, nan, 0.0},
    {gain, inf, 1.0},
    {gain, -inf, 0.0},
    {gain, -1000.0f, 0.0},
    {gain, 1000.0f, 1.0},
    {octave, 99.0f, 1.0},
    {octave, -50.0f, 0.0},
    {octave, 1.4f, 13.0 / 16.0},
    {octave, nan, 0.0},
    {slideType, 7.9f, 1.0},
    {slideType, 0.6f, 0.5},
    {fdnSeed, 1e30f, 1.0},
    {oscAttack, -1.0f, 0.0},
    {oscAttack, nan, 0.0},
    {fdnFeedback, 2.0f, 1.0},
    {tremoloDepth, -inf, 0.0},
    {modEnvelopeWavetable0 + 5, nan, 0.0},
  };
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world);
  ASSERT_TRUE(lv2);
  midi(*lv2, 0, {0x90, 60, 127});
  for (const auto &c : cases) {
    SCOPED_TRACE(portSymbol(c.id) + " = " + std::to_string(c.port));
    lv2->setControl(c.id, c.port);
    lv2->run(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_TRUE(std::isfinite(lv2->left()[i]));
    GlobalParameter held;
    const auto now = lv2Blob(*lv2);
    ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(now.data()), now.size(), held));
    EXPECT_NEAR(held.value[c.id]->getNormalized(), c.normalized, 1e-12);
    lv2->setControl(c.id, lv2->defaultValue(c.id));
  }
}

TEST(Lv2Plugin, RefusesAHostWithoutUridMapAndRatesTheEngineCannotRun)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  const LilvPlugin *plugin = world->plugin(Lv2::pluginUri);
  const LV2_Feature *none[] = {nullptr};
  EXPECT_EQ(lilv_plugin_instantiate(plugin, 48000.0, none), nullptr);
  std::string error;
  EXPECT_FALSE(Instance::create(*world, plugin, 1000.0, 64, error));
  EXPECT_FALSE(
    Instance::create(*world, plugin, std::numeric_limits<double>::quiet_NaN(), 64, error));
  EXPECT_TRUE(Instance::create(*world, plugin, 44100.0, 64, error)) << error;
}

// ---------------------------------------------------------------------------------------------
// MIDI.

struct Ending {
  friend void PrintTo(const Ending &e, std::ostream *out) { *out << e.name; }
  const char *name;
  std::vector<std::vector<uint8_t>> notes; // in the first block
  std::vector<uint8_t> ending;             // 20 blocks later
  bool silent;                             // after the release
};

class Lv2Midi : public ::testing::TestWithParam<Ending> {};

TEST_P(Lv2Midi, EndsTheNotesItShould)
{
  const Ending &c = GetParam();
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 480);
  ASSERT_TRUE(lv2);
  // A host that leaves the sequence's time unit unset: times are frames all the same.
  lv2->setSequenceUnit(0xdead);
  lv2->setControl(ParameterID::gateReleaseSecond, 0.01f);
  uint32_t frame = 0;
  for (const auto &note : c.notes) {
    frame += 10;
    ASSERT_TRUE(lv2->midi(frame, note.data(), uint32_t(note.size())));
  }
  for (int b = 0; b < 20; ++b) lv2->run(480);
  if (!c.ending.empty()) {
    ASSERT_TRUE(lv2->midi(0, c.ending.data(), uint32_t(c.ending.size())));
  }
  for (int b = 0; b < 40; ++b) lv2->run(480);
  double energy = 0;
  for (int b = 0; b < 10; ++b) {
    lv2->run(480);
    for (uint32_t i = 0; i < 480; ++i) energy += double(lv2->left()[i]) * lv2->left()[i];
  }
  if (c.silent) EXPECT_EQ(energy, 0.0);
  else EXPECT_GT(energy, 1e-6);
}

const std::vector<uint8_t> noteC{0x90, 60, 100}, noteE{0x91, 64, 100}, noteEAgain{0x92, 64, 90};
INSTANTIATE_TEST_SUITE_P(
  Endings, Lv2Midi,
  ::testing::Values(
    Ending{"nothing", {noteC}, {}, false}, Ending{"noteOff", {noteC}, {0x80, 60, 0}, true},
    Ending{"noteOnOfVelocityZero", {noteC}, {0x90, 60, 0}, true},
    Ending{"noteOffOfOneOfTwo", {noteC, noteE}, {0x80, 60, 0}, false},
    Ending{"allNotesOffAnyChannel", {noteC, noteE, noteEAgain}, {0xbf, 123, 0}, true},
    Ending{"allSoundOff", {noteC, noteE, noteEAgain}, {0xb5, 120, 0}, true}),
  [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace VantrelTest
