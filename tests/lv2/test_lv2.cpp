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
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <limits>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

namespace VantrelTest {
namespace {

using namespace Steinberg::Synth;
namespace PortValue = Steinberg::Synth::PortValue;
using Vantrel::Lv2::portSymbol;

// The first parameter two blobs hold differently, or "" when they are the same bytes.
std::string difference(const void *a, const void *b)
{
  // Entries are compared as raw bytes, 4 for an integer entry and 8 for the rest, so 0 and -0
  // count as different although they compare equal as numbers. Both pointers must lead to at least
  // blobSize bytes, as nothing here can check that.
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
    const size_t at = blobOffset(id), size = isIntegerEntry(id) ? 4 : 8;
    if (std::memcmp(static_cast<const char *>(a) + at, static_cast<const char *>(b) + at, size)
        == 0)
      continue;
    // blobValue takes a vector, so the raw bytes are copied, but just once a difference is found
    // and needs a text. Seventeen significant digits tell two neighbouring doubles apart, so the
    // message cannot show the same number twice for two different finite values.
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
  // The pointer overload reads blobSize bytes blindly, so sizes are settled here first. Two blobs
  // that are equally short still give a text, not "", which makes a failed save show up as a
  // difference.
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
  // The expected numbers are written out by hand, so an error shared by both conversions cannot
  // cancel itself out. For octave, 12 of 16 steps with the display offset of -12 gives port value
  // 0.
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
  // The fixed seed makes a failing round repeatable. Values are narrowed to float before they go
  // into held, because a port carries a float and further digits could not come back from one.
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
      // The value read back is narrowed as a host's port would narrow it, so the second blob is
      // built from what a port can really hold. If conversion lost anything on the way, the bytes
      // compared after this loop would differ.
      ports[id] = double(float(ports[id]));
    }
    EXPECT_EQ(difference(Vantrel::Lv2::blobOf(ports), blob), "") << "round " << round;
  }
  // One byte less than a whole blob must be refused, so the length is checked before anything is
  // read from it.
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
  // Integer entries get 0, 1 or 2, for instance 0.9 * 3 = 2.7, which floors to 2. For an entry
  // whose maximum is 1, that lies above the range, so both readers must treat such a value alike
  // for the bytes to match.
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id)
    setBlobValue(blob, id, isIntegerEntry(id) ? std::floor(unit(random) * 3) : unit(random));
  ASSERT_EQ(instance->setState(blob), kResultOk);
  // The plug-in's state is read again after loading, so the codec is measured against what the VST
  // 3 face made of the blob and not against the random bytes put in.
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
// 480 frames at 48000 Hz are 10 ms, so a phrase of 80 blocks lasts 0.8 s. Both faces must run with
// this same block size, since events are placed by block index and frame.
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
  // Serves both faces: the parameter id of the VST 3 side and the control port index of the LV2
  // side.
  uint32_t id;
  double normalized; // what the VST 3 host sends
};

struct Phrase {
  // Lets GoogleTest name the phrase in its messages instead of dumping the bytes of the struct.
  friend void PrintTo(const Phrase &p, std::ostream *out) { *out << p.name; }
  const char *name;
  const char *preset; // a factory preset of both faces, or null for the golden settings
  std::vector<MidiAt> midi;
  std::vector<PortAt> ports;
  int blocks;
};

std::vector<MidiAt> goldenNotes()
{
  // Counted from the start, the second note begins at frame 25 * 480 + 200 = 12200, the first ends
  // at 40 * 480 + 17 = 19217 and the second at 28800. With 80 blocks, 9600 frames remain to
  // compare the release tails.
  return {{0, 0, {0x90, 60, 114}},
          {25, 200, {0x90, 67, 89}},
          {40, 17, {0x80, 60, 0}},
          {60, 0, {0x80, 67, 64}}};
}

