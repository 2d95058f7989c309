// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/toolkit/platform/offscreen.hpp"
#if defined(_WIN32)
  #include "common/gui/toolkit/platform/dwritetext.hpp"
#endif
#include "common/gui/toolkit/vstgui.hpp"
#include "tests/support/toolkitfakes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VSTGUI;
using VantrelTest::EditLog;
using VantrelTest::ValueLog;

namespace {

// A view that writes down what reaches it.
struct Recorder : CView {
  // Views of one test share the log, so it shows the order of events across views. The consume
  // flag decides what each handler reports back, and with it whether a press captures the mouse.
  Recorder(const CRect &r, std::vector<std::string> &log, std::string name, bool consume = true)
    : CView(r), log(log), name(std::move(name)), consume(consume)
  {
  }
  // Positions are cut to whole numbers. The consumed flag is assigned in both directions, so a
  // view built with consume = false clears it.
  void note(Event &e, const char *what, const CPoint *p = nullptr)
  {
    std::string s = name + " " + what;
    if (p) s += " " + std::to_string(int(p->x)) + "," + std::to_string(int(p->y));
    log.push_back(s);
    e.consumed = consume;
  }
  void onMouseDownEvent(MouseDownEvent &e) override { note(e, "down", &e.mousePosition); }
  void onMouseMoveEvent(MouseMoveEvent &e) override { note(e, "move", &e.mousePosition); }
  void onMouseUpEvent(MouseUpEvent &e) override { note(e, "up", &e.mousePosition); }
  void onMouseEnterEvent(MouseEnterEvent &e) override { note(e, "enter"); }
  void onMouseExitEvent(MouseExitEvent &e) override { note(e, "exit"); }
  void onMouseWheelEvent(MouseWheelEvent &e) override
  {
    // The temporary string lives until note() returns, which has copied the text into the log by
    // then.
    note(e, ("wheel " + std::to_string(int(e.deltaY))).c_str());
  }
  void onKeyboardEvent(KeyboardEvent &e) override
  {
    note(e, ("key " + std::string(1, char(e.character))).c_str());
  }
  std::vector<std::string> &log;
  std::string name;
  bool consume;
};

struct FrameFixture : ::testing::Test {
  // Declared before the frame, which holds its address: members are destroyed in reverse order, so
  // the frame goes first.
  EditLog editor;
  SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 200, 100), &editor);
  std::vector<std::string> log;
  // A failed assertion here keeps the test body from running, so image() can dereference the
  // off-screen frame without a check.
  void SetUp() override { ASSERT_TRUE(frame->open(nullptr, PlatformType::kOffscreen)); }
  OffscreenFrame &image() { return *getOffscreen(frame); }
};

