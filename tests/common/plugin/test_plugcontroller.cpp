// SPDX-License-Identifier: GPL-3.0-or-later
// The controller template in-process, with a small stand-in editor: the editor list, its
// references, the forwarding of values and all-or-nothing state decoding.
#include "common/plugin/plugcontroller.hpp"
#include "source/parameter.hpp"

#include "host/componenthandler.hpp"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;

// One updateUI call as an editor received it. The editor is kept by number, not by pointer, so an
// entry can still be compared after that editor is destroyed.
struct UiCall {
  int editor;
  Vst::ParamID tag;
  double value;
};

// Global because the controller creates the editors itself, which leaves a test no chance to hand
// them a recorder. SetUp resets both this log and the counter below.
std::vector<UiCall> uiLog;
int destroyed = 0;

// Stands in for the real editor: records updateUI; like the real one, the toolkit's
// remember/forget keep a count of their own, apart from the host's addRef/release.
class FakeEditor : public Vst::EditorView {
public:
  explicit FakeEditor(Vst::EditController *controller) : EditorView(controller)
  {
    // The numbering is not reset between tests, so tests compare with an editor's `number` and not
    // with fixed values.
    static int next = 0;
    number = next++;
  }
  ~FakeEditor() override { ++destroyed; }

  // Not an override: the controller template calls it on its editor type by name, so name and
  // parameters have to match what the template expects.
  void updateUI(Vst::ParamID tag, double value) { uiLog.push_back({number, tag, value}); }
  // These two only count and never delete, so in these tests the host's release() is what destroys
  // an editor created by the controller.
  void remember() { ++toolkitReferences; }
  void forget() { --toolkitReferences; }

  int number = 0;
  int toolkitReferences = 1;
};

using Controller = Synth::PlugController<FakeEditor, Synth::GlobalParameter>;
using NoEditorController = Synth::PlugController<void, Synth::GlobalParameter>;

// Owns one controller through a plain pointer. An editor holds a reference to its controller, so a
// test must release the views it created, or the release in TearDown is not the last one and the
// controller stays alive.
class PlugControllerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    uiLog.clear();
    destroyed = 0;
    // The new object starts with one reference, which TearDown gives back after terminate().
    controller = new Controller();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
  }
  void TearDown() override
  {
    controller->terminate();
    controller->release();
  }
  Controller *controller = nullptr;
};

TEST_F(PlugControllerTest, IdentityAndInterfaces)
{
  EXPECT_STREQ(controller->isA(), "PlugController");
  for (const char *name : {"PlugController", "EditController", "ComponentBase", "FObject"})
    EXPECT_TRUE(controller->isTypeOf(name)) << name;
  EXPECT_FALSE(controller->isTypeOf("Component"));
  // The cast selects one base through which the object is seen as FUnknown. FUnknownPtr then
  // queries for the interface and gives its reference back when the temporary ends.
  EXPECT_TRUE(FUnknownPtr<Vst::IMidiMapping>(static_cast<Vst::IEditController *>(controller)));
  EXPECT_EQ(controller->getParameterCount(), int32(Synth::parameterCount));
  Vst::ParameterInfo info{};
  // Covers both sides of the valid range: just below it, the first index past the end, and one far
  // beyond.
  for (int32 index : {-1, int32(Synth::parameterCount), 100000})
    EXPECT_EQ(controller->getParameterInfo(index, info), kResultFalse);
}

TEST_F(PlugControllerTest, CreateViewOnlyForTheExactName)
{
  // Near misses of "editor": other case, a trailing space, a shorter and a longer word, and the
  // empty string. A prefix comparison or one that ignores case would let some of them through.
  for (const char *name : {"Editor", "editor ", "edit", "", "editorx"})
    EXPECT_EQ(controller->createView(name), nullptr) << name;
  EXPECT_EQ(controller->createView(nullptr), nullptr);
  // Refused names must not leave an entry in the list either.
  EXPECT_TRUE(controller->openEditors().empty());
}

