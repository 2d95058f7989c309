// SPDX-License-Identifier: GPL-3.0-or-later
// The bar box on an offscreen frame, driven by synthesized events: a box of four bars, 10 pixels
// wide and 100 high, at (10, 20) in the frame, over parameters 10 to 13.
#include "common/gui/barbox.hpp"
#include "common/gui/toolkit/cdrawcontext.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"
#include "tests/support/editorfakes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace BarBoxTest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using VantrelTest::EditCall;
using VantrelTest::FakeComponentHandler;
using VantrelTest::RecordingController;
using VantrelTest::TestEditor;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::ModifierKey;
using VSTGUI::Modifiers;
using VSTGUI::MouseButton;
namespace Offscreen = VSTGUI::Offscreen;
using Box = BarBox<SomeDSP::LinearScale<double>>;
using Values = std::vector<double>;

// Sends mouse, wheel and key events through the frame, then reads back the box's values, locks,
// history and pixels and the calls its controller recorded. The BarBoxOnFrame fixture opens a
// fresh editor for each test, and DragTable runs a table of gestures on top of it. Bar values are
// normalized and heights count down from the top, so y = 30 in the box of height 100 means 0.7. A
// press edits at once, while the release sends every bar and records a snapshot. Tests that count
// calls clear the record just before the step they measure.
constexpr ParamID firstId = 10;
const Values defaults{0.1, 0.2, 0.3, 0.4};

// Defaults by identifier; 0 for any other.
double defaultOf(int32_t id)
{
  // Signed, so an identifier below 10 becomes negative and is refused instead of wrapping to a
  // large index.
  const int32_t k = id - int32_t(firstId);
  return k >= 0 && size_t(k) < defaults.size() ? defaults[size_t(k)] : 0.0;
}

class BarBoxOnFrame : public ::testing::Test {
protected:
  // Turns a normalized value into the raw one for display: 0.25 reads as 2.5.
  SomeDSP::LinearScale<double> scale{0.0, 10.0};
  RecordingController *controller = nullptr;
  TestEditor *editor = nullptr;
  FakeComponentHandler handler;
  Box *box = nullptr;

  void SetUp() override
  {
    controller = new RecordingController;
    // What a parameter reads as until a test sets it, hence the height at which the bars open.
    controller->unset = 0.25;
    editor = new TestEditor(controller, ViewRect{0, 0, 200, 160}, defaultOf);
    ASSERT_TRUE(editor->open(nullptr, VSTGUI::PlatformType::kOffscreen));
    box = makeBox(10, 20, 40, 100, firstId, 4);
    // Connected only once the box exists; the record is then cleared so that set-up leaves no
    // calls behind.
    controller->editor = editor;
    controller->calls.clear();
  }

  void TearDown() override
  {
    // The handler is a member of the fixture, so the controller is detached from it before the
    // references are dropped.
    controller->setComponentHandler(nullptr);
    editor->release();
    controller->release();
  }

  // Takes frame coordinates, unlike the mouse helpers below. Bar i gets the identifier id0 + i,
  // and the result is null once the editor is closed.
  Box *makeBox(double left, double top, double w, double h, ParamID id0, size_t n)
  {
    return editor->addBarBox(left, top, w, h, id0, n, scale, "Bars");
  }

  VSTGUI::CFrame &frame() { return *editor->getFrame(); }
  // A point relative to the box's top-left corner, in frame coordinates.
  static CPoint at(double x, double y) { return CPoint(10 + x, 20 + y); }

  void setValues(const Values &v)
  {
    // Takes the path of a change coming from the host, not that of a mouse edit.
    for (size_t i = 0; i < v.size(); ++i) editor->updateUI(firstId + ParamID(i), v[i]);
  }
  Values values() const { return box->value; }

  // Moves without a button. This decides which bar the wheel and the keys act on.
  void hover(double x, double y) { Offscreen::mouseMove(frame(), at(x, y)); }
  // One whole gesture in box coordinates: press, moves, then a release at the last move, or at the
  // press point when there are no moves.
  void drag(MouseButton button, CPoint press, std::vector<CPoint> moves, Modifiers mods = {})
  {
    Offscreen::mouseDown(frame(), at(press.x, press.y), button, mods);
    for (auto &p : moves) Offscreen::mouseMove(frame(), at(p.x, p.y), button, mods);
    Offscreen::mouseUp(
      frame(),
      at(moves.empty() ? press.x : moves.back().x, moves.empty() ? press.y : moves.back().y),
      button, mods);
  }
  VSTGUI::OffscreenFrame &image()
  {
    auto *off = VSTGUI::getOffscreen(&frame());
    // Drawn afresh on each call, so the pixels show whatever was set just before.
    off->renderAll();
    return *off;
  }
};