std::vector<char> readFile(const std::string &path)
{
  // Binary mode keeps the preset's bytes untouched. A file that cannot be opened yields an empty
  // vector and no error here, so it is the caller's check on loading that catches it.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void sendToVst3(PluginInstance &vst3, const MidiAt &m)
{
  // The same raw bytes that go to the LV2 face are decoded here and turned into the calls of a VST
  // 3 host. The function returns void because the ASSERT macros need that.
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
      // The plug-in itself says which parameter a controller moves on the message's channel. The
      // pitch bends of the automated phrase must decode to this kind too, because the default case
      // fails the test.
      FUnknownPtr<Vst::IMidiMapping> mapping(vst3.controller());
      ASSERT_TRUE(mapping);
      Vst::ParamID tag = 0;
      ASSERT_EQ(mapping->getMidiControllerAssignment(0, message.channel,
                                                     Vst::CtrlNumber(message.number), tag),
                kResultOk);
      // A VST 3 host informs both halves: the controller takes the value at once for display,
      // while the processor gets it through the queue at the message's own frame.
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
    // The VST 3 face loads the preset by file name and the LV2 face by label, so the two must be
    // spelled alike. If no label matches, the address stays empty and the test stops instead of
    // comparing different sounds.
    for (const auto &p : world->presets(world->plugin(Lv2::pluginUri)))
      if (p.label == phrase.preset) uri = p.uri;
    ASSERT_FALSE(uri.empty()) << phrase.preset;
    ASSERT_TRUE(lv2->loadPreset(uri));
  } else {
    // The golden phrase's settings, as one blob to both faces.
    using namespace ParameterID;
    // The present state supplies the parameters that the list below leaves out, so both faces
    // start from the same complete blob.
    std::vector<char> blob = stateOf(*vst3);
    auto *controller = vst3->controller();
    const std::pair<uint32_t, double> settings[] = {
      {fdnSeed, 7},          {oscNoisePulseRatio, 0.4},
      {tremoloMix, 0.3},     {modEnvelopeToFdnPitch, 2.0},
      {resetAtNoteOn, 1},    {fdnOvertoneRandomness, 0.05},
      {fdnOvertoneMul, 1.5}, {gateReleaseSecond, 0.2},
      {oscDecay, 0.3}};
    // Integer entries are stored as raw numbers, so 7 goes in for fdnSeed as it is. The others are
    // stored normalized and pass through the controller's conversion first.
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
    // Changes and MIDI for a block must be queued on both faces before either renders it. Sent
    // after process and run, they would land one block late.
    for (const auto &p : phrase.ports)
      if (p.blockIndex == k) {
        ASSERT_TRUE(vst3->setParameter(p.id, p.normalized));
        // The LV2 side gets the port value of the same normalized number, narrowed to float.
        // Octave 13/16 becomes 1 and slideType 1.0 becomes 2, both exact in a float, so nothing is
        // lost on the way.
        lv2->setControl(p.id, float(PortValue::ofNormalized(p.id, p.normalized)));
      }
    for (const auto &m : phrase.midi)
      if (m.blockIndex == k) {
        sendToVst3(*vst3, m);
        ASSERT_TRUE(lv2->midi(m.frame, m.bytes.data(), uint32_t(m.bytes.size())));
      }
    ASSERT_EQ(vst3->process(block), kResultOk);
    lv2->run(uint32_t(block));
    // The first comparison shows that both faces took the starting state alike, the last that the
    // automation left them with the same values. Comparing the sound alone would miss a parameter
    // that happened to be inaudible.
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
  // Two silent outputs would match bit for bit as well, so the phrase has to be heard for the
  // comparison to mean something.
  double peak = 0;
  for (float x : a) peak = std::max(peak, double(std::fabs(x)));
  EXPECT_GT(peak, 1e-3) << "the phrase is silent";
  // The size stands for "no difference yet": the loop runs on while it holds and stops at the
  // first sample that differs.
  size_t first = a.size();
  for (size_t i = 0; i < a.size() && first == a.size(); ++i)
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) first = i;
  // The streamed text is evaluated just when the expectation fails, and first is then a valid
  // index. When the outputs match, first equals the size and the samples must not be read.
  EXPECT_EQ(first, a.size()) << "first differing sample " << first << ": VST 3 " << a[first]
                             << ", LV2 " << b[first];
}