TEST_F(PlugControllerTest, EditorsAreUpdatedInCreationOrderUntilDestroyed)
{
  IPlugView *first = controller->createView("editor");
  IPlugView *second = controller->createView("editor");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(controller->openEditors().size(), 2u);
  auto *a = controller->openEditors()[0];
  auto *b = controller->openEditors()[1];
  // Compared as IPlugView pointers, since the list holds the editor type and a base class part may
  // lie at a different address.
  EXPECT_EQ(static_cast<IPlugView *>(a), first);
  // The host's reference is the only one on an editor; the editor holds its controller.
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(b->getRefCount(), 1);

  EXPECT_EQ(controller->setParamNormalized(5, 0.25), kResultOk);
  ASSERT_EQ(uiLog.size(), 2u);
  EXPECT_EQ(uiLog[0].editor, a->number);
  EXPECT_EQ(uiLog[1].editor, b->number);
  EXPECT_EQ(uiLog[1].tag, 5u);
  EXPECT_EQ(uiLog[1].value, 0.25);

  // An unknown tag reaches no editor.
  uiLog.clear();
  // IDs count up from 0, so parameterCount is the first one that is not in use.
  EXPECT_EQ(controller->setParamNormalized(Vst::ParamID(Synth::parameterCount), 0.5), kResultFalse);
  EXPECT_TRUE(uiLog.empty());

  // The host's release destroys the first editor; it leaves the list, the other stays.
  first->release();
  // `first` and `a` are dangling from here on. The checks that follow use only `b`.
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(controller->openEditors().size(), 1u);
  EXPECT_EQ(controller->openEditors()[0], b);
  controller->setParamNormalized(7, 1.0);
  ASSERT_EQ(uiLog.size(), 1u);
  EXPECT_EQ(uiLog[0].editor, b->number);

  // A stranger is ignored.
  FakeEditor stranger(nullptr);
  // This editor lives on the stack and was never in the list, so removal has to cope with a
  // pointer it does not find. It is destroyed at the end of the test, after the check that
  // `destroyed` is 2, and so is not part of that count.
  controller->editorDestroyed(&stranger);
  EXPECT_EQ(controller->openEditors().size(), 1u);

  second->release();
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(controller->openEditors().empty());
}

TEST_F(PlugControllerTest, DestroyingTheMiddleEditorKeepsTheOthersInOrder)
{
  IPlugView *views[3] = {controller->createView("editor"), controller->createView("editor"),
                         controller->createView("editor")};
  // A copy, so the original order is still known after the controller's own list shrinks. Entry 1
  // must not be dereferenced once its view is released.
  auto list = controller->openEditors();
  ASSERT_EQ(list.size(), 3u);
  const int references = controller->getRefCount();
  views[1]->release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(controller->getRefCount(), references - 1); // the editor let its controller go
  ASSERT_EQ(controller->openEditors().size(), 2u);
  EXPECT_EQ(controller->openEditors()[0], list[0]);
  EXPECT_EQ(controller->openEditors()[1], list[2]);
  // The order is checked twice, in the list itself and in the sequence in which the editors are
  // called.
  uiLog.clear();
  controller->setParamNormalized(2, 0.5);
  ASSERT_EQ(uiLog.size(), 2u);
  EXPECT_EQ(uiLog[0].editor, list[0]->number);
  EXPECT_EQ(uiLog[1].editor, list[2]->number);
  views[0]->release();
  views[2]->release();
  EXPECT_EQ(destroyed, 3);
  EXPECT_TRUE(controller->openEditors().empty());
}