void expectValues(const Values &actual, const Values &expected, const std::string &what)
{
  // Ends only this helper, not the calling test, but keeps the loop from reading past a shorter
  // list.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << ", bar " << i;
}

// One gesture and the four bars it must leave. An empty moves list means a press and release in
// place.
struct DragCase {
  const char *what;
  MouseButton button;
  Modifiers modifiers;
  CPoint press;
  std::vector<CPoint> moves;
  Values expected;
};

const Modifiers none{};
const Modifiers control{ModifierKey::Control};
const Modifiers shift{ModifierKey::Shift};
const Modifiers controlShift = ModifierKey::Control | ModifierKey::Shift;

// Every bar starts at 0.25; the defaults are 0.1, 0.2, 0.3, 0.4.
const DragCase dragCases[] = {
  {"press sets the bar", MouseButton::Left, none, {15, 30}, {}, {0.25, 0.7, 0.25, 0.25}},
  {"a move inside one bar takes the previous pointer height",
   MouseButton::Left,
   none,
   {15, 30},
   {{18, 60}, {19, 80}},
   {0.25, 0.4, 0.25, 0.25}},
  {"left to right fills the bars between",
   MouseButton::Left,
   none,
   {5, 90},
   {{35, 10}},
   {0.1, 0.3, 0.7, 0.9}},
  {"right to left is the same line",
   MouseButton::Left,
   none,
   {35, 10},
   {{5, 90}},
   {0.1, 0.3, 0.7, 0.9}},
  {"Control resets every bar passed",
   MouseButton::Left,
   control,
   {5, 50},
   {{25, 50}},
   {0.1, 0.2, 0.3, 0.25}},
  {"Control+Shift edits only the bar under the pointer",
   MouseButton::Left,
   controlShift,
   {5, 50},
   {{35, 20}},
   {0.5, 0.25, 0.25, 0.8}},
  {"x = w addresses no bar",
   MouseButton::Left,
   none,
   {35, 50},
   {{40, 10}},
   {0.25, 0.25, 0.25, 0.5}},
  {"less than a bar left of the box is bar 0, further left none",
   MouseButton::Left,
   none,
   {15, 50},
   {{-5, 10}, {-25, 90}},
   {0.9, 0.5, 0.25, 0.25}},
  {"middle drag draws from the press point",
   MouseButton::Middle,
   none,
   {5, 50},
   {{35, 10}, {25, 90}},
   {0.5, 0.3, 0.1, 0.9}},
  {"Shift+middle keeps the pressed bar",
   MouseButton::Middle,
   shift,
   {15, 50},
   {{35, 20}},
   {0.25, 0.8, 0.25, 0.25}},
  {"Control+middle resets along the line",
   MouseButton::Middle,
   control,
   {35, 50},
   {{5, 50}},
   {0.1, 0.2, 0.3, 0.4}},
};

// Found by GoogleTest through the argument's type; failures then name the case instead of dumping
// its bytes.
void PrintTo(const DragCase &c, std::ostream *os) { *os << c.what; }

class DragTable : public BarBoxOnFrame,
                  public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTable, GivesExpectedBars)
{
  const DragCase &c = GetParam();
  // The host's path gives a common start, so a bar that a gesture should not touch is recognisable
  // by its 0.25.
  setValues({0.25, 0.25, 0.25, 0.25});
  // For the line from (5, 90) to (35, 10), the end bars take 0.1 and 0.9. The bars between are
  // read at their centres on a line from the left edge of bar 1, x = 10, to that of bar 3, x = 30:
  // the centre of bar 1 is a quarter along and gives 0.1 + 0.8 / 4 = 0.3, and bar 2 gives 0.7.
  drag(c.button, c.press, c.moves, c.modifiers);
  expectValues(values(), c.expected, c.what);
  // The release sent the final values and recorded them.
  EXPECT_EQ(box->getHistory().back(), values()) << c.what;
  // The last bar is checked whether or not the gesture reached it, because the release sends them
  // all.
  EXPECT_EQ(controller->values[firstId + 3], values()[3]) << c.what;
}

