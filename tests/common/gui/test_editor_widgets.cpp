// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's widget factories, driven through an offscreen editor and a controller that
// records what it is told.
#include "common/dsp/scale.hpp"
#include "common/gui/plugeditor.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"
#include "tests/support/editorfakes.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace VantrelTest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using VSTGUI::CPoint;
using VSTGUI::MouseButton;
using VSTGUI::Style;
namespace Offscreen = VSTGUI::Offscreen;

using Linear = SomeDSP::LinearScale<double>;
// Maps a normalized value to itself, so the number a knob shows is its value plus the offset.
const Linear unitScale(0.0, 1.0);

// The controller's calls as text, values at the control's single precision.
std::vector<std::string> asText(const std::vector<EditCall> &calls)
{
  // Indexed by the kind of the call, so the words must stand in the order of that enumeration.
  static const char *const names[] = {"begin", "set", "perform", "end"};
  std::vector<std::string> out;
  for (const auto &c : calls) {
    std::ostringstream os;
    os << names[c.kind] << " " << c.id;
    // Only set and perform carry a value worth comparing. Narrowing to float hides the digits that
    // a double gains when a control's float is widened.
    if (c.kind == EditCall::set || c.kind == EditCall::perform) os << " " << float(c.value);
    out.push_back(os.str());
  }
  return out;
}

// Defaults of the store: 0.75 for parameter 1, 0.5 for any other.
double defaultOf(int32_t id) { return id == 1 ? 0.75 : 0.5; }

// Runs one editor against a controller that only logs. A test first puts values into the
// controller, then calls open() with a callback that adds the widgets, then sends mouse input to
// frame() and compares the log as text. Values set after open() would come too late for the
// factories, which read them while building.
class EditorWidgets : public ::testing::Test {
protected:
  // Makes the editor, attaches it offscreen, which runs the callback, and draws it once. A failed
  // attachment returns only from this method, not from the test that called it.
  void open(TestEditor::Build build)
  {
    editor = new TestEditor(&controller, ViewRect{0, 0, 1082, 740}, defaultOf, std::move(build));
    controller.editor = editor;
    ASSERT_EQ(editor->attached(nullptr, VSTGUI::kPlatformTypeOffscreen), kResultOk);
    // The first drawing also produces the knobs' texts, which are empty of meaning until then.
    editor->idle();
    // Drops whatever was logged while opening, so a test sees its own gestures alone.
    controller.calls.clear();
  }
  void TearDown() override
  {
    // A test that never calls open() has nothing to close.
    if (!editor) return;
    editor->removed();
    // Cleared before the release, so the controller is not left pointing at an editor that may be
    // gone.
    controller.editor = nullptr;
    editor->release();
  }
  VSTGUI::CFrame &frame() { return *editor->getFrame(); }

  RecordingController controller;
  // Holds the creating reference, given back in TearDown.
  TestEditor *editor = nullptr;
};

TEST_F(EditorWidgets, TextKnobStartsFromTheControllerAndTheStoreDefault)
{
  // Differs from the store's default of 0.75, so the two checks below can tell which source filled
  // which field.
  controller.values[1] = 0.25;
  VSTGUI::TextKnob<Linear, Style::accent> *knob = nullptr;
  open([&](TestEditor &e) {
    // The last three arguments are the decibel flag, the precision and the offset.
    knob = e.addTextKnob<Linear, Style::accent>(100, 50, 80, 20, 12, 1, unitScale, false, 5, 3);
  });
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->getValue(), 0.25f);
  EXPECT_EQ(knob->getDefaultValue(), 0.75f);
  EXPECT_EQ(knob->precision, 5);
  EXPECT_EQ(knob->offset, 3);
  EXPECT_EQ(knob->getTag(), 1);
  // The factory takes a width and a height, the view keeps edges: 100 + 80 = 180 and 50 + 20 = 70.
  EXPECT_EQ(knob->getViewSize(), VSTGUI::CRect(100, 50, 180, 70));
  EXPECT_EQ(editor->getControl(1), knob);
  EXPECT_EQ(frame().getView(0), knob);
  // The text is 0.25 through the scale plus the offset of 3, with five decimals.
  EXPECT_EQ(knob->getText(), "3.25000"); // drawn by the first idle
}

