// SPDX-License-Identifier: GPL-3.0-or-later
// The edit controller through the module boundary: parameter info, text, MIDI mapping and
// component state.
#include "hostfixture.hpp"

#include "common/text/utf.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <random>

namespace VantrelTest {
namespace {

using ControllerTest = HostTest;

TEST_F(ControllerTest, PublishesAll449ParametersInIdOrder)
{
  auto *c = instance->controller();
  ASSERT_EQ(c->getParameterCount(), parameterCount);
  std::vector<std::string> titles;
  for (int32 i = 0; i < parameterCount; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, Vst::ParamID(i));
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    titles.push_back(text16(info.title));
    // The controller starts from the processor's state, which starts from the defaults.
    EXPECT_NEAR(c->getParamNormalized(info.id), info.defaultNormalizedValue, 1e-9) << i;
  }
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end()) << "titles repeat";

  Vst::ParameterInfo info{};
  EXPECT_NE(c->getParameterInfo(parameterCount, info), kResultOk);
  EXPECT_NE(c->getParameterInfo(-1, info), kResultOk);
  // Defaults quoted by the store: the first envelope point is 1.
  ASSERT_EQ(c->getParameterInfo(308, info), kResultOk);
  EXPECT_EQ(info.defaultNormalizedValue, 1.0);
}

// A host names each parameter as the panel does, in the panel's unit, and steps through whole
// numbers and lists one value at a time.
TEST_F(ControllerTest, TitlesUnitsStepsAndFlagsAreThePanels)
{
  auto *c = instance->controller();
  struct Case {
    int32 id;
    const char *title;
    const char *shortTitle;
    const char *units;
    int32 stepCount;
    int32 flags;
  };
  const Case cases[] = {
    {0, "Bypass", "Bypass", "", 1, 65537},
    {1, "Gain: Output [dB]", "Output", "dB", 0, 1},
    {2, "Gain: Attack [s]", "Attack", "s", 0, 1},
    {4, "Tuning: Octave", "Octave", "oct.", 16, 1},
    {8, "Tuning: A4 [Hz]", "A4", "Hz", 900, 1},
    {9, "Pitch Bend", "Pitch Bend", "", 0, 1},
    {11, "FDN: Reset at Note On", "Reset at Note On", "", 1, 1},
    {14, "Misc.: Slide Type", "Slide Type", "", 2, 1 | 8},
    {16, "Oscillator: Gain [dB]", "Gain", "dB", 0, 1},
    {18, "Oscillator: Attack [s]", "Attack", "s", 0, 1},
    {30, "FDN", "FDN", "", 1, 1},
    {40, "FDN: Seed", "Seed", "", 8388608, 1},
    {42 + 7, "FDN Filter: LP Cut Offset 7 [st.]", "LP Cut Offset 7", "st.", 0, 1},
    {297, "FDN Filter: HP Q Offset 63", "HP Q Offset 63", "", 0, 1},
    {298, "FDN: Lowpass Cutoff [st.]", "Lowpass Cutoff", "st.", 0, 1},
    {303, "FDN: Highpass Cutoff [st.]", "Highpass Cutoff", "st.", 0, 1},
    {307, "FDN: Highpass Key Follow", "Highpass Key Follow", "", 1, 1},
    {435, "Envelope: Envelope Wave 127", "Envelope Wave 127", "", 0, 1},
    {436, "Envelope: Wave Interp.", "Wave Interp.", "", 2, 1 | 8},
    {448, "Tremolo: Smooth [Hz]", "Smooth", "Hz", 0, 1},
  };
  for (const auto &k : cases) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(k.id, info), kResultOk);
    EXPECT_EQ(text16(info.title), k.title) << k.id;
    EXPECT_EQ(text16(info.shortTitle), k.shortTitle) << k.id;
    EXPECT_EQ(text16(info.units), k.units) << k.id;
    EXPECT_EQ(info.stepCount, k.stepCount) << k.id;
    EXPECT_EQ(info.flags, k.flags) << k.id;
  }
  // Every whole-number parameter steps through its values, every other one is continuous; no
  // title is a code identifier.
  for (int32 i = 0; i < parameterCount; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    const Synth::ParameterRow &row = Synth::parameterRow(uint32_t(i));
    const bool integer = row.scale.kind == Synth::ValueKind::integer;
    EXPECT_EQ(info.stepCount, integer ? int32(row.scale.integer->getMax()) : 0) << i;
    EXPECT_NE(text16(info.title), Synth::parameterIdentifier(uint32_t(i))) << i;
    EXPECT_NE(text16(info.shortTitle), "") << i;
  }
}