INSTANTIATE_TEST_SUITE_P(BarBox, DragTable, ::testing::ValuesIn(dragCases));

// Pins the pointer height to float: 33.3 has no exact binary form, so the float and double results
// differ in their last digits and exact comparison tells them apart.
TEST_F(BarBoxOnFrame, LineHeightsAreSinglePrecision)
{
  drag(MouseButton::Left, {5, 33.3}, {{35, 66.7}});
  const float y1 = 33.3f, y2 = 66.7f;
  EXPECT_EQ(values()[0], 1.0 - double(y1) / 100.0);
  EXPECT_NE(values()[0], 1.0 - 33.3 / 100.0);
  EXPECT_EQ(values()[3], 1.0 - double(y2) / 100.0);
  // Bar 1 is the first of two bars in between, so its centre lies half a bar into a span of two, a
  // quarter of the way.
  const float mid = y1 + (y2 - y1) * 0.5f / 2.0f;
  EXPECT_EQ(values()[1], 1.0 - double(mid) / 100.0);
}

// A single move across 32 bars must fill each bar between its ends and still leave out a locked
// one in the middle.
TEST_F(BarBoxOnFrame, LongMoveFillsManyBars)
{
  Box *wide = makeBox(10, 130, 160, 20, 20, 32); // bars 5 wide, 20 high
  wide->setLocked(7, true);
  const Values before = wide->value;
  // y = 19 of 20 gives 1 - 19 / 20 = 0.05 in bar 0; the move ends in bar 31 (157 / 5) at the very
  // top, which is exactly 1.
  Offscreen::mouseDown(frame(), CPoint(10 + 2, 130 + 19), MouseButton::Left);
  Offscreen::mouseMove(frame(), CPoint(10 + 157, 130 + 0), MouseButton::Left);
  Offscreen::mouseUp(frame(), CPoint(10 + 157, 130 + 0), MouseButton::Left);
  const auto &v = wide->value;
  EXPECT_NEAR(v[0], 0.05, 1e-12);
  EXPECT_EQ(v[31], 1.0);
  EXPECT_EQ(v[7], before[7]);
  for (size_t i = 1; i < 31; ++i) {
    if (i == 7) continue;
    // The line's height at the centre of bar i, from the left edge of bar 1 to that of bar 31.
    EXPECT_NEAR(v[i], 0.05 + 0.95 * (double(i) - 0.5) / 30.0, 1e-6) << i;
  }
}

TEST_F(BarBoxOnFrame, LocksSurviveEveryMouseEdit)
{
  setValues({0.25, 0.25, 0.25, 0.25});
  // Control+Shift middle press toggles the lock of the pressed bar.
  drag(MouseButton::Middle, {15, 50}, {}, controlShift);
  ASSERT_TRUE(box->isLocked(1));
  controller->calls.clear();

  // Bar 1 lies in the way of each gesture that follows: a press, a line, a reset, the single-bar
  // edit, a line from the press point and the held bar.
  drag(MouseButton::Left, {15, 10}, {});
  drag(MouseButton::Left, {5, 90}, {{35, 10}});
  drag(MouseButton::Left, {5, 90}, {{35, 10}}, control);
  drag(MouseButton::Left, {15, 10}, {{16, 90}}, controlShift);
  drag(MouseButton::Middle, {5, 10}, {{35, 90}});
  drag(MouseButton::Middle, {15, 10}, {{25, 80}}, shift);
  hover(15, 50);
  EXPECT_TRUE(Offscreen::wheel(frame(), at(15, 50), 5.0)); // consumed, but no change
  EXPECT_EQ(values()[1], 0.25);
  // Guards against passing merely because no edit worked at all.
  EXPECT_NE(values()[0], 0.25); // the other bars did move
}