TEST_F(EditorWidgets, ControllerHearsEveryKnobGestureInOrder)
{
  controller.values[1] = 0.5;
  VSTGUI::TextKnob<Linear> *knob = nullptr;
  open([&](TestEditor &e) { knob = e.addTextKnob<Linear>(100, 50, 80, 20, 12, 1, unitScale); });
  // Ten pixels at 0.002 each, 0.5 to 0.52, computed in double and then narrowed once. An exact
  // comparison with the knob's value depends on using the same arithmetic.
  const float up10 = float(0.5 + 10 * double(0.002f));

  Offscreen::mouseDown(frame(), CPoint(140, 60), MouseButton::Left);
  // From y = 60 to y = 50: upwards is a smaller y and a larger value.
  Offscreen::mouseMove(frame(), CPoint(140, 50), MouseButton::Left);
  Offscreen::mouseUp(frame(), CPoint(140, 50), MouseButton::Left);
  std::ostringstream v;
  v << up10;
  // The whole drag is one edit. The value is set and then performed between begin and end, and the
  // release adds no further value.
  EXPECT_EQ(
    asText(controller.calls),
    (std::vector<std::string>{"begin 1", "set 1 " + v.str(), "perform 1 " + v.str(), "end 1"}));
  EXPECT_EQ(knob->getValue(), up10);

  // Each step of the middle-button cycle is one bracketed change: below the default to the
  // default, then to the maximum.
  controller.calls.clear();
  Offscreen::click(frame(), CPoint(140, 60), MouseButton::Middle);
  // Draws the 0.75, so the second click starts from a knob whose drawn and current values agree.
  editor->idle();
  Offscreen::click(frame(), CPoint(140, 60), MouseButton::Middle);
  EXPECT_EQ(asText(controller.calls),
            (std::vector<std::string>{"begin 1", "set 1 0.75", "perform 1 0.75", "end 1", "begin 1",
                                      "set 1 1", "perform 1 1", "end 1"}));

  // Control + left goes back to the store's default.
  controller.calls.clear();
  Offscreen::click(frame(), CPoint(140, 60), MouseButton::Left, VSTGUI::ModifierKey::Control);
  EXPECT_EQ(asText(controller.calls),
            (std::vector<std::string>{"begin 1", "set 1 0.75", "perform 1 0.75", "end 1"}));

  // A wheel notch is a bracketed edit of its own.
  controller.calls.clear();
  Offscreen::wheel(frame(), CPoint(140, 60), 1);
  std::ostringstream w;
  // One notch starts from the 0.75 left by the reset and adds 0.0004.
  w << float(0.75 + double(0.0004f));
  EXPECT_EQ(
    asText(controller.calls),
    (std::vector<std::string>{"begin 1", "set 1 " + w.str(), "perform 1 " + w.str(), "end 1"}));
}

TEST_F(EditorWidgets, HostValueReachesTheKnobText)
{
  VSTGUI::TextKnob<Linear> *knob = nullptr;
  open([&](TestEditor &e) {
    knob = e.addTextKnob<Linear>(100, 50, 80, 20, 12, 1, unitScale, false, 2);
  });
  // The path a host's automation takes: the value goes to the widget registered for parameter 1,
  // and the next idle draws it and renews the text.
  editor->updateUI(1, 0.5);
  editor->idle();
  EXPECT_EQ(knob->getText(), "0.50");
}