// Writes every value of the store one after another, little-endian, which is the layout
// setComponentState reads back. EXPECT is used because ASSERT cannot return from a function with a
// result.
std::vector<char> blobFrom(Synth::GlobalParameter &store)
{
  auto stream = owned(new MemoryStream());
  IBStreamer streamer(stream, kLittleEndian);
  for (auto &v : store.value) EXPECT_EQ(v->getState(streamer), kResultOk);
  // Copies the bytes out, because the stream and its buffer are freed on return.
  return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

IPtr<IBStream> streamOf(const std::vector<char> &bytes)
{
  auto stream = owned(new MemoryStream());
  int32 written = 0;
  if (!bytes.empty())
    stream->write(const_cast<char *>(bytes.data()), int32(bytes.size()), &written);
  // Writing leaves the position at the end. Without this rewind the reader would find no bytes.
  stream->seek(0, IBStream::kIBSeekSet, nullptr);
  return IPtr<IBStream>(stream);
}

TEST_F(PlugControllerTest, ComponentStateIsAppliedWholeAndReachesEditors)
{
  IPlugView *view = controller->createView("editor");
  Synth::GlobalParameter store;
  // Two values are moved so that the result can be told from an untouched controller. The plain
  // 440 comes back as 440 / 900, about 0.489 normalized.
  store.value[1]->setFromNormalized(0.2);
  store.value[8]->setFromInt(440);
  const auto blob = blobFrom(store);
  ASSERT_EQ(blob.size(), Synth::stateBlobBytes);

  uiLog.clear();
  ASSERT_EQ(controller->setComponentState(streamOf(blob)), kResultOk);
  EXPECT_EQ(uiLog.size(), Synth::parameterCount); // every value, in ID order
  EXPECT_EQ(uiLog.front().tag, 0u);
  EXPECT_EQ(uiLog.back().tag, 448u);
  EXPECT_NEAR(controller->getParamNormalized(1), 0.2, 1e-12);
  EXPECT_NEAR(controller->getParamNormalized(8), 440.0 / 900.0, 1e-12);

  // 3539 bytes: refused, nothing applied, no editor called.
  uiLog.clear();
  // Drops the last byte only, so nearly all values could still be decoded. The empty log shows
  // that editors are not informed value by value while reading.
  std::vector<char> shortBlob(blob.begin(), blob.end() - 1);
  EXPECT_EQ(controller->setComponentState(streamOf(shortBlob)), kResultFalse);
  EXPECT_TRUE(uiLog.empty());
  EXPECT_NEAR(controller->getParamNormalized(1), 0.2, 1e-12);
  EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
  // The refused null stream is the last call, and the view goes before TearDown because it holds a
  // reference to the controller.
  view->release();
}

// Whatever normalized value arrives, the controller stores, shows and reports a value in 0..1;
// NaN gives 0, as in the processor's store.
TEST_F(PlugControllerTest, NormalizedInputIsLimitedAndNanGivesZero)
{
  IPlugView *view = controller->createView("editor");
  Vantrel::Host::ComponentHandler handler;
  controller->setComponentHandler(&handler);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Vst::ParamID tag : {1u, 5u, 300u}) { // decibel, integer, per-line real
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfoByTag(tag, info), kResultTrue);
    // With a default of 0, a NaN replaced by the default would look the same as a NaN turned into
    // 0.
    ASSERT_NE(info.defaultNormalizedValue, 0.0); // so a NaN taken as the default would show
    const struct {
      double in, expected;
    } cases[] = {{nan, 0.0}, {-nan, 0.0}, {inf, 1.0},  {-inf, 0.0},
                 {1.5, 1.0}, {-0.5, 0.0}, {0.25, 0.25}};
    for (const auto &c : cases) {
      // Starts from a value that no case expects, so a call that changed nothing would be noticed.
      // The log and records are cleared afterwards to leave out this preparation.
      controller->setParamNormalized(tag, 0.75);
      uiLog.clear();
      handler.clearRecords();
      ASSERT_EQ(controller->setParamNormalized(tag, c.in), kResultOk);
      EXPECT_EQ(controller->getParamNormalized(tag), c.expected) << tag << " " << c.in;
      ASSERT_EQ(uiLog.size(), 1u);
      EXPECT_EQ(uiLog[0].value, c.expected) << tag << " " << c.in;
      // What an editor would send back, and a raw edit of the same value.
      controller->beginEdit(tag);
      controller->performEdit(tag, uiLog[0].value);
      controller->performEdit(tag, c.in);
      controller->endEdit(tag);
      const auto records = handler.records();
      // The records are begin, perform, perform and end, so indexes 1 and 2 are the two edits. The
      // raw input must reach the host limited just as the editor's value does: 1.5 arrives as 1.0.
      ASSERT_EQ(records.size(), 4u);
      EXPECT_EQ(records[1].value, c.expected) << tag << " " << c.in;
      EXPECT_EQ(records[2].value, c.expected) << tag << " " << c.in;
      // Conversions take the same limited value.
      EXPECT_EQ(controller->normalizedParamToPlain(tag, c.in),
                controller->normalizedParamToPlain(tag, c.expected));
      // Zeroed so that both texts are terminated. The comparison below takes each one up to its
      // first zero character.
      Vst::String128 a{}, b{};
      controller->getParamStringByValue(tag, c.in, a);
      controller->getParamStringByValue(tag, c.expected, b);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(a)),
                std::u16string(reinterpret_cast<const char16_t *>(b)));
    }
  }
  // The handler is a local that ends with this test, while the controller lives on until TearDown
  // and must not keep a pointer to it.
  controller->setComponentHandler(nullptr);
  view->release();
}

// With void as the editor type the template must still compile and run without an editor list.
// Even the exact name "editor" gives no view, while parameters work as usual.
TEST(PlugControllerWithoutEditor, BuildsAndAnswersNoView)
{
  auto *controller = new NoEditorController();
  ASSERT_EQ(controller->initialize(nullptr), kResultOk);
  EXPECT_EQ(controller->createView("editor"), nullptr);
  EXPECT_EQ(controller->setParamNormalized(3, 0.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(3), 0.5);
  controller->terminate();
  controller->release();
}

} // namespace