TEST_F(BarBoxOnFrame, LockPainting)
{
  // The press decides what the drag paints. Bar 1 was unlocked, so bars 1 to 3 become locked and
  // bar 0 stays as it was.
  drag(MouseButton::Middle, {15, 50}, {{35, 50}}, controlShift);
  EXPECT_EQ(box->getLocks(), (std::vector<uint8_t>{0, 1, 1, 1}));
  // Painting leftwards past the box clamps to bar 0.
  drag(MouseButton::Middle, {5, 50}, {{-50, 50}}, controlShift);
  EXPECT_EQ(box->getLocks(), (std::vector<uint8_t>{1, 1, 1, 1}));
  // Pressing a locked bar paints unlocks.
  drag(MouseButton::Middle, {25, 50}, {{39, 50}}, controlShift);
  EXPECT_EQ(box->getLocks(), (std::vector<uint8_t>{1, 1, 0, 0}));
  // Both ends far left: nothing.
  drag(MouseButton::Middle, {5, 50}, {{-30, 50}, {-60, 50}}, controlShift);
  // Bar 0 was locked, so the press unlocked it. The last move lies wholly outside and must neither
  // toggle it back nor reach another bar.
  EXPECT_EQ(box->getLocks(), (std::vector<uint8_t>{0, 1, 0, 0}));
  // Painting locks must leave the values at their opening height.
  for (double v : values()) EXPECT_EQ(v, 0.25);
}

TEST_F(BarBoxOnFrame, WheelMovesTheBarUnderTheLastPointer)
{
  setValues({0.25, 0.25, 0.25, 0.25});
  const auto historyBefore = box->getHistory();
  // The wheel needs a pointed bar, and x = 25 points at bar 2, identifier 12.
  hover(25, 50);
  controller->calls.clear();
  EXPECT_TRUE(Offscreen::wheel(frame(), at(25, 50), 2.0));
  // One wheel step is 0.01, so 2 steps add 0.02; with Shift a step is 0.001, which takes 0.27 to
  // 0.269.
  EXPECT_NEAR(values()[2], 0.27, 1e-12);
  EXPECT_TRUE(Offscreen::wheel(frame(), at(25, 50), -1.0, 0, shift));
  EXPECT_NEAR(values()[2], 0.269, 1e-12);
  // A wheel event without distance is not consumed and sends nothing.
  EXPECT_FALSE(Offscreen::wheel(frame(), at(25, 50), 0.0));
  EXPECT_EQ(box->getHistory(), historyBefore); // no snapshot for the wheel
  // Two effective wheel events with four calls each.
  ASSERT_EQ(controller->calls.size(), 8u);
  EXPECT_EQ(controller->calls[0], (EditCall{EditCall::begin, 12, 0}));
  EXPECT_EQ(controller->calls[3], (EditCall{EditCall::end, 12, 0}));

  // 200 steps would add 2, so the value has to stop at exactly 1.
  for (int i = 0; i < 200; ++i) Offscreen::wheel(frame(), at(25, 50), 1.0);
  EXPECT_EQ(values()[2], 1.0);
}

TEST_F(BarBoxOnFrame, SendBarIsOneGesturePerBar)
{
  setValues({0.25, 0.25, 0.25, 0.25});
  controller->calls.clear();
  // The press sends only the bar it changed, before the button comes up.
  Offscreen::mouseDown(frame(), at(15, 30), MouseButton::Left);
  const std::vector<EditCall> press{{EditCall::begin, 11, 0},
                                    {EditCall::set, 11, 0.7},
                                    {EditCall::perform, 11, 0.7},
                                    {EditCall::end, 11, 0}};
  ASSERT_EQ(controller->calls.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // Compared field by field because 0.7 is calculated from the pointer height and may miss the
    // literal by a rounding error.
    EXPECT_EQ(controller->calls[i].kind, press[i].kind);
    EXPECT_EQ(controller->calls[i].id, press[i].id);
    EXPECT_NEAR(controller->calls[i].value, press[i].value, 1e-12);
  }

  controller->calls.clear();
  Offscreen::mouseUp(frame(), at(15, 30), MouseButton::Left);
  // The release sends all four bars, changed or not, each as a complete begin, set, perform, end
  // group.
  ASSERT_EQ(controller->calls.size(), 16u);
  for (size_t k = 0; k < 4; ++k) {
    const ParamID id = firstId + ParamID(k);
    const double v = values()[k];
    // Exact comparison works here because the expected value is read from the box itself.
    EXPECT_EQ(controller->calls[4 * k + 0], (EditCall{EditCall::begin, id, 0}));
    EXPECT_EQ(controller->calls[4 * k + 1], (EditCall{EditCall::set, id, v}));
    EXPECT_EQ(controller->calls[4 * k + 2], (EditCall{EditCall::perform, id, v}));
    EXPECT_EQ(controller->calls[4 * k + 3], (EditCall{EditCall::end, id, 0}));
  }
}