TEST_F(EditorWidgets, SwitchesAndMenus)
{
  controller.values[11] = 1;
  // Neither 0 nor 1, to show that a switch keeps the value it was given until it is pressed.
  controller.values[30] = 0.3;
  controller.values[14] = 0.5;
  VSTGUI::CheckBox<Style::warning> *box = nullptr;
  VSTGUI::CheckBox<Style::main> *negative = nullptr;
  VSTGUI::ToggleButton<Style::main> *button = nullptr;
  VSTGUI::OptionMenu *menu = nullptr;
  VSTGUI::OptionMenu *accentMenu = nullptr;
  open([&](TestEditor &e) {
    box = e.addCheckbox<Style::warning>(370, 510, 160, 20, 12, "Reset at Note On", 11);
    // The negative text size is to come out as 0.
    negative = e.addCheckbox<Style::main>(345, 695, 80, 20, -3, "", 302);
    button = e.addToggleButton<Style::main>(200, 330, 330, 20, 12, "FDN", 30);
    menu =
      e.addOptionMenu<Style::main>(100, 620, 80, 20, 12, 14, {"Sustain", "Always", "Reset to 0"});
    accentMenu =
      e.addOptionMenu<Style::accent>(630, 95, 80, 20, 12, 436, {"Step", "Linear", "PCHIP"});
  });
  const auto &pal = editor->getPalette();
  EXPECT_EQ(box->getValue(), 1.0f);
  EXPECT_EQ(box->getTextSize(), 12);
  EXPECT_EQ(negative->getTextSize(), 0);
  EXPECT_EQ(button->getValue(), 0.3f);
  // Three entries divide 0..1 into two steps, so 0.5 is index 1.
  EXPECT_EQ(menu->getCurrentIndex(), 1);
  EXPECT_EQ(menu->getNbEntries(), 3);
  EXPECT_EQ(menu->getFontColor(), pal.foreground());
  EXPECT_EQ(menu->getBackColor(), pal.boxBackground());
  EXPECT_EQ(menu->getFrameColor(), pal.border());
  EXPECT_EQ(menu->getFrameWidth(), 1);
  // The menu remembers its resting frame colour apart from the current one, so that it can return
  // to it when the pointer leaves.
  EXPECT_EQ(menu->getDefaultFrameColor(), pal.border());
  EXPECT_EQ(menu->getHighlightFrameColor(), pal.highlightMain());
  EXPECT_EQ(accentMenu->getHighlightFrameColor(), pal.highlightAccent());
  for (ParamID id : {11u, 302u, 30u, 14u, 436u}) EXPECT_NE(editor->getControl(id), nullptr) << id;

  // Hovering the accent menu frames it in the accent colour.
  Offscreen::mouseMove(frame(), CPoint(670, 105));
  EXPECT_EQ(accentMenu->getFrameColor(), pal.highlightAccent());
  Offscreen::mouseMove(frame(), CPoint(1000, 700));
  EXPECT_EQ(accentMenu->getFrameColor(), pal.border());

  // Switches change on press, each change bracketed.
  Offscreen::click(frame(), CPoint(210, 340), MouseButton::Left);
  Offscreen::click(frame(), CPoint(380, 520), MouseButton::Left);
  EXPECT_EQ(asText(controller.calls),
            (std::vector<std::string>{"begin 30", "set 30 0", "perform 30 0", "end 30", "begin 11",
                                      "set 11 0", "perform 11 0", "end 11"}));

  // Choosing a menu entry sends its normalized value.
  controller.calls.clear();
  Offscreen::click(frame(), CPoint(140, 630), MouseButton::Left);
  auto image = VSTGUI::getOffscreen(&frame());
  ASSERT_NE(image->getPopup(), nullptr);
  // Opening the list marks the current entry and has changed nothing yet.
  EXPECT_EQ(image->getPopup()->checkedIndex, 1);
  // Entry 2 of 0..2 is sent as 2 / 2 = 1.
  ASSERT_TRUE(image->choosePopupEntry(2));
  EXPECT_EQ(asText(controller.calls),
            (std::vector<std::string>{"begin 14", "set 14 1", "perform 14 1", "end 14"}));
  // Moves the menu back from the host's side, which is to select the first entry.
  editor->updateUI(14, 0.0);
  EXPECT_EQ(menu->getCurrentIndex(), 0);
}