// The steps a host counts are the store's integers: the host's own conversion (discrete value
// min(steps, normalized * (steps + 1)), back as discrete / steps) agrees with the plug-in's
// for every integer parameter, so automation and saved values keep their meaning.
TEST_F(ControllerTest, AHostsStepsAreTheStoresIntegers)
{
  auto *c = instance->controller();
  for (int32 i = 0; i < parameterCount; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    if (info.stepCount == 0) continue;
    const double steps = info.stepCount;
    for (double n : {0.0, 1e-9, 0.1, 0.333, 0.5, 0.49999, 0.75, 0.9999999, 1.0}) {
      const double discrete = std::min(steps, std::floor(n * (steps + 1)));
      EXPECT_EQ(c->normalizedParamToPlain(info.id, n), discrete) << i << " at " << n;
    }
    for (double k : {0.0, 1.0, std::floor(steps / 2), steps}) {
      EXPECT_EQ(c->plainParamToNormalized(info.id, k), k / steps) << i << " at " << k;
      EXPECT_EQ(c->normalizedParamToPlain(info.id, k / steps), k) << i << " at " << k;
    }
  }
}

// Values read as the panel shows them: decibels, -inf for silence, whole numbers with the
// panel's offsets, list names; a plain value is still the engine's raw value.
TEST_F(ControllerTest, ValueTextIsThePanels)
{
  auto *c = instance->controller();
  struct Case {
    int32 id;
    double normalized;
    const char *text;
  };
  const Case cases[] = {
    {0, 1.0, "On"},
    {1, 0.5, "0.00000"},
    {1, 0.75, "30.00000"},
    {1, 0.0, "-inf"},
    {2, 1.0 / 3.0, "0.01000"},
    {4, 0.5, "-4"},
    {4, 0.75, "0"},
    {5, 0.0, "-120"},
    {6, 0.0, "-1000"},
    {7, 11.0 / 119.0, "12"},
    {8, 340.0 / 900.0, "440"},
    {14, 0.0, "Sustain"},
    {14, 1.0, "Reset to 0"},
    {16, 0.68, "-32.00000"},
    {16, 0.0, "-inf"},
    {20, 1.0, "100000.00000"},
    {30, 0.0, "Off"},
    {32, 1.0, "1.00000"},
    {40, 1.0, "8388608"},
    {42 + 7, 0.25, "-60.00000"},
    {436, 0.5, "Linear"},
  };
  for (const auto &k : cases) {
    Vst::String128 text{};
    ASSERT_EQ(c->getParamStringByValue(Vst::ParamID(k.id), k.normalized, text), kResultOk);
    EXPECT_EQ(text16(text), k.text) << k.id << " at " << k.normalized;
  }
  // The plain values stay the raw values the engine reads: amplitude 1 for 0 dB, 340 for
  // 440 Hz, the octave knob's 0 as 12.
  EXPECT_NEAR(c->normalizedParamToPlain(1, 0.5), 1.0, 1e-12);
  EXPECT_EQ(c->normalizedParamToPlain(8, 340.0 / 900.0), 340.0);
  EXPECT_EQ(c->normalizedParamToPlain(4, 0.75), 12.0);
}