// Values outside 0 to 1 stop at the limits, and the identifiers just outside 10 to 13 must not
// spill into bar 0 or bar 3.
TEST_F(BarBoxOnFrame, UpdateUIWritesTheRightBarClamped)
{
  setValues({0.25, 0.25, 0.25, 0.25});
  editor->updateUI(12, 1.5);
  expectValues(values(), {0.25, 0.25, 1.0, 0.25}, "1.5");
  editor->updateUI(12, -0.2);
  expectValues(values(), {0.25, 0.25, 0.0, 0.25}, "-0.2");
  editor->updateUI(13, 0.6);
  editor->updateUI(9, 0.9);  // below the first identifier
  editor->updateUI(14, 0.9); // past the last
  expectValues(values(), {0.25, 0.25, 0.0, 0.6}, "neighbours");
}

TEST_F(BarBoxOnFrame, RightClickOpensTheHostMenuForTheBar)
{
  // The menu request goes to the host through this handler, which the fixture leaves unconnected
  // by default.
  controller->setComponentHandler(&handler);
  setValues({0.25, 0.25, 0.25, 0.25});
  const auto historyBefore = box->getHistory();
  EXPECT_TRUE(Offscreen::mouseDown(frame(), at(25, 50), MouseButton::Right));
  EXPECT_EQ(handler.menuRequests, (std::vector<ParamID>{12}));
  // The menu opens in frame coordinates: (25, 50) in the box is (35, 70) after adding its corner.
  EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<UCoord, UCoord>>{{35, 70}}));
  EXPECT_EQ(handler.menu.refs, 1u); // released again
  for (double v : values()) EXPECT_EQ(v, 0.25);

  // The release still sends every bar and records a snapshot.
  controller->calls.clear();
  Offscreen::mouseUp(frame(), at(25, 50), MouseButton::Right);
  EXPECT_EQ(controller->calls.size(), 16u);
  EXPECT_NE(box->getHistory(), historyBefore);

  // No menu from the host: nothing is consumed.
  handler.givesMenu = false;
  EXPECT_FALSE(Offscreen::mouseDown(frame(), at(5, 50), MouseButton::Right));
  Offscreen::mouseUp(frame(), at(5, 50), MouseButton::Right);
  // The second request, for bar 0, was still made; only the host's answer was empty.
  EXPECT_EQ(handler.menuRequests, (std::vector<ParamID>{12, 10}));
}

TEST_F(BarBoxOnFrame, KeysActOnlyWhileThePointerIsOver)
{
  setValues({0.9, 0.8, 0.7, 0.6});
  // No focus, pointer outside: the key goes elsewhere.
  EXPECT_FALSE(Offscreen::keyDown(frame(), U'd'));

  // Keys need both the pointer over the box and the focus, so the test moves in first and then
  // clicks.
  hover(25, 50);
  Offscreen::click(frame(), at(25, 50), MouseButton::Left); // takes focus, sets bar 2 to 0.5
  EXPECT_EQ(frame().getFocusView(), box);
  // Taken after the click, whose release recorded a snapshot of its own.
  const auto historyBefore = box->getHistory();
  controller->calls.clear();
  EXPECT_TRUE(Offscreen::keyDown(frame(), U'q')); // not a command, still swallowed
  EXPECT_TRUE(controller->calls.empty());
  EXPECT_EQ(box->getHistory(), historyBefore);

  EXPECT_TRUE(Offscreen::keyDown(frame(), U'd'));
  expectValues(values(), defaults, "D");
  // One key press sends all four bars, and the next check shows that it also records a snapshot.
  EXPECT_EQ(controller->calls.size(), 16u);
  EXPECT_EQ(box->getHistory().back(), defaults);

  // Pointed bar is the hovered one: Shift+D from bar 2 sets 0.3 -> 0.
  EXPECT_TRUE(Offscreen::keyDown(frame(), U'd', shift));
  // Bars 0 and 1, left of the pointed bar, keep their defaults; bar 3 drops to 0 together with bar
  // 2.
  expectValues(values(), {0.1, 0.2, 0.0, 0.0}, "Shift+D");

  // L locks bar 2; then R leaves it alone.
  Offscreen::keyDown(frame(), U'l');
  EXPECT_TRUE(box->isLocked(2));
  Offscreen::keyDown(frame(), U'r');
  EXPECT_EQ(values()[2], 0.0);
  EXPECT_EQ(values()[0], 0.1);

  // Leaving gives up the focus too, so the same key that worked before now passes through.
  Offscreen::mouseLeave(frame());
  EXPECT_FALSE(box->getIsMouseEntered());
  EXPECT_EQ(frame().getFocusView(), nullptr);
  EXPECT_FALSE(Offscreen::keyDown(frame(), U'd'));
}