using namespace ParameterID;
// The phrase's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores; the preset's spaced title is kept in its own field for that reason.
INSTANTIATE_TEST_SUITE_P(
  Phrases, Lv2MatchesVst3,
  ::testing::Values(
    Phrase{"golden", nullptr, goldenNotes(), {}, 80},
    Phrase{"preset", "Cymbals - Crash", goldenNotes(), {}, 80},
    // Automation of ports, volume and expression, the wheel.
    Phrase{"automated",
           nullptr,
           [] {
             // Messages of one block go out in list order, so they are listed by rising frame. The
             // bends are 14-bit numbers, low seven bits first: 0x10, 0x48 is 72 * 128 + 16 = 9232,
             // above the centre of 8192, and 0x00, 0x30 is 6144, below it.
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
  // The same seed gives the same blob, so a failing case can be rebuilt. The bypass stays 0
  // because the blob starts zeroed and the loop starts at id 1.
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
    // The block is run before the blob is read, so the comparison covers what the plug-in holds
    // once it has seen the restored ports as well.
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
  // The plug-in takes port values up while running, so a block must pass before its state is
  // saved.
  first->run(32);
  const auto saved = lv2Blob(*first);
  const std::string turtle = first->saveState();
  ASSERT_FALSE(turtle.empty());

  auto second = createLv2(*world);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->restoreState(turtle));
  second->run(32);
  // The blob must match to the byte even though the ports come back rounded: a port that differs
  // from the stored value by no more than that rounding must not replace it.
  EXPECT_EQ(difference(lv2Blob(*second), saved), "");
  // lilv writes a port value with eight digits after the point; the blob keeps the rest.
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id) {
    // The tolerance is the text's rounding, 1e-8, plus a float's relative step. For a port at 440
    // the second part is about 5.2e-5 and outweighs the first.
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
  // The reference is what the plug-in holds after a plain restore, not the random blob itself, so
  // limiting an integer on loading would not look like a change.
  const auto restored = lv2Blob(*lv2);

  // A host that restores the blob but keeps two ports of its own: after the next block the
  // plug-in holds those ports' values and the blob's everywhere else.
  const float gainPort = -12.0f, octavePort = 3.0f;
  // Restoring again and moving two ports before the next run makes the plug-in meet the blob and
  // the disagreeing ports in one block.
  ASSERT_TRUE(restoreBlob(*lv2, blob));
  lv2->setControl(ParameterID::gain, gainPort);
  lv2->setControl(ParameterID::octave, octavePort);
  lv2->run(16);

  GlobalParameter held;
  const auto now = lv2Blob(*lv2);
  ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(now.data()), now.size(), held));
  EXPECT_TRUE(PortValue::holds(ParameterID::gain, *held.value[ParameterID::gain], gainPort));
  // Port value 3 less the display offset of -12 is the raw value 15.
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
  // This state brings its own gain, and the port is then put back to its value of the last block.
  // A plug-in that looked merely for ports changed since that block would see none and wrongly
  // keep the blob's gain.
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
    EXPECT_FALSE(lv2->restoreState(state)); // the host hears the plug-in refuse it
    lv2->run(16);
    EXPECT_EQ(lv2Blob(*lv2), before);
  }
  // The same property whole and of its type is taken.
  EXPECT_TRUE(lv2->restoreState(withProperty(other.size(), Lv2::stateTypeUri)));
  lv2->run(16);
  EXPECT_NE(lv2Blob(*lv2), before);
}

// The state interface as a host calls it, with one property that holds `blob` as `type`.
struct Retrieved {
  const std::vector<uint8_t> *blob;
  uint32_t type;
};
LV2_State_Status restoreThroughTheInterface(Instance &instance, const std::vector<uint8_t> *blob,
                                            uint32_t type)
{
  const auto *state = static_cast<const LV2_State_Interface *>(
    lilv_instance_get_extension_data(instance.raw(), LV2_STATE__interface));
  if (!state) return LV2_STATE_ERR_NO_FEATURE;
  Retrieved retrieved{blob, type};
  auto retrieve = [](LV2_State_Handle handle, uint32_t, size_t *size, uint32_t *type,
                     uint32_t *flags) -> const void * {
    const auto &r = *static_cast<const Retrieved *>(handle);
    if (!r.blob) return nullptr;
    *size = r.blob->size();
    *type = r.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // An empty property is there all the same.
    return r.blob->empty() ? static_cast<const void *>(&r) : r.blob->data();
  };
  const LV2_Feature *none[] = {nullptr};
  return state->restore(lilv_instance_get_handle(instance.raw()), retrieve, &retrieved, 0, none);
}