// Typed text reads as the panel's number, with or without the unit, limited to the range;
// anything else is refused and leaves the value alone.
TEST_F(ControllerTest, TypedTextReadsAsThePanelsNumber)
{
  auto *c = instance->controller();
  const char16_t minus[] = u"\u22126 dB";
  struct Case {
    int32 id;
    std::u16string text;
    bool accepted;
    double normalized;
  };
  const Case cases[] = {
    {1, u"-6", true, 0.45},
    {1, u"-6 dB", true, 0.45},
    {1, u" -6dB ", true, 0.45},
    {1, u"+6 db", true, 0.55},
    {1, minus, true, 0.45},
    {1, u"-inf", true, 0.0},
    {1, u"-INF dB", true, 0.0},
    {1, u"100", true, 1.0},
    {1, u"6 Hz", false, -1},
    {1, u"6 dB more", false, -1},
    {1, u"nan", false, -1},
    {1, u"abc", false, -1},
    {1, u"", false, -1},
    {1, u"dB", false, -1},
    {4, u"-4", true, 0.5},
    {4, u"-3.6", true, 0.5},
    {4, u"9", true, 1.0},
    {8, u"440", true, 340.0 / 900.0},
    {8, u"442 Hz", true, 342.0 / 900.0},
    {8, u"50", true, 0.0},
    {14, u"Always", true, 0.5},
    {14, u"reset to 0", true, 1.0},
    {14, u"2", true, 1.0},
    {14, u"Sometimes", false, -1},
    {30, u"off", true, 0.0},
    {30, u"On", true, 1.0},
    {30, u"1", true, 1.0},
    {17, u"0.5", true, 0.5},
    {17, u"0,5", false, -1},
    {17, u"1e-1", true, 0.1},
    {18, u"0.001 s", true, 1.0 / 6.0},
    {436, u"PCHIP", true, 1.0},
  };
  for (const auto &k : cases) {
    Vst::String128 text{};
    std::copy(k.text.begin(), k.text.end(), text);
    Vst::ParamValue value = -1;
    const tresult result = c->getParamValueByString(Vst::ParamID(k.id), text, value);
    EXPECT_EQ(result == kResultOk, k.accepted) << k.id << " " << Utf::toUtf8(k.text);
    EXPECT_NEAR(value, k.normalized, 1e-12) << k.id << " " << Utf::toUtf8(k.text);
  }
  // A number in the gap of a scale that jumps at its end reads as the nearer value: -60 dB is
  // the gain's bottom above silence, 0.99999 the feedback's last value below 1.
  struct Gap {
    int32 id;
    std::u16string text;
    const char *shows;
  };
  const Gap gaps[] = {
    {1, u"-60", "-60.00000"},    {1, u"-100 dB", "-60.00000"}, {1, u"-inf", "-inf"},
    {16, u"-100", "-100.00000"}, {32, u"0.99999", "0.99999"},  {32, u"1", "1.00000"},
    {2, u"0.0001", "0.00010"},   {2, u"0", "0.00000"},
  };
  for (const auto &g : gaps) {
    Vst::String128 text{};
    std::copy(g.text.begin(), g.text.end(), text);
    Vst::ParamValue value = -1;
    ASSERT_EQ(c->getParamValueByString(Vst::ParamID(g.id), text, value), kResultOk);
    Vst::String128 shown{};
    ASSERT_EQ(c->getParamStringByValue(Vst::ParamID(g.id), value, shown), kResultOk);
    EXPECT_EQ(text16(shown), g.shows) << g.id << " " << Utf::toUtf8(g.text);
  }
}

// Every parameter's text reads back to a value that shows the same text: a host that stores
// or retypes the text gets the nearest value the text can name.
TEST_F(ControllerTest, EveryParametersTextReadsBackToTheSameText)
{
  auto *c = instance->controller();
  for (int32 id = 0; id < parameterCount; ++id) {
    for (double normalized : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
      Vst::String128 text{};
      ASSERT_EQ(c->getParamStringByValue(Vst::ParamID(id), normalized, text), kResultOk);
      Vst::ParamValue back = -1;
      ASSERT_EQ(c->getParamValueByString(Vst::ParamID(id), text, back), kResultOk)
        << id << " " << text16(text);
      Vst::String128 again{};
      ASSERT_EQ(c->getParamStringByValue(Vst::ParamID(id), back, again), kResultOk);
      EXPECT_EQ(text16(again), text16(text)) << id << " at " << normalized;
      Vst::ParameterInfo info{};
      ASSERT_EQ(c->getParameterInfo(id, info), kResultOk);
      // Whole numbers and list items come back exactly.
      if (info.stepCount > 0) {
        EXPECT_EQ(c->normalizedParamToPlain(Vst::ParamID(id), back),
                  c->normalizedParamToPlain(Vst::ParamID(id), normalized))
          << id;
      }
    }
  }
  // Random text never gives a value outside 0..1, and a refused one leaves the value alone.
  std::mt19937 random(20270104);
  std::u16string pieces = u"0123456789.+-eE inf nan dB Hz s \u2212\u00B5\uFFFF,";
  pieces += {char16_t(0xD800), char16_t(0xDC00)}; // halves of a pair, alone or together
  for (int round = 0; round < 4000; ++round) {
    Vst::String128 text{};
    const size_t length = random() % 128;
    for (size_t i = 0; i < length; ++i)
      text[i] = round % 2 ? Vst::TChar(random() % 0x10000) : pieces[random() % pieces.size()];
    const auto id = Vst::ParamID(random() % uint32_t(parameterCount));
    Vst::ParamValue value = -1;
    if (c->getParamValueByString(id, text, value) == kResultOk) {
      EXPECT_GE(value, 0.0) << id;
      EXPECT_LE(value, 1.0) << id;
    } else {
      EXPECT_EQ(value, -1) << id;
    }
  }
  // Text of no parameter, or a null text, is refused.
  Vst::String128 text = {'1', 0};
  Vst::ParamValue value = 0.5;
  EXPECT_NE(c->getParamValueByString(Vst::ParamID(parameterCount), text, value), kResultOk);
  EXPECT_NE(c->getParamValueByString(1, nullptr, value), kResultOk);
  EXPECT_EQ(value, 0.5);
}