// The views lie side by side with a gap between x = 60 and x = 100, so the pointer can be over a,
// over b or over neither.
TEST_F(FrameFixture, MouseDownCapturesMovesAndUpWhileHoverTracksEnterAndExit)
{
  frame->addView(new Recorder(CRect(10, 10, 60, 60), log, "a"));
  frame->addView(new Recorder(CRect(100, 10, 150, 60), log, "b"));

  Offscreen::mouseMove(*frame, {20, 20});
  Offscreen::mouseMove(*frame, {110, 20});
  Offscreen::mouseDown(*frame, {120, 30}, MouseButton::Left);
  Offscreen::mouseMove(*frame, {30, 30}, MouseButton::Left); // captured by b
  Offscreen::mouseUp(*frame, {30, 30}, MouseButton::Left);   // b gets it, then hover moves to a
  Offscreen::mouseMove(*frame, {80, 80});                    // over nothing
  // Positions are those of the frame: the press on b, whose corner is at 100,10, is logged as
  // 120,30 and not 20,20. While b holds the mouse, a gets no enter although the pointer is over
  // it; the exit and enter follow the release, without a move for a.
  std::vector<std::string> expected{"a enter",       "a move 20,20",  "a exit",       "b enter",
                                    "b move 110,20", "b down 120,30", "b move 30,30", "b up 30,30",
                                    "b exit",        "a enter",       "a exit"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(frame->getMouseDownView(), nullptr);
}

TEST_F(FrameFixture, HitTestTakesTheTopmostVisibleChild)
{
  auto below = new Recorder(CRect(0, 0, 100, 100), log, "below");
  auto above = new Recorder(CRect(50, 0, 100, 100), log, "above");
  frame->addView(below);
  frame->addView(above);
  // Both views cover this point; the one added last lies on top.
  EXPECT_EQ(frame->getViewAt({60, 10}), above);
  EXPECT_EQ(frame->getViewAt({40, 10}), below);
  EXPECT_EQ(frame->getViewAt({100, 10}), nullptr); // right edge is outside
  above->setVisible(false);
  EXPECT_EQ(frame->getViewAt({60, 10}), below);
  above->setVisible(true);
  above->setMouseEnabled(false);
  // A view with the mouse disabled is still found by default. Passing true skips it and finds the
  // view beneath.
  EXPECT_EQ(frame->getViewAt({60, 10}), above);
  EXPECT_EQ(frame->getViewAt({60, 10}, true), below);
}

TEST_F(FrameFixture, UnconsumedDownDoesNotCaptureAndWheelAndKeysFindTheirViews)
{
  auto a = new Recorder(CRect(0, 0, 50, 50), log, "a", false);
  frame->addView(a);
  EXPECT_FALSE(Offscreen::mouseDown(*frame, {10, 10}, MouseButton::Middle));
  EXPECT_EQ(frame->getMouseDownView(), nullptr);
  EXPECT_FALSE(Offscreen::wheel(*frame, {10, 10}, -1));
  // Nothing is logged for this key, which the check of the last two entries below relies on: the
  // wheel entry must stand directly before the second key.
  EXPECT_FALSE(Offscreen::keyDown(*frame, 'x')); // no focus view yet
  frame->setFocusView(a);
  Offscreen::keyDown(*frame, 'x');
  EXPECT_EQ(log.back(), "a key x");
  EXPECT_EQ(log[log.size() - 2], "a wheel -1");
  frame->removeView(a);
  // Removing the view must also drop it as the focus view, or later keys would go to a view that
  // has left the frame.
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

struct Observer : IMouseObserver {
  std::vector<std::string> log;
  bool consumeRight = true;
  void onMouseEntered(CView *, CFrame *) override { log.push_back("entered"); }
  void onMouseExited(CView *, CFrame *) override { log.push_back("exited"); }
  void onMouseEvent(MouseEvent &e, CFrame *) override
  {
    log.push_back(e.type == EventType::MouseDown ? "down" : "other");
    // Only right-button events are kept back, so one observer shows both outcomes: the right press
    // stops here and the left one goes on to the view.
    if (e.buttonState.isRight() && consumeRight) e.consumed = true;
  }
};

TEST_F(FrameFixture, MouseObserverSeesEventsFirstAndCanKeepThemFromViews)
{
  Observer observer;
  frame->registerMouseObserver(&observer);
  frame->addView(new Recorder(CRect(0, 0, 50, 50), log, "a"));
  Offscreen::mouseMove(*frame, {10, 10});
  // True because the observer consumed the press; the view's log holds no entry for it.
  EXPECT_TRUE(Offscreen::mouseDown(*frame, {10, 10}, MouseButton::Right));
  Offscreen::mouseDown(*frame, {10, 10}, MouseButton::Left);
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a move 10,10", "a down 10,10"}));
  // The move reaches the observer as "other" before the hover change it causes is reported as
  // "entered".
  EXPECT_EQ(observer.log, (std::vector<std::string>{"other", "entered", "down", "down"}));
  // The observer is local to this test while the frame lives on in the fixture, so the pointer has
  // to be withdrawn before it dangles.
  frame->unregisterMouseObserver(&observer);
}

struct DragControl : CControl {
  using CControl::CControl;
  int downs = 0;
  // Counts the presses that get past the reset gesture. It consumes them, so mouseDown returns
  // true in every row of the table and the count is what tells the cases apart.
  void onMouseDownEvent(MouseDownEvent &e) override
  {
    ++downs;
    e.consumed = true;
  }
};

TEST_F(FrameFixture, ControlLeftClickResetsToDefaultBeforeTheControlSeesIt)
{
  ValueLog listener;
  auto c = new DragControl(CRect(0, 0, 50, 20), &listener, 7);
  c->setDefaultValue(0.25f);
  c->setValue(0.75f);
  c->setDirty(false);
  frame->addView(c);

  struct Case {
    float start;
    Modifiers mods;
    // True when the click changes the value. It is false both for a press that isn't the gesture
    // and for a gesture on a control already at its default; downs separates these two.
    bool resets;
    int downs;
  } cases[] = {
    {0.75f, ModifierKey::Control, true, 0},
    {0.25f, ModifierKey::Control, false, 0}, // already at default: consumed, nothing sent
    {0.75f, ModifierKey::Control | ModifierKey::Shift, false, 1}, // not the gesture
    {0.75f, {}, false, 1},
  };
  for (const auto &t : cases) {
    c->setValue(t.start);
    // Clears the mark that setting the start value may have left, so that isDirty() afterwards
    // speaks for the click alone.
    c->setDirty(false);
    c->downs = 0;
    listener.values.clear();
    editor.calls.clear();
    EXPECT_TRUE(Offscreen::mouseDown(*frame, {10, 10}, MouseButton::Left, t.mods));
    Offscreen::mouseUp(*frame, {10, 10}, MouseButton::Left, t.mods);
    EXPECT_EQ(c->downs, t.downs);
    if (t.resets) {
      EXPECT_EQ(c->getValue(), 0.25f);
      EXPECT_EQ(listener.values, std::vector<float>{0.25f});
      // Exactly one edit, carrying the control's tag 7, surrounds the reset, and the listener
      // hears the new value once.
      EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 7", "end 7"}));
      EXPECT_TRUE(c->isDirty());
    } else {
      EXPECT_EQ(c->getValue(), t.start);
      EXPECT_TRUE(listener.values.empty());
      EXPECT_TRUE(editor.calls.empty());
    }
  }
}

TEST(Control, EditsNestAndDirtyTracksTheDrawnValue)
{
  EditLog editor;
  auto frame = makeOwned<CFrame>(CRect(0, 0, 10, 10), &editor);
  auto c = new CControl(CRect(0, 0, 10, 10), nullptr, 3);
  // The control has no listener; its edits reach the editor through the frame, so it must be added
  // before the first beginEdit().
  frame->addView(c);
  c->beginEdit();
  c->beginEdit();
  EXPECT_TRUE(c->isEditing());
  c->endEdit();
  EXPECT_TRUE(c->isEditing());
  c->endEdit();
  c->endEdit(); // unbalanced: ignored
  EXPECT_FALSE(c->isEditing());
  // Two nested begins and their ends are reported as a single pair: only the outermost ones reach
  // the editor.
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 3", "end 3"}));

  c->setValue(0.4f);
  c->setDirty(false);
  // Clearing the dirty mark takes the current value as the old one, against which the next change
  // counts.
  EXPECT_EQ(c->getOldValue(), 0.4f);
  EXPECT_FALSE(c->isDirty());
  c->setValue(1.5f);
  EXPECT_TRUE(c->isDirty());
  // Brings a value beyond the range back to the nearest limit, here from 1.5 to 1.
  c->bounceValue();
  EXPECT_EQ(c->getValue(), 1.0f);
  // Limits its argument as well, so -3 ends at the minimum.
  c->setValueNormalized(-3);
  EXPECT_EQ(c->getValue(), 0.0f);
}

TEST_F(FrameFixture, OptionMenuMapsNormalizedValueOntoEntriesAndPopsUpItsList)
{
  ValueLog listener;
  auto menu = new COptionMenu(CRect(10, 10, 90, 30), &listener, 14, nullptr, nullptr, kCheckStyle);
  for (auto s : {"Sustain", "Always", "Reset to 0"}) menu->addEntry(s);
  frame->addView(menu);

  // With three entries the index is the normalized value times 2, rounded: 0.3 gives 0.6 and so
  // entry 1, 0.2 gives 0.4 and entry 0, 0.8 gives 1.6 and entry 2.
  struct {
    float normalized;
    int index;
  } table[] = {{0.0f, 0}, {0.5f, 1}, {1.0f, 2}, {0.3f, 1}, {0.2f, 0}, {0.8f, 2}};
  for (auto t : table) {
    menu->setValueNormalized(t.normalized);
    EXPECT_EQ(menu->getCurrentIndex(), t.index) << t.normalized;
  }
  // The table ended on the last entry; the middle one is selected again so that the check mark is
  // expected at index 1.
  menu->setValueNormalized(0.5f);

  EXPECT_FALSE(Offscreen::mouseDown(*frame, {20, 20}, MouseButton::Right));
  EXPECT_EQ(image().getPopup(), nullptr);
  EXPECT_TRUE(Offscreen::click(*frame, {20, 20}, MouseButton::Left));
  const PopupList *list = image().getPopup();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries, (std::vector<std::string>{"Sustain", "Always", "Reset to 0"}));
  EXPECT_EQ(list->checkedIndex, 1);
  // The list opens at the lower left corner of the menu's rectangle.
  EXPECT_EQ(list->position, CPoint(10, 30));

  // Valid indices are 0 to 2. A refused choice leaves the list open, as the next line needs.
  EXPECT_FALSE(image().choosePopupEntry(3));
  EXPECT_TRUE(image().choosePopupEntry(2));
  EXPECT_EQ(image().getPopup(), nullptr);
  EXPECT_EQ(menu->getValueNormalized(), 1.0f);
  // The listener gets the plain value, which is the entry's index, while the normalized value is
  // 1. The earlier setValueNormalized() calls were not announced, so this is the sole entry.
  EXPECT_EQ(listener.values, std::vector<float>{2.0f});
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"begin 14", "end 14"}));

  Offscreen::click(*frame, {20, 20}, MouseButton::Left);
  // Closing without a choice keeps the selection and sends nothing.
  image().dismissPopup();
  EXPECT_EQ(menu->getCurrentIndex(), 2);
  EXPECT_EQ(listener.values.size(), 1u);

  // A list still open when the frame goes away is closed without a value.
  Offscreen::click(*frame, {20, 20}, MouseButton::Left);
  // The menu belongs to the frame and goes with it, so from here only the listener may be looked
  // at.
  frame = nullptr;
  EXPECT_EQ(listener.values.size(), 1u);
}