// A blob is taken only whole and of its size: one byte more or less, twice the size or a
// mebibyte of 0xff is refused with an error, as is another type, and the state stays as it was.
TEST(Lv2State, ARestoreTakesABlobOfExactlyItsSizeAndType)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world);
  ASSERT_TRUE(lv2);
  const uint32_t ours = world->urids().map(Lv2::stateTypeUri);
  const uint32_t other = world->urids().map("urn:vantrel-test:other");
  const auto random = randomStateBlob(21);
  const std::vector<uint8_t> whole(random.begin(), random.end());
  auto resized = [&](size_t size, uint8_t fill) {
    std::vector<uint8_t> b(size, fill);
    std::memcpy(b.data(), whole.data(), std::min(size, whole.size()));
    return b;
  };
  struct Case {
    const char *name;
    std::vector<uint8_t> blob;
    uint32_t type;
    LV2_State_Status status;
  };
  const Case cases[] = {
    {"a byte short", resized(blobSize - 1, 0), ours, LV2_STATE_ERR_UNKNOWN},
    {"a byte more", resized(blobSize + 1, 0), ours, LV2_STATE_ERR_UNKNOWN},
    {"twice the size", resized(2 * blobSize, 0xff), ours, LV2_STATE_ERR_UNKNOWN},
    {"a mebibyte of 0xff", std::vector<uint8_t>(size_t(1) << 20, 0xff), ours,
     LV2_STATE_ERR_UNKNOWN},
    {"empty", {}, ours, LV2_STATE_ERR_UNKNOWN},
    {"another type", whole, other, LV2_STATE_ERR_BAD_TYPE},
  };
  lv2->run(16);
  const auto before = lv2Blob(*lv2);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(restoreThroughTheInterface(*lv2, &c.blob, c.type), c.status);
    lv2->run(16);
    EXPECT_EQ(difference(lv2Blob(*lv2), before), "");
  }
  // No property: a state of ports alone.
  EXPECT_EQ(restoreThroughTheInterface(*lv2, nullptr, ours), LV2_STATE_SUCCESS);
  lv2->run(16);
  EXPECT_EQ(difference(lv2Blob(*lv2), before), "");
  // The whole blob of its type is taken, where the ports agree with it.
  GlobalParameter store;
  ASSERT_TRUE(StateBlob::read(whole.data(), whole.size(), store));
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    lv2->setControl(id, float(PortValue::of(id, *store.value[id])));
  EXPECT_EQ(restoreThroughTheInterface(*lv2, &whole, ours), LV2_STATE_SUCCESS);
  lv2->run(16);
  StateBlob::Bytes held;
  StateBlob::write(store, held);
  EXPECT_EQ(difference(toBytes(lv2Blob(*lv2)), held), "");
}

// ---------------------------------------------------------------------------------------------
// Hostile hosts.

// A block with an output left unconnected is the same block to the sound: its ports, MIDI and
// time count, and only the missing output is not written. Afterwards it sounds bit for bit as
// an instance that had both outputs all along.
TEST(Lv2Outputs, ABlockWithAnOutputUnconnectedKeepsItsEventsAndTime)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  struct Case {
    const char *name;
    bool left, right; // connected in the block
  };
  for (const Case &c :
       {Case{"right unconnected", true, false}, Case{"left unconnected", false, true},
        Case{"neither connected", false, false}}) {
    SCOPED_TRACE(c.name);
    auto reference = createLv2(*world, 48000.0, 256);
    auto lv2 = createLv2(*world, 48000.0, 256);
    ASSERT_TRUE(reference && lv2);
    std::vector<float> left(256), right(256);
    auto connect = [&](bool l, bool r) {
      lilv_instance_connect_port(lv2->raw(), Lv2::leftOutPort, l ? left.data() : nullptr);
      lilv_instance_connect_port(lv2->raw(), Lv2::rightOutPort, r ? right.data() : nullptr);
    };
    connect(true, true);
    for (int b = 0; b < 30; ++b) {
      const bool partial = b >= 4 && b < 8;
      for (Instance *i : {reference.get(), lv2.get()}) {
        if (b == 0) midi(*i, 0, {0x90, 60, 110});
        if (b == 5) {
          midi(*i, 40, {0x80, 60, 0});
          midi(*i, 100, {0x90, 67, 90});
          i->setControl(ParameterID::gain, -6.0f);
        }
      }
      std::fill(left.begin(), left.end(), 7.0f);
      std::fill(right.begin(), right.end(), 7.0f);
      if (partial) connect(c.left, c.right);
      reference->run(256);
      lv2->run(256);
      connect(true, true);
      for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(left[i], partial && !c.left ? 7.0f : reference->left()[i]) << b << ", " << i;
        ASSERT_EQ(right[i], partial && !c.right ? 7.0f : reference->right()[i]) << b << ", " << i;
      }
    }
    double energy = 0;
    for (float x : left) energy += double(x) * x;
    EXPECT_GT(energy, 1e-6) << "the phrase is silent";
  }
}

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
  // Integer ports are rounded, then limited. Octave 1.4 becomes 1, raw 13 of 16; slideType 0.6
  // becomes 1 of 2, so 0.5, where cutting off the fraction would give 0. NaN ends at the bottom of
  // the range, as minus infinity does.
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
  // A note is struck first, so the bad values reach a sounding voice and the check for finite
  // samples has something to test.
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
    // Back to the default, so that the next case is not judged on top of this one's extreme value.
    // It takes effect with the next run.
    lv2->setControl(c.id, lv2->defaultValue(c.id));
  }
}