TEST_F(BarBoxOnFrame, UndoRedoRing)
{
  // A press on bar 0 sets it to 1 - y / 100, and its release adds one snapshot to the history.
  auto edit = [&](double y) { drag(MouseButton::Left, {5, y}, {}); };
  hover(5, 50);
  edit(90);                                                 // 0.1
  edit(50);                                                 // 0.5
  edit(10);                                                 // 0.9
  Offscreen::click(frame(), at(35, 50), MouseButton::Left); // focus; bar 3 = 0.5, a snapshot
  hover(5, 50);

  // The history holds four states and the four gestures above have filled it.
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i) {
    Offscreen::keyDown(frame(), U'z');
    seen.push_back(values()[0]);
  }
  // Four undos come back round to the last edit.
  expectValues(seen, {0.9, 0.5, 0.1, 0.9}, "undo");
  // Bar 0 was 0.9 in the last two snapshots; bar 3 at 0.5 tells that the fourth undo reached the
  // newest.
  EXPECT_EQ(values()[3], 0.5);

  // The ring also closes forwards: redo from the newest state gives the oldest, 0.1, and then 0.5.
  Offscreen::keyDown(frame(), U'z', shift); // redo
  EXPECT_NEAR(values()[0], 0.1, 1e-12);
  Offscreen::keyDown(frame(), U'z', shift);
  EXPECT_NEAR(values()[0], 0.5, 1e-12);

  // An edit after one undo, then an undo: the state before the undone one.
  Offscreen::keyDown(frame(), U'z', shift);
  // The redo before this led to 0.9, so the undo goes back to 0.5, the state that the last check
  // expects.
  Offscreen::keyDown(frame(), U'z'); // undo once
  const Values beforeUndone = values();
  // The new snapshot follows the current position, not the newest one, so the undone 0.9 is no
  // longer one step back.
  edit(70);
  EXPECT_NEAR(values()[0], 0.3, 1e-12);
  hover(5, 50);
  Offscreen::keyDown(frame(), U'z');
  EXPECT_EQ(values(), beforeUndone);
}

TEST_F(BarBoxOnFrame, UndoRightAfterOpeningRestoresDefaults)
{
  hover(5, 50);
  Offscreen::click(frame(), at(5, 50), MouseButton::Left);
  hover(5, 50);
  Offscreen::keyDown(frame(), U'z'); // back past the click: the defaults
  // The bars opened at 0.25, so this shows that the history starts out with the defaults and not
  // with the opening values.
  expectValues(values(), defaults, "undo");
}