// Fills and frames in its own coordinates; also tries to paint outside itself.
struct Painter : CView {
  using CView::CView;
  void draw(CDrawContext *c) override
  {
    c->setFillColor(CColor(0, 0, 255));
    c->drawRect(CRect(-50, -50, 500, 500), kDrawFilled); // clipped to the view
    c->setFrameColor(CColor(0, 255, 0));
    c->setLineWidth(1);
    // The one-pixel stroke lies inside the rectangle: for a view spanning x = 20 to 60 it colours
    // columns 20 and 59, and 60 keeps the background.
    c->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawStroked);
    c->setFrameColor(CColor(255, 255, 0));
    c->setLineWidth(2);
    // A line two pixels wide centred on y = 10 fills rows 9 and 10, which are frame rows 39 and 40
    // for a view starting at y = 30.
    c->drawLine(CPoint(0, 10), CPoint(getWidth(), 10));
    setDirty(false);
  }
};

TEST_F(FrameFixture, ViewsDrawInTheirOwnCoordinatesClippedToTheirRectangle)
{
  frame->setBackgroundColor(CColor(255, 0, 0));
  frame->addView(new Painter(CRect(20, 30, 60, 70)));
  // Draws what is marked invalid, which the last check confirms by finding nothing left to redraw.
  frame->idle();
  const CColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), yellow(255, 255, 0);
  struct {
    int x, y;
    CColor c;
  } probes[] = {
    {19, 50, red},    {20, 50, green}, {21, 50, blue},  {59, 50, green}, {60, 50, red},
    {40, 29, red},    {40, 30, green}, {40, 69, green}, {40, 70, red},   {40, 39, yellow},
    {40, 40, yellow}, {40, 41, blue},  {40, 38, blue},  {199, 99, red},
  };
  for (auto p : probes) EXPECT_EQ(image().getPixel(p.x, p.y), p.c) << p.x << "," << p.y;
  EXPECT_TRUE(image().getInvalidRect().isEmpty());
}