// ---------------------------------------------------------------------------------------------
// The notify port: what the plug-in tells an open panel.

// The values the plug-in holds now, as the port values it reports.
std::vector<float> heldPortValues(Instance &lv2)
{
  GlobalParameter held;
  const auto blob = lv2Blob(lv2);
  EXPECT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(blob.data()), blob.size(), held));
  std::vector<float> out(Lv2::controlPortCount);
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    out[id] = float(PortValue::of(id, *held.value[id]));
  return out;
}

TEST(Lv2Notify, TellsEveryPortAfterARestoreAndEachPortTheHostChanges)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 256);
  ASSERT_TRUE(lv2);
  ASSERT_EQ(lv2->portCount(), Lv2::portCount);
  ASSERT_EQ(lv2->portSymbol(Lv2::notifyPort), "notify");
  std::map<uint32_t, float> told;
  auto block = [&] {
    told.clear();
    lv2->run(256);
    readPortValues(*world, *lv2->atomOutput(Lv2::notifyPort), told);
  };
  // Every port that holds what the plug-in holds, each told once.
  auto expectAll = [&](const char *when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(told.size(), size_t(Lv2::controlPortCount));
    const auto held = heldPortValues(*lv2);
    for (const auto &[port, value] : told) {
      EXPECT_EQ(value, held[port]) << portSymbol(port);
      EXPECT_NEAR(value, lv2->control(port), 1e-6 * (1.0 + std::fabs(lv2->control(port))))
        << portSymbol(port);
    }
  };

  block(); // the first block takes every port in
  expectAll("first block");
  block();
  EXPECT_TRUE(told.empty()) << "nothing changed, yet " << told.size() << " ports were told";

  // A port the host moves without telling the panel: that port alone.
  const uint32_t gain = ParameterID::gain;
  lv2->setControl(gain, -12.0f);
  block();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[gain], -12.0f);

  // A preset through the state interface with its ports, as lilv restores one.
  std::string crash;
  for (const auto &p : world->presets(world->plugin(Lv2::pluginUri)))
    if (p.label == "Cymbals - Crash") crash = p.uri;
  ASSERT_TRUE(lv2->loadPreset(crash));
  block();
  expectAll("preset");

  // The blob alone, no port: the ports win, and the panel hears what they show.
  std::mt19937 random(5);
  GlobalParameter other;
  for (uint32_t id = 1; id < Lv2::controlPortCount; ++id)
    other.value[id]->setFromNormalized(std::uniform_real_distribution<double>(0, 1)(random));
  StateBlob::Bytes bytes;
  StateBlob::write(other, bytes);
  ASSERT_TRUE(lv2->restoreProperty(Lv2::stateKeyUri, Lv2::stateTypeUri,
                                   std::vector<uint8_t>(bytes.begin(), bytes.end())));
  block();
  expectAll("blob alone");
}

