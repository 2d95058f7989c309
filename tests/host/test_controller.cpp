// SPDX-License-Identifier: GPL-3.0-or-later
// The edit controller through the module boundary: parameter info, text, MIDI mapping and
// component state.
#include "hostfixture.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <random>

namespace VantrelTest {
namespace {

using ControllerTest = HostTest;

// An id equals its index in the list, which lets the other tests use a counter straight as a
// ParamID. The last id is 448.
TEST_F(ControllerTest, PublishesAll449ParametersInIdOrder)
{
  auto *c = instance->controller();
  ASSERT_EQ(c->getParameterCount(), parameterCount);
  const auto blob = stateOf(*instance);
  std::vector<std::string> titles;
  for (int32 i = 0; i < parameterCount; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, Vst::ParamID(i));
    // 65537 is 65536 + 1, the bypass flag together with the automatable flag. It belongs to id 0
    // alone; the others carry just the automatable flag.
    EXPECT_EQ(info.flags, i == 0 ? 65537 : 1) << i;
    EXPECT_EQ(info.stepCount, 0) << i;
    EXPECT_EQ(text16(info.units), "");
    EXPECT_EQ(text16(info.shortTitle), "");
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    titles.push_back(text16(info.title));
    // The controller starts from the processor's state, which starts from the defaults.
    EXPECT_NEAR(c->getParamNormalized(info.id), info.defaultNormalizedValue, 1e-9) << i;
  }
  EXPECT_EQ(titles[0], "bypass");
  EXPECT_EQ(titles[1], "gain");
  EXPECT_EQ(titles[9], "pitchBend");
  EXPECT_EQ(titles[32], "fdnFeedback");
  EXPECT_EQ(titles[308], "modEnvelopeWavetable0");
  EXPECT_EQ(titles[435], "modEnvelopeWavetable127");
  EXPECT_EQ(titles[448], "tremoloModulationSmoothingHz");
  // Sorting loses the id order, so the checks by index have to come first. It is needed because
  // adjacent_find compares neighbours only.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end()) << "titles repeat";

  Vst::ParameterInfo info{};
  // Both ends of the range are probed: the first index past the list, and a negative one.
  EXPECT_NE(c->getParameterInfo(parameterCount, info), kResultOk);
  EXPECT_NE(c->getParameterInfo(-1, info), kResultOk);
  // Defaults quoted by the store: the first envelope point is 1.
  ASSERT_EQ(c->getParameterInfo(308, info), kResultOk);
  EXPECT_EQ(info.defaultNormalizedValue, 1.0);
}

// Steps of 7 take 65 of the ids, from 0 to 448 (64 * 7), so both the first and the last parameter
// are among them.
TEST_F(ControllerTest, TextAndPlainConversionsRoundTrip)
{
  auto *c = instance->controller();
  for (int32 id = 0; id < parameterCount; id += 7) {
    for (double normalized : {0.0, 0.25, 0.5, 1.0}) {
      Vst::String128 text{};
      ASSERT_EQ(c->getParamStringByValue(Vst::ParamID(id), normalized, text), kResultOk);
      Vst::ParamValue back = -1;
      ASSERT_EQ(c->getParamValueByString(Vst::ParamID(id), text, back), kResultOk) << id;
      // 16 digits of the plain value bring back the same normalized value (integers snap).
      const double plain = c->normalizedParamToPlain(Vst::ParamID(id), normalized);
      // The comparison is made on plain values because an integer parameter snaps: its text can
      // bring back another normalized value that means the same integer. The tolerance grows with
      // size, so a plain value of 20000 may differ by 2e-5 and one of 0.5 by 1e-9.
      EXPECT_NEAR(c->normalizedParamToPlain(Vst::ParamID(id), back), plain,
                  1e-9 * std::max(1.0, std::fabs(plain)))
        << id << " " << text16(text);
      EXPECT_NEAR(c->plainParamToNormalized(Vst::ParamID(id), plain),
                  c->plainParamToNormalized(Vst::ParamID(id),
                                            c->normalizedParamToPlain(Vst::ParamID(id), back)),
                  1e-9);
    }
  }
  // The output gain at its default is 0 dB, an amplitude of 1.
  EXPECT_NEAR(c->normalizedParamToPlain(1, c->getParamNormalized(1)), 1.0, 1e-9);
  // Text that is no number is refused.
  Vst::String128 junk = {'a', 'b', 'c', 0};
  Vst::ParamValue value = 0.5;
  EXPECT_NE(c->getParamValueByString(1, junk, value), kResultOk);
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