// The volume and expression controllers both lead to parameter 1 and pitch bend leads to parameter
// 9, whatever the channel. Channels 0 and 15 are the two ends of the MIDI range.
TEST_F(ControllerTest, MidiControllersDriveGainAndPitchBend)
{
  FUnknownPtr<Vst::IMidiMapping> mapping(instance->controller());
  ASSERT_TRUE(mapping);
  struct Case {
    int16 channel;
    Vst::CtrlNumber number;
    bool mapped;
    Vst::ParamID tag;
  };
  const Case cases[] = {
    {0, Vst::kCtrlVolume, true, 1},     {15, Vst::kCtrlVolume, true, 1},
    {3, Vst::kCtrlExpression, true, 1}, {0, Vst::kPitchBend, true, 9},
    {0, Vst::kCtrlModWheel, false, 0},  {0, 0, false, 0},
    {0, Vst::kAfterTouch, false, 0},    {0, 127, false, 0},
  };
  for (const auto &k : cases) {
    // A tag that no case expects, so a mapping that reports success without writing its output
    // fails the comparison below.
    Vst::ParamID tag = 12345;
    const tresult result = mapping->getMidiControllerAssignment(0, k.channel, k.number, tag);
    EXPECT_EQ(result == kResultOk, k.mapped) << k.number;
    // The tag has a meaning only when the assignment succeeded; for unmapped controllers the
    // result code is all that is checked.
    if (k.mapped) {
      EXPECT_EQ(tag, k.tag) << k.number;
    }
  }
}

TEST_F(ControllerTest, ViewByExactNameNoNoteExpressionsOrOwnState)
{
  auto *c = instance->controller();
  IPlugView *view = c->createView("editor");
  if (moduleHasEditor) {
    ASSERT_NE(view, nullptr);
    // createView hands the caller a reference, which has to be given back here while the
    // controller still exists.
    view->release();
  } else {
    EXPECT_EQ(view, nullptr); // the host shows its own parameter list
  }
  // The name is matched whole and by case: a capital letter, an extra character and a null name
  // each give no view.
  EXPECT_EQ(c->createView("Editor"), nullptr);
  EXPECT_EQ(c->createView("editor2"), nullptr);
  EXPECT_EQ(c->createView(nullptr), nullptr);
  FUnknownPtr<Vst::INoteExpressionController> expressions(c);
  ASSERT_TRUE(expressions);
  // The interface is present but lists nothing, so even index 0 is out of range for the info call
  // below.
  EXPECT_EQ(expressions->getNoteExpressionCount(0, 0), 0);
  Vst::NoteExpressionTypeInfo info{};
  EXPECT_EQ(expressions->getNoteExpressionInfo(0, 0, 0, info), kResultFalse);
  FUnknownPtr<Vst::IEditController2> c2(c);
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->openHelp(false), kResultFalse);
  EXPECT_EQ(c2->openAboutBox(false), kResultFalse);
  auto stream = Vantrel::Host::makeStream({});
  // The controller keeps no state of its own. Its values come from the processor's blob through
  // setComponentState, as the tests below use it.
  EXPECT_EQ(c->getState(stream), kNotImplemented);
  EXPECT_EQ(c->setState(stream), kNotImplemented);
}

// A value outside 0..1 is not an error: 1.7 is stored as 1.0 and -0.3 as 0.0, both with kResultOk.
// Only an unknown id is refused, from the first one past the list up to the largest 32-bit value.
TEST_F(ControllerTest, SetParamNormalizedClampsAndRefusesUnknownTags)
{
  auto *c = instance->controller();
  EXPECT_EQ(c->setParamNormalized(1, 1.7), kResultOk);
  EXPECT_EQ(c->getParamNormalized(1), 1.0);
  EXPECT_EQ(c->setParamNormalized(1, -0.3), kResultOk);
  EXPECT_EQ(c->getParamNormalized(1), 0.0);
  EXPECT_EQ(c->setParamNormalized(Vst::ParamID(parameterCount), 0.5), kResultFalse);
  EXPECT_EQ(c->setParamNormalized(0xffffffff, 0.5), kResultFalse);
}