TEST(Lv2Notify, ABufferTooSmallForAllSpreadsThemOverBlocksAndLosesNone)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 64);
  ASSERT_TRUE(lv2);
  lv2->run(64);
  struct Case {
    uint32_t capacity; // bytes, the atom's header with them
    size_t firstBlockMessages;
  };
  // 16 bytes hold no sequence at all, 600 one message, 8192 every port in eight.
  for (const Case c : {Case{16, 0}, Case{600, 1}, Case{8192, 8}}) {
    SCOPED_TRACE(c.capacity);
    lv2->setAtomOutputCapacity(c.capacity);
    ASSERT_TRUE(restoreBlob(*lv2, lv2Blob(*lv2)));
    std::map<uint32_t, float> told;
    size_t messages = 0;
    lv2->run(64);
    readPortValues(*world, *lv2->atomOutput(Lv2::notifyPort), told, &messages);
    EXPECT_EQ(messages, c.firstBlockMessages);
    if (c.firstBlockMessages == 0) {
      // Nothing written: the next host with room hears every port still.
      lv2->setAtomOutputCapacity(8192);
      lv2->run(64);
      readPortValues(*world, *lv2->atomOutput(Lv2::notifyPort), told, &messages);
    }
    for (int blocks = 0; blocks < 20 && told.size() < Lv2::controlPortCount; ++blocks) {
      lv2->run(64);
      readPortValues(*world, *lv2->atomOutput(Lv2::notifyPort), told, &messages);
    }
    EXPECT_EQ(told.size(), size_t(Lv2::controlPortCount));
    lv2->run(64);
    EXPECT_EQ(lv2->atomOutput(Lv2::notifyPort)->atom.size, sizeof(LV2_Atom_Sequence_Body))
      << "a port was told twice";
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
  // The same call with an ordinary rate works, which pins the two refusals above on the rate.
  EXPECT_TRUE(Instance::create(*world, plugin, 44100.0, 64, error)) << error;
}

// ---------------------------------------------------------------------------------------------
// MIDI.

// A message at a frame of its block.
struct Timed {
  uint32_t frame;
  std::vector<uint8_t> bytes;
};