struct TextView : CView {
  TextView(const CRect &r, CHoriTxtAlign align) : CView(r), align(align) {}
  void draw(CDrawContext *c) override
  {
    SharedPointer<CFontDesc> font = makeOwned<CFontDesc>("Tinos", 14, kBoldFace);
    c->setFont(font);
    c->setFontColor(kBlackCColor);
    c->drawString("HH", CRect(0, 0, getWidth(), getHeight()), align);
    // Measured while drawing, since the font is set on the context here; width stays 0 until the
    // view has been rendered.
    width = c->getStringWidth("HH");
    setDirty(false);
  }
  CHoriTxtAlign align;
  double width = 0;
};

// Columns and rows holding ink (not the white background).
static CRect inkBox(OffscreenFrame &img, const CRect &area)
{
  // Starts inside out, so the first dark pixel sets all four edges. An area without ink returns
  // this inverted box.
  CRect box(1e9, 1e9, -1e9, -1e9);
  for (int y = int(area.top); y < int(area.bottom); ++y)
    for (int x = int(area.left); x < int(area.right); ++x)
      if (img.getPixel(x, y).red < 128) {
        box.left = std::min<double>(box.left, x);
        box.top = std::min<double>(box.top, y);
        // One past the last dark pixel, so the width is right - left: ink in columns 3 to 5 gives
        // 3 and 6.
        box.right = std::max<double>(box.right, x + 1);
        box.bottom = std::max<double>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(FrameFixture, StringsAreAlignedInTheirRectangleAndCentredVertically)
{
  // inkBox() treats a pixel with red below 128 as ink, so the ground must be white for black text
  // to stand out.
  frame->setBackgroundColor(kWhiteCColor);
  auto left = new TextView(CRect(0, 0, 100, 50), kLeftText);
  auto centre = new TextView(CRect(100, 0, 200, 50), kCenterText);
  auto right = new TextView(CRect(0, 50, 100, 100), kRightText);
  frame->addView(left);
  frame->addView(centre);
  frame->addView(right);
  // Has to come before the width is read and the pixels are searched, as both result from drawing.
  image().renderAll();

  double w = centre->width;
  // Wide limits: they catch a width that was never measured or is far off, without fixing the
  // exact advance of the glyphs.
  EXPECT_GT(w, 14);
  EXPECT_LT(w, 40);
  CRect l = inkBox(image(), CRect(0, 0, 100, 50));
  CRect c = inkBox(image(), CRect(100, 0, 200, 50));
  CRect r = inkBox(image(), CRect(0, 50, 100, 100));
  EXPECT_LE(l.left, 2);
  EXPECT_GE(r.right, 98);
  // The centred view spans x = 100 to 200, so the middle of its ink should be near 150.
  EXPECT_NEAR((c.left + c.right) / 2, 150, 1.5);
  // Capitals sit around the middle: the base line is below the centre, the cap top above.
  EXPECT_NEAR((l.top + l.bottom) / 2, 25, 2.5);
  EXPECT_NEAR((r.top + r.bottom) / 2, 75, 2.5);
  EXPECT_NEAR(l.getHeight(), 10, 2); // Tinos capital height at 14 px
}

TEST(Toolkit, InitAndExitTrackTheState)
{
  // The state is global to the process, so a test that calls init() must call exit() too, or this
  // check depends on the order of the tests.
  EXPECT_FALSE(isInitialized());
  init(nullptr, "/tmp/res");
  EXPECT_TRUE(isInitialized());
  EXPECT_EQ(getResourcesFolder(), "/tmp/res");
  // Qualified to keep it apart from the C library's exit(), which would end the test program.
  VSTGUI::exit();
  EXPECT_FALSE(isInitialized());
}

#if defined(_WIN32)
// The default family draws from the faces shipped in the bundle, whatever the system has;
// a family the bundle lacks comes from the system's fonts, and one found nowhere draws with
// the default family.
TEST(Toolkit, TheBundledFacesDrawTheDefaultFamilyAndOthersComeFromTheSystem)
{
  init(nullptr, VANTREL_TEST_RESOURCES);
  auto tinos = makeOwned<CFontDesc>("Tinos", 18, kBoldFace | kItalicFace);
  auto plain = makeOwned<CFontDesc>("Tinos", 18, kNormalFace);
  auto other = makeOwned<CFontDesc>("DejaVu Sans", 18, kNormalFace);
  auto unknown = makeOwned<CFontDesc>("No Such Family", 18, kNormalFace);
  EXPECT_TRUE(Platform::isBundledFont(*tinos));
  EXPECT_TRUE(Platform::isBundledFont(*plain));
  EXPECT_FALSE(Platform::isBundledFont(*other));
  // The same faces as on Linux: the widths and ascent agree with Pango's measure of the same
  // files there (96, 94 and 16.04 pixels; Pango rounds each glyph's advance to a pixel). The
  // sample is the splash text of the first release, whatever the version is now.
  const char *sample = "Vantrel 0.0.1";
  EXPECT_NEAR(tinos->getStringWidth(sample), 96, 2);
  EXPECT_NEAR(plain->getStringWidth(sample), 94, 2);
  EXPECT_NEAR(tinos->getAscent(), 16.04, 0.5);
  EXPECT_GT(other->getStringWidth(sample), 100); // a wider design
  // An unknown family falls back to the bundled default, so it counts as bundled, and its width
  // must equal the plain face's exactly because the same face draws both.
  EXPECT_TRUE(Platform::isBundledFont(*unknown));
  EXPECT_EQ(unknown->getStringWidth(sample), plain->getStringWidth(sample));
  // The resource folder has to be given up before the next font is created and looked up.
  VSTGUI::exit();
  // Without the bundle's folder the name is looked up among the system's fonts.
  auto unbundled = makeOwned<CFontDesc>("Tinos", 18, kNormalFace);
  EXPECT_FALSE(Platform::isBundledFont(*unbundled));
}
#endif

} // namespace