TEST_F(ControllerTest, ProcessorStateGivesASecondControllerEqualValues)
{
  start(48000.0, 64);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id)
    instance->queueParameter(id, unit(random));
  // Queued changes reach the processor during a process call, so the state must be read after this
  // block and not before it.
  ASSERT_EQ(instance->process(64), kResultOk);
  const auto blob = stateOf(*instance);

  auto second = createInstance(*module);
  ASSERT_EQ(second->setControllerState(blob), kResultOk);
  for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id) {
    // The blob holds integer entries raw and the others normalized, so the raw ones are converted
    // before the comparison. Expecting the queued random number instead would fail wherever an
    // integer parameter snapped it.
    const double expected = isIntegerEntry(id)
      ? instance->controller()->plainParamToNormalized(id, blobValue(blob, id))
      : blobValue(blob, id);
    EXPECT_NEAR(second->controller()->getParamNormalized(id), expected, 1e-9) << id;
  }
}

TEST_F(ControllerTest, ShortAndRandomBlobsLeaveTheControllerUnchanged)
{
  auto *c = instance->controller();
  for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id)
    c->setParamNormalized(id, 0.61);
  // Reads back every parameter as the controller reports it. Comparing two such lists does not
  // depend on how each parameter stores the 0.61 it was given.
  auto snapshot = [&] {
    std::vector<double> v;
    for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id)
      v.push_back(c->getParamNormalized(id));
    return v;
  };
  const auto before = snapshot();

  EXPECT_EQ(c->setComponentState(nullptr), kResultFalse);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  // 3539 is one byte short of a whole blob: 13 integer entries of 4 bytes and 436 doubles of 8
  // make 3540. A length test that is off by one would accept it.
  std::vector<size_t> lengths = {0, 1, 100, 3539};
  // Both bounds are inclusive, so the - 1 keeps every drawn length too short.
  std::uniform_int_distribution<size_t> length(0, blobSize - 1);
  for (int i = 0; i < 200; ++i) lengths.push_back(length(random));
  for (size_t n : lengths) {
    std::vector<char> blob(n);
    for (auto &b : blob) b = char(byte(random));
    ASSERT_EQ(instance->setControllerState(blob), kResultFalse) << n;
    // Checked after each blob, so a reader that applied the leading entries before noticing the
    // missing end would be caught at the length that did it.
    ASSERT_EQ(snapshot(), before) << n;
  }
  // A complete blob of random bytes is applied, every value inside 0..1.
  std::vector<char> blob(blobSize);
  for (auto &b : blob) b = char(byte(random));
  ASSERT_EQ(instance->setControllerState(blob), kResultOk);
  // Random bytes can also form infinities and NaN. Written as two comparisons, the check fails for
  // NaN too, since NaN compares false with everything.
  for (double v : snapshot()) EXPECT_TRUE(v >= 0.0 && v <= 1.0);
}

// 100 bytes hold entries 0 to 15 whole (they end at byte 96) and half of entry 16. The gain, at
// bytes 4 to 11, is complete, so a reader that applied entries as it went would change it.
TEST_F(ControllerTest, HundredByteBlobChangesNeitherHalf)
{
  start(48000.0, 64);
  const auto processorBefore = stateOf(*instance);
  std::vector<char> blob(100, char(0x3f)); // doubles near 0.5, integers 0x3f3f3f3f
  EXPECT_EQ(instance->component()->setState(Vantrel::Host::makeStream(blob)), kResultFalse);
  EXPECT_EQ(stateOf(*instance), processorBefore);

  const double gainBefore = instance->controller()->getParamNormalized(1);
  EXPECT_EQ(instance->setControllerState(blob), kResultFalse);
  EXPECT_EQ(instance->controller()->getParamNormalized(1), gainBefore);
}

TEST_F(ControllerTest, EditsAreReportedToTheComponentHandlerAndForwarded)
{
  // An editor reports edits through the controller; the host hands them to the processor.
  start(48000.0, 64);
  // The handler is called directly in the editor's place, so this runs the same with a module that
  // has no editor.
  auto *handler = &instance->componentHandler();
  handler->beginEdit(1);
  handler->performEdit(1, 0.2);
  handler->performEdit(1, 0.4);
  handler->endEdit(1);
  const auto records = handler->records();
  // One record for each call in call order: begin, 0.2, 0.4, end. Index 2 is therefore the later
  // of the two values.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].kind, Vantrel::Host::EditRecord::Kind::begin);
  EXPECT_EQ(records[2].value, 0.4);
  EXPECT_EQ(records[3].kind, Vantrel::Host::EditRecord::Kind::end);
  // The edits reach the processor with this block. Both are for the same parameter, and the later
  // one, 0.4, is what the state must hold.
  ASSERT_EQ(instance->process(64), kResultOk);
  EXPECT_NEAR(blobValue(stateOf(*instance), 1), 0.4, 1e-12);
}

} // namespace
} // namespace VantrelTest