TEST_F(BarBoxOnFrame, DrawsBarsLocksPointerAndZeroLine)
{
  // Heights that differ per bar let one pixel inside and one outside settle each: 0.5 fills from y
  // = 50 down, 0.25 from y = 75 down.
  setValues({1.0, 0.5, 0.0, 0.25});
  box->setLocked(1, true);
  auto &img = image();
  const VSTGUI::CColor mainColour = editor->getPalette().highlightMain();
  const VSTGUI::CColor background = editor->getPalette().boxBackground();
  EXPECT_EQ(img.getPixel(10 + 4, 20 + 10), mainColour); // bar 0, full height
  // A bar 10 wide leaves a gap of 2, so x = 9 lies beside the painted part.
  EXPECT_EQ(img.getPixel(10 + 9, 20 + 10), background); // its gap
  EXPECT_EQ(img.getPixel(10 + 14, 20 + 75), editor->getPalette().foregroundInactive()); // locked
  EXPECT_EQ(img.getPixel(10 + 14, 20 + 25), background); // above bar 1
  EXPECT_EQ(img.getPixel(10 + 34, 20 + 90), mainColour); // bar 3, a quarter
  EXPECT_EQ(img.getPixel(10 + 34, 20 + 70), background);

  // Around a zero line at the middle, bars grow both ways from it.
  box->setZeroLevel(0.5f);
  box->invalid();
  auto &mid = image();
  EXPECT_EQ(mid.getPixel(10 + 4, 20 + 10), mainColour); // 1.0 grows up
  EXPECT_EQ(mid.getPixel(10 + 4, 20 + 70), background);
  // With the zero line at y = 50, a value of 0 fills the lower half instead of nothing.
  EXPECT_EQ(mid.getPixel(10 + 24, 20 + 90), mainColour); // 0.0 grows down
  EXPECT_EQ(mid.getPixel(10 + 24, 20 + 30), background);
  EXPECT_EQ(mid.getPixel(10 + 34, 20 + 72), mainColour); // 0.25: from 50 to 75
  EXPECT_EQ(mid.getPixel(10 + 34, 20 + 80), background);

  // Pointer over bar 3: its column is tinted and the read-out names the bar and its raw value.
  hover(35, 5);
  auto &over = image();
  // y = 3 is far above bar 3, so only the pointer's tint can change this pixel.
  const VSTGUI::CColor tinted = over.getPixel(10 + 35, 20 + 3);
  EXPECT_NE(tinted, background);
  EXPECT_EQ(over.getPixel(10 + 25, 20 + 3), background);
  // Bars are numbered from 0, and the normalized 0.25 is shown on the scale of 0 to 10.
  EXPECT_EQ(box->getInfoText(), "#3: 2.500000");
}

TEST_F(BarBoxOnFrame, NumbersOnlyOnWideBars)
{
  // Dark text pixels in the strip (top + h - 16 to top + h - 4) of a bar, inside the frame line.
  auto hasInk = [&](VSTGUI::OffscreenFrame &img, double left, double top, double h) {
    for (int y = int(top + h - 16); y < int(top + h - 4); ++y)
      for (int x = int(left + 2); x < int(left + 10); ++x) {
        // All three channels must be dark, so the bright bar colour does not count as text.
        const auto c = img.getPixel(x, y);
        if (c.red < 100 && c.green < 100 && c.blue < 100) return true;
      }
    return false;
  };
  // 12 wide gets numbers while the fixture's bars, 10 wide, do not, so the limit lies between
  // them.
  Box *wide = makeBox(60, 20, 48, 100, 30, 4); // bars 12 wide
  wide->setLocked(1, true);
  box->setLocked(1, true);
  // Empties the narrow bars, so their strip holds neither fill nor text.
  setValues({0.0, 0.0, 0.0, 0.0});
  auto &img = image();
  EXPECT_TRUE(hasInk(img, 60, 20, 100));
  EXPECT_FALSE(hasInk(img, 10, 20, 100));
  // The lock mark sits in the top 16 pixels of a locked wide bar only.
  EXPECT_TRUE(hasInk(img, 72, -63, 100));
  EXPECT_FALSE(hasInk(img, 60, -63, 100));
  // x = 20 is bar 1 of the narrow box, which is locked too but too narrow for the mark.
  EXPECT_FALSE(hasInk(img, 20, -63, 100));
}

// With no bars there is nothing to hit or divide the width by. Drag, lock painting, wheel, keys
// and drawing are each sent once, and none may index the empty lists.
TEST_F(BarBoxOnFrame, EmptyBoxIsHarmless)
{
  Box *empty = makeBox(60, 20, 40, 100, 40, 0);
  Offscreen::mouseMove(frame(), CPoint(70, 70));
  Offscreen::mouseDown(frame(), CPoint(70, 70), MouseButton::Left);
  Offscreen::mouseMove(frame(), CPoint(90, 30), MouseButton::Left);
  Offscreen::mouseUp(frame(), CPoint(90, 30), MouseButton::Left);
  Offscreen::mouseDown(frame(), CPoint(70, 70), MouseButton::Middle, controlShift);
  Offscreen::mouseMove(frame(), CPoint(90, 30), MouseButton::Middle, controlShift);
  Offscreen::mouseUp(frame(), CPoint(90, 30), MouseButton::Middle, controlShift);
  Offscreen::wheel(frame(), CPoint(70, 70), 1.0);
  for (char32_t key : std::u32string(U"adefilnprstz,.19"))
    for (bool s : {false, true}) Offscreen::keyDown(frame(), key, s ? shift : none);
  image();
  EXPECT_TRUE(empty->value.empty());
  // The history keeps its four entries even when each one is an empty list.
  EXPECT_EQ(empty->getHistory().size(), 4u);
}