TEST_F(EditorWidgets, LabelsSplashAndCreditsHoldNoParameter)
{
  VSTGUI::Label *label = nullptr;
  VSTGUI::GroupLabel *group = nullptr;
  VSTGUI::SplashLabel *splash = nullptr;
  open([&](TestEditor &e) {
    group = e.addGroupLabel(20, 20, 160, 20, 12, "Gain");
    label = e.addLabel(20, 50, 80, 20, 12, "Output [dB]", 1);
    // The first four numbers place the name and the next four the credits, both as left, top,
    // width and height: 20 + 1042 = 1062 and 20 + 700 = 720.
    splash = e.addSplashScreen(20, 680, 160, 40, 20, 20, 1042, 700, 18, "Vantrel");
  });
  // Three factory calls make four views, since the splash call adds the name and the hidden
  // credits.
  ASSERT_EQ(frame().getNbViews(), 4u);
  EXPECT_EQ(frame().getView(0), group);
  EXPECT_EQ(frame().getView(1), label);
  EXPECT_EQ(frame().getView(2), splash);
  auto credit = splash->getSplashView();
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(frame().getView(3), credit); // last, so on top
  EXPECT_FALSE(credit->isVisible());
  EXPECT_EQ(credit->getViewSize(), VSTGUI::CRect(20, 20, 1062, 720));
  EXPECT_EQ(splash->getViewSize(), VSTGUI::CRect(20, 680, 180, 720));
  EXPECT_EQ(splash->getText(), "Vantrel");
  EXPECT_EQ(label->getAlign(), VSTGUI::kCenterText);
  EXPECT_EQ(label->getText(), "Output [dB]");
  EXPECT_EQ(group->getText(), "Gain");
  for (VSTGUI::CControl *c :
       {static_cast<VSTGUI::CControl *>(label), static_cast<VSTGUI::CControl *>(group),
        static_cast<VSTGUI::CControl *>(splash), static_cast<VSTGUI::CControl *>(credit)})
    EXPECT_EQ(c->getTag(), 0);
  // Tag 0 stands for no parameter, so none of these controls may be found under it.
  EXPECT_EQ(editor->getControl(0), nullptr);

  // Control + click on the name opens the credits and touches no parameter.
  Offscreen::click(frame(), CPoint(100, 700), MouseButton::Left, VSTGUI::ModifierKey::Control);
  EXPECT_TRUE(credit->isVisible());
  // The open credits cover this point as well and lie above the name, so the second click closes
  // them.
  Offscreen::click(frame(), CPoint(100, 700), MouseButton::Left, VSTGUI::ModifierKey::Control);
  EXPECT_FALSE(credit->isVisible());
  // With the credits hidden again, this click falls on the plain label and must stay just as
  // silent.
  Offscreen::click(frame(), CPoint(60, 60), MouseButton::Left, VSTGUI::ModifierKey::Control);
  EXPECT_TRUE(controller.calls.empty());
}

TEST_F(EditorWidgets, FactoriesWithoutAFrameMakeNothing)
{
  // Lives on the stack and is never attached, so it has no frame to add to. The fixture's own
  // editor stays null.
  TestEditor closed(&controller, ViewRect{0, 0, 1082, 740}, defaultOf);
  EXPECT_EQ(closed.addLabel(0, 0, 80, 20, 12, "x"), nullptr);
  EXPECT_EQ(closed.addGroupLabel(0, 0, 80, 20, 12, "x"), nullptr);
  EXPECT_EQ((closed.addTextKnob<Linear>(0, 0, 80, 20, 12, 1, unitScale)), nullptr);
  EXPECT_EQ(closed.addCheckbox(0, 0, 80, 20, 12, "x", 2), nullptr);
  EXPECT_EQ(closed.addToggleButton(0, 0, 80, 20, 12, "x", 3), nullptr);
  EXPECT_EQ(closed.addOptionMenu(0, 0, 80, 20, 12, 4, {"a"}), nullptr);
  EXPECT_EQ(closed.addSplashScreen(0, 0, 1, 1, 0, 0, 1, 1, 18, "x"), nullptr);
  // The knob refused above asked for parameter 1, and a refused widget must leave no registration
  // behind.
  EXPECT_EQ(closed.getControl(1), nullptr);
}

} // namespace
} // namespace VantrelTest