struct Ending {
  friend void PrintTo(const Ending &e, std::ostream *out) { *out << e.name; }
  const char *name;
  std::vector<std::vector<uint8_t>> notes; // in the first block
  std::vector<Timed> ending;               // 20 blocks later, in this order
  bool silent;                             // after the release
  bool emptyBlock = false;                 // the ending comes in a block of 0 frames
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
  for (const auto &m : c.ending) {
    ASSERT_TRUE(lv2->midi(m.frame, m.bytes.data(), uint32_t(m.bytes.size())));
  }
  if (c.emptyBlock) runEmptyBlock(*lv2);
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
const std::vector<uint8_t> allNotesOff{0xbf, 123, 0};
INSTANTIATE_TEST_SUITE_P(
  Endings, Lv2Midi,
  ::testing::Values(
    Ending{"nothing", {noteC}, {}, false}, Ending{"noteOff", {noteC}, {{0, {0x80, 60, 0}}}, true},
    Ending{"noteOnOfVelocityZero", {noteC}, {{0, {0x90, 60, 0}}}, true},
    Ending{"noteOffOfOneOfTwo", {noteC, noteE}, {{0, {0x80, 60, 0}}}, false},
    Ending{"allNotesOffAnyChannel", {noteC, noteE, noteEAgain}, {{0, allNotesOff}}, true},
    Ending{"allSoundOff", {noteC, noteE, noteEAgain}, {{0, {0xb5, 120, 0}}}, true},
    // A block of 0 frames takes its events all at once.
    Ending{"noteOffInAnEmptyBlock", {noteC}, {{0, {0x80, 60, 0}}}, true, true},
    Ending{"allNotesOffInAnEmptyBlock", {noteC, noteE}, {{0, allNotesOff}}, true, true},
    Ending{"allSoundOffInAnEmptyBlock", {noteC, noteE}, {{0, {0xb5, 120, 0}}}, true, true},
    Ending{"anEmptyBlockKeepsTheOrderListed",
           {noteC},
           {{300, allNotesOff}, {100, noteE}},
           false,
           true},
    // Out of time order, the engine's order counts: by frame, then as listed.
    Ending{"allNotesOffListedBeforeAnEarlierNote",
           {noteC},
           {{300, allNotesOff}, {100, noteE}},
           true},
    Ending{"allNotesOffListedBeforeANoteOfItsFrame",
           {noteC},
           {{300, allNotesOff}, {300, noteE}},
           false},
    Ending{"framesPastTheBlockShareItsLastFrame",
           {noteC},
           {{5000, allNotesOff}, {4000, noteE}},
           false}),
  [](const auto &info) { return std::string(info.param.name); });

// Bytes that end where an unreadable page begins: a read past them faults.
class GuardedBytes {
public:
  GuardedBytes() : page(size_t(sysconf(_SC_PAGESIZE)))
  {
    void *p = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base = static_cast<uint8_t *>(p);
    mprotect(base + 2 * page, page, PROT_NONE);
  }
  ~GuardedBytes()
  {
    if (base) munmap(base, 3 * page);
  }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  bool ready() const { return base != nullptr; }
  // A copy of `bytes` (a multiple of 8 in size) up to the unreadable page.
  void *place(const std::vector<uint8_t> &bytes)
  {
    uint8_t *at = base + 2 * page - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

private:
  size_t page;
  uint8_t *base = nullptr;
};

struct SequenceCase {
  friend void PrintTo(const SequenceCase &c, std::ostream *out) { *out << c.name; }
  const char *name;
  // Written in the block after a held note C.
  void (*write)(SequenceBytes &);
  bool silent; // whether the block ended the note
};

class Lv2Sequence : public ::testing::TestWithParam<SequenceCase> {};

// The sequence's own size bounds every event: one whose header or body reaches past it is not
// read, nor anything after it. Frames of any value count as the engine counts them.
TEST_P(Lv2Sequence, TakesAnEventOnlyWhenItLiesInsideTheSequence)
{
  const SequenceCase &c = GetParam();
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 480);
  ASSERT_TRUE(lv2);
  GuardedBytes memory;
  ASSERT_TRUE(memory.ready());
  lv2->setControl(ParameterID::gateReleaseSecond, 0.01f);
  auto runWith = [&](const SequenceBytes &sequence) {
    lilv_instance_connect_port(lv2->raw(), Lv2::midiInPort, memory.place(sequence.data()));
    lv2->run(480);
  };
  runWith(SequenceBytes(*world).midi(0, noteC));
  for (int b = 0; b < 19; ++b) runWith(SequenceBytes(*world));
  SequenceBytes block(*world);
  c.write(block);
  ASSERT_EQ(block.size() % 8, 0u);
  runWith(block);
  for (int b = 0; b < 40; ++b) runWith(SequenceBytes(*world));
  double energy = 0;
  for (int b = 0; b < 10; ++b) {
    runWith(SequenceBytes(*world));
    for (uint32_t i = 0; i < 480; ++i) energy += double(lv2->left()[i]) * lv2->left()[i];
  }
  if (c.silent) EXPECT_EQ(energy, 0.0);
  else EXPECT_GT(energy, 1e-6);
}

const std::vector<uint8_t> offC{0x80, 60, 0};
constexpr uint32_t eventHeader = sizeof(LV2_Atom_Event);
constexpr uint32_t bodyHeader = sizeof(LV2_Atom_Sequence_Body);
INSTANTIATE_TEST_SUITE_P(
  Sequences, Lv2Sequence,
  ::testing::Values(
    // The note-off's bytes are there, but past the size the sequence states.
    SequenceCase{"bodyPastTheStatedEnd",
                 [](SequenceBytes &s) { s.midi(10, offC).atomSize(bodyHeader + eventHeader); },
                 false},
    // A body of 3 bytes stated, none there: the page after the header is unreadable.
    SequenceCase{"bodyInTheUnreadablePage", [](SequenceBytes &s) { s.event(10, {}, 3); }, false},
    SequenceCase{
      "headerCutShort",
      [](SequenceBytes &s) {
        s.midi(10, offC).atomSize(bodyHeader + 8).keep(sizeof(LV2_Atom) + bodyHeader + 8);
      },
      false},
    // A size that wraps the padded length around to 8.
    SequenceCase{"bodyOfWrappingSize", [](SequenceBytes &s) { s.event(10, offC, 0xfffffff8u); },
                 false},
    SequenceCase{"eventsBeforeAFaultyOneCount",
                 [](SequenceBytes &s) { s.midi(5, offC).event(10, {}, 3); }, true},
    SequenceCase{"aFrameBeforeTheBlock", [](SequenceBytes &s) { s.midi(-1000, offC); }, true},
    SequenceCase{"framesAtTheExtremesOutOfOrder",
                 [](SequenceBytes &s) { s.midi(INT64_MAX, allNotesOff).midi(INT64_MIN, noteE); },
                 true}),
  [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace VantrelTest