TEST_F(BarBoxOnFrame, AddBarBoxWiresIdentifiersValuesAndDefaults)
{
  // Set before the box is made, because the box reads its opening values from the controller.
  controller->values[31] = 0.75;
  controller->values[32] = 1.5; // out of range from a careless host
  Box *added = makeBox(60, 20, 30, 100, 30, 3);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->id, (std::vector<ParamID>{30, 31, 32}));
  // 30 was never set and gives 0.25, while 1.5 is limited to 1.
  expectValues(added->value, {0.25, 0.75, 1.0}, "values");
  expectValues(added->defaultValue, {0.0, 0.0, 0.0}, "defaults outside the store's table");
  expectValues(box->defaultValue, defaults, "defaults");
  EXPECT_EQ(added->getName(), "Bars");
  EXPECT_EQ(added->getBarWidth(), 10.0);
  EXPECT_EQ(added->getBarGap(), 2.0);
  // Every identifier of a box leads back to the same control, and the one after the last leads
  // nowhere.
  for (ParamID id : {30u, 31u, 32u}) EXPECT_EQ(editor->getArrayControl(id), added);
  EXPECT_EQ(editor->getArrayControl(33), nullptr);
  EXPECT_EQ(added->getFrame(), &frame());

  // Narrow bars get a one-pixel gap.
  Box *narrow = makeBox(100, 20, 40, 100, 40, 10);
  // 40 pixels for 10 bars leave 4 each, where a gap of 2 would take half.
  EXPECT_EQ(narrow->getBarGap(), 1.0);

  editor->close();
  // After closing there is no frame to hold a box, so none is made.
  EXPECT_EQ(makeBox(60, 20, 30, 100, 50, 3), nullptr);
}

TEST_F(BarBoxOnFrame, MismatchedListsShortenTheBox)
{
  // Three identifiers, two values and four defaults: the shortest list decides, so two bars share
  // the 40 pixels. The false makes the pointer take over the reference from new instead of adding
  // one.
  VSTGUI::SharedPointer<Box> odd(new Box(editor, CRect(0, 0, 40, 100), {1, 2, 3}, scale, {0.5, 0.5},
                                         {0.1, 0.2, 0.3, 0.4}, editor->getPalette()),
                                 false);
  EXPECT_EQ(odd->id.size(), 2u);
  EXPECT_EQ(odd->defaultValue.size(), 2u);
  EXPECT_EQ(odd->getLocks().size(), 2u);
  EXPECT_EQ(odd->getBarWidth(), 20.0);
  odd->setBar(2, 0.9); // past the end: ignored
  odd->sendBar(2);
  // x = 39 is in bar 1, the last one, and y = 10 gives 0.9.
  odd->editAtPoint(CPoint(39, 10), false, false); // off any frame: set, not sent
  EXPECT_NEAR(odd->value[1], 0.9, 1e-12);
  EXPECT_TRUE(controller->calls.empty());
}

TEST_F(BarBoxOnFrame, CopyKeepsValuesLocksAndEditor)
{
  setValues({0.9, 0.8, 0.7, 0.6});
  box->setLocked(2, true);
  box->setZeroLevel(0.5f);
  // newCopy hands over a reference that the pointer adopts, and the cast is needed because it
  // returns a base type.
  VSTGUI::SharedPointer<Box> copy(static_cast<Box *>(box->newCopy()), false);
  EXPECT_EQ(copy->value, values());
  EXPECT_EQ(copy->getLocks(), box->getLocks());
  EXPECT_EQ(copy->getZeroLevel(), 0.5f);
  EXPECT_EQ(copy->getName(), "Bars");
  // The copy belongs to no frame until someone adds it to one.
  EXPECT_FALSE(copy->isAttached());
}

} // namespace
} // namespace BarBoxTest
