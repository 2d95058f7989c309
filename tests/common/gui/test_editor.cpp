// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/toolkit/platform/offscreen.hpp"
#include "tests/support/controllerfixture.hpp"
#include "tests/support/editorfakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Synth::Controller;
using Steinberg::Synth::Editor;
using namespace VSTGUI;
using VantrelTest::EditCall;
using VantrelTest::FakeComponentHandler;

namespace {

// Gives each test a controller whose host side is a recording handler, so edits and menu requests
// made in an editor can be read back afterwards. Editors come from open() already attached, or
// bare from createView(). The test owns the reference it gets, so each test ends by closing the
// window with removed() where one is open and then calling release(), which also takes the editor
// off the controller's list.
struct EditorFixture : VantrelTest::ControllerFixture {
  void SetUp() override
  {
    ControllerFixture::SetUp();
    controller->setComponentHandler(&handler);
  }
  FakeComponentHandler handler; // outlives the controller's use of it
};

constexpr ParamID slideType = Synth::ParameterID::slideType;
// Twenty pixels inside the left edge of the slide type menu, whose frame starts at x = 100.
const CPoint onMenu(120, 630);
// Lands on a control that carries no parameter, for the cases where a click must not be tied to
// one.
const CPoint onLabel(40, 630);

TEST_F(EditorFixture, ViewIsTheInstrumentsSizeAndOnlyTheEditorNameMakesOne)
{
  auto view = controller->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  ViewRect r;
  ASSERT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1082);
  EXPECT_EQ(r.bottom, 740);
#if defined(_WIN32)
  // Whichever native window type belongs to the other platform serves as the foreign one, so both
  // builds test a real but unsupported type.
  const FIDString native = kPlatformTypeHWND, foreign = kPlatformTypeX11EmbedWindowID;
#else
  const FIDString native = kPlatformTypeX11EmbedWindowID, foreign = kPlatformTypeHWND;
#endif
  EXPECT_EQ(view->isPlatformTypeSupported(native), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeOffscreen), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(foreign), kResultFalse);
  // Attaching is refused here, so the view never opens and needs no removed() before its release.
  EXPECT_EQ(view->attached(nullptr, foreign), kResultFalse);
  EXPECT_EQ(controller->createView("Editor"), nullptr);
  EXPECT_EQ(controller->createView(nullptr), nullptr);
  // An editor is listed from its creation, not from its attachment, and the two refused names have
  // added nothing.
  EXPECT_EQ(controller->openEditors().size(), 1u);
  view->release();
  EXPECT_TRUE(controller->openEditors().empty());
}

TEST_F(EditorFixture, OpenTwiceIsRefusedAndReopenedWidgetsReplaceTheOldOnes)
{
  Editor *editor = open();
  // The host's entry point and the direct one must both refuse while a frame exists.
  EXPECT_EQ(editor->attached(nullptr, kPlatformTypeOffscreen), kResultFalse);
  EXPECT_FALSE(editor->open(nullptr, PlatformType::kOffscreen));
  EXPECT_EQ(editor->getIdleRate(), 16);
  // Takes a reference of the test's own. Without it the widget would go when the editor rebuilds,
  // and the checks on it further down would read freed memory.
  SharedPointer<CControl> old(editor->getControl(slideType));
  ASSERT_TRUE(old);

  // Closing drops the frame but keeps the widgets registered, so parameter changes still arrive
  // until the next attachment replaces them.
  EXPECT_EQ(editor->removed(), kResultOk);
  EXPECT_EQ(editor->getFrame(), nullptr);
  controller->setParamNormalized(slideType, 0.5); // closed: the kept widget still follows
  EXPECT_EQ(old->getValueNormalized(), 0.5f);

  ASSERT_EQ(editor->attached(nullptr, kPlatformTypeOffscreen), kResultOk);
  CControl *fresh = editor->getControl(slideType);
  // Comparing addresses means something only because the old widget is still held; a freed one's
  // address could be given to the new one.
  ASSERT_NE(fresh, old.get());
  EXPECT_EQ(fresh->getValueNormalized(), 0.5f); // built from the controller's value
  EXPECT_EQ(old->getNbReference(), 1);          // only the test holds the old one now
  // Only the new widget moves to 1.0. The old one staying at 0.5 shows that its registration was
  // replaced, not added to.
  controller->setParamNormalized(slideType, 1.0);
  EXPECT_EQ(fresh->getValueNormalized(), 1.0f);
  EXPECT_EQ(old->getValueNormalized(), 0.5f);
  editor->removed();
  editor->release();
}

TEST_F(EditorFixture, UpdateUiReachesRegisteredWidgetsOnly)
{
  Editor *editor = open();
  CControl *menu = editor->getControl(slideType);
  controller->setParamNormalized(slideType, 0.5);
  EXPECT_EQ(menu->getValueNormalized(), 0.5f);
  // A change of another parameter must leave the menu at 0.5.
  EXPECT_EQ(controller->setParamNormalized(Synth::ParameterID::bypass, 1.0), kResultOk);
  EXPECT_EQ(menu->getValueNormalized(), 0.5f);
  editor->updateUI(100000, 1.0); // no such parameter: nothing
  EXPECT_EQ(menu->getValueNormalized(), 0.5f);

  // Identifiers past the parameter list, so that no bar box of the panel shows them.
  constexpr ParamID first = 1000;
  // Three consecutive identifiers, so a parameter's place in the box is its distance from the
  // first: 1002 is element 2.
  std::vector<ParamID> ids{first, first + 1, first + 2};
  // Every bar box holds its editor, the panel's as well as this one.
  size_t panelBoxes = 0;
  for (size_t i = 0; i < editor->getFrame()->getNbViews(); ++i)
    if (dynamic_cast<ArrayControl *>(editor->getFrame()->getView(i))) ++panelBoxes;
  EXPECT_EQ(panelBoxes, 5u);
  // Taken before the extra box exists, so that the increase checked below can only come from that
  // box. With five panel boxes the count is 2 + 5 = 7.
  const int32_t editorReferences = editor->getNbReference();
  EXPECT_EQ(editorReferences,
            int32_t(2 + panelBoxes)); // its own, the controller list's, the boxes'
  auto box = new ArrayControl(editor, CRect(540, 300, 545, 305), ids, std::vector<double>(3, 0.5),
                              std::vector<double>(3, 0.5));
  editor->getFrame()->addView(box); // the frame takes the first reference
  // Registration adds a second reference to the one the frame took over, hence the count of 2.
  editor->registerArrayControl(first, box);
  EXPECT_EQ(box->getNbReference(), 2);
  EXPECT_EQ(editor->getNbReference(), editorReferences + 1);
  editor->updateUI(first + 1, 0.25);
  // Values are clamped to 0..1 on arrival: 1.5 is stored as 1.0 and -0.2 as 0.0. The calls come
  // out of order on purpose, since each must find its element by identifier.
  editor->updateUI(first + 2, 1.5);
  editor->updateUI(first, -0.2);
  editor->updateUI(first + 3, 0.9); // past the box
  EXPECT_EQ(box->value, (std::vector<double>{0.0, 0.25, 1.0}));
  EXPECT_EQ(editor->getArrayControl(first + 3), nullptr);
  // Closing gives up the frame's reference, 2 down to 1, and the box can still be read until the
  // editor is released.
  editor->removed();
  EXPECT_EQ(box->getNbReference(), 1); // the map's, released with the editor
  editor->release();
}

TEST_F(EditorFixture, TwoEditorsFollowAChangeMadeInEither)
{
  Editor *a = open();
  Editor *b = open();
  // Opens the list with a click and picks an entry, as a user would. A failed ASSERT_NE leaves
  // only this lambda, so the test itself carries on.
  auto choose = [](Editor *e, int entry) {
    Offscreen::click(*e->getFrame(), onMenu, MouseButton::Left);
    ASSERT_NE(getOffscreen(e->getFrame())->getPopup(), nullptr);
    getOffscreen(e->getFrame())->choosePopupEntry(entry);
  };
  // With three entries the normalized value is the entry divided by 2, so entry 2 gives 1.0 and
  // entry 1 gives 0.5.
  choose(a, 2);
  EXPECT_EQ(b->getControl(slideType)->getValueNormalized(), 1.0f);
  EXPECT_EQ(controller->getParamNormalized(slideType), 1.0);
  choose(b, 1);
  EXPECT_EQ(a->getControl(slideType)->getValueNormalized(), 0.5f);
  // Two choices make exactly two brackets. The editor that merely follows must update its widget
  // without reporting an edit, or each change would appear twice.
  EXPECT_EQ(handler.edits,
            (std::vector<EditCall>{{EditCall::begin, slideType, 0},
                                   {EditCall::perform, slideType, 1.0},
                                   {EditCall::end, slideType, 0},
                                   {EditCall::begin, slideType, 0},
                                   {EditCall::perform, slideType, 0.5},
                                   {EditCall::end, slideType, 0}}));
  b->removed();
  a->removed();
  a->release();
  b->release();
}

TEST_F(EditorFixture, RightClickOnAControlAsksTheHostForItsParameterMenu)
{
  Editor *editor = open();
  CFrame &frame = *editor->getFrame();
  // The fractions show how the position reaches the host: it is cut, not rounded, so (120.7,
  // 631.9) becomes (120, 631) and not (121, 632).
  EXPECT_TRUE(Offscreen::mouseDown(frame, CPoint(120.7, 631.9), MouseButton::Right));
  Offscreen::mouseUp(frame, CPoint(120.7, 631.9), MouseButton::Right);
  EXPECT_EQ(handler.menuRequests, std::vector<ParamID>{slideType});
  EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<UCoord, UCoord>>{{120, 631}}));

  EXPECT_FALSE(Offscreen::mouseDown(frame, onLabel, MouseButton::Right)); // tag 0
  Offscreen::mouseUp(frame, onLabel, MouseButton::Right);
  EXPECT_FALSE(Offscreen::mouseDown(frame, CPoint(540, 300), MouseButton::Right)); // empty
  Offscreen::mouseMove(frame, onMenu, MouseButton::Right); // a drag asks nothing
  Offscreen::click(frame, onMenu, MouseButton::Left);      // opens the list, never the host menu
  Offscreen::click(frame, onMenu, MouseButton::Right,
                   ModifierKey::Shift); // buttons exactly right: modifiers do not matter
  // The first right click and the one with Shift make two. The label, the empty spot, the drag and
  // the left click have added none.
  EXPECT_EQ(handler.menuRequests.size(), 2u);
  EXPECT_EQ(handler.menu.refs, 1u); // every menu released again
  // The list opened by the left click is still up, so it is dismissed before the window closes.
  getOffscreen(&frame)->dismissPopup();
  editor->removed();
  editor->release();
}

TEST_F(EditorFixture, NoMenuWithoutTheHostsMenuInterface)
{
  // Built without the menu interface, so the right click finds a host that cannot offer a menu and
  // is reported as not handled.
  FakeComponentHandler plain(false);
  controller->setComponentHandler(&plain);
  Editor *editor = open();
  EXPECT_FALSE(Offscreen::mouseDown(*editor->getFrame(), onMenu, MouseButton::Right));
  EXPECT_TRUE(plain.menuRequests.empty());
  // Covers having no handler at all, and makes the controller let go of the local one before it
  // goes out of scope.
  controller->setComponentHandler(nullptr);
  EXPECT_FALSE(Offscreen::mouseDown(*editor->getFrame(), onMenu, MouseButton::Right));
  editor->removed();
  editor->release();
  controller->setComponentHandler(&handler);
}

TEST_F(EditorFixture, EditorsDestroyedInAnyOrderLeaveTheListRight)
{
  std::vector<Editor *> editors;
  editors.reserve(4);
  // Odd editors are attached and even ones only created, so both kinds are destroyed below.
  for (int i = 0; i < 4; ++i)
    editors.push_back(i % 2 ? open() : static_cast<Editor *>(controller->createView("editor")));
  auto listed = [&] { return controller->openEditors(); };
  // The list keeps creation order, and taking one out of the middle leaves the others in that
  // order.
  EXPECT_EQ(listed(), editors);
  editors[2]->release(); // never attached
  EXPECT_EQ(listed(), (std::vector<Editor *>{editors[0], editors[1], editors[3]}));
  editors[1]->release(); // still attached: the window is closed with it
  editors[0]->release();
  EXPECT_EQ(listed(), std::vector<Editor *>{editors[3]});
  // The survivor must still be reached after its neighbours are gone.
  controller->setParamNormalized(slideType, 0.0);
  EXPECT_EQ(editors[3]->getControl(slideType)->getValueNormalized(), 0.0f);
  editors[3]->removed();
  editors[3]->release();
  EXPECT_TRUE(listed().empty());
}

TEST_F(EditorFixture, FrameDrawsThePaletteBackgroundAndFontsAreShared)
{
  Editor *editor = open();
  // Drawing happens in idle(), so pixels are read only after it. The empty invalid rectangle
  // checked below shows that nothing was left over.
  editor->idle();
  auto image = getOffscreen(editor->getFrame());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getWidth(), 1082);
  EXPECT_EQ(image->getHeight(), 740);
  EXPECT_EQ(image->getPixel(540, 300), editor->getPalette().background());
  EXPECT_EQ(image->getPixel(100, 630), editor->getPalette().border()); // menu's left frame
  EXPECT_TRUE(image->getInvalidRect().isEmpty());

  // Building the panel has already cached size 12, which is why asking for it again leaves the
  // count at 8.
  EXPECT_EQ(editor->fontCacheSize(), 8u);
  auto f12 = editor->getFont(12);
  // Sizes that differ by a few hundredths share one font, and the shared font keeps the size of
  // exactly 12.
  EXPECT_EQ(f12.get(), editor->getFont(12.04).get());
  EXPECT_EQ(f12->getName().getString(), "Tinos");
  EXPECT_EQ(f12->getStyle(), 6);
  EXPECT_NEAR(f12->getSize(), 12.0, 1e-12);
  EXPECT_EQ(editor->fontCacheSize(), 8u);
  EXPECT_NE(editor->getFont(13).get(), f12.get());
  EXPECT_EQ(editor->getFont(-5).get(), editor->getFont(0).get());
  // Two fonts are new, 13 and 0. The negative size is clamped to 0 and shares that entry, so the
  // count goes from 8 to 10 and not to 11.
  EXPECT_EQ(editor->fontCacheSize(), 10u);
  editor->removed();
  editor->release();
}

} // namespace
