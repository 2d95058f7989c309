// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/button.hpp"
#include "common/gui/checkbox.hpp"
#include "common/gui/grouplabel.hpp"
#include "common/gui/label.hpp"
#include "common/gui/optionmenu.hpp"
#include "widgetfixture.hpp"

namespace VantrelTest {
namespace {

// Draws the widgets into a test screen and compares single pixels, then drives them with synthetic
// pointer events and checks the edits they report. Widgets are put into the fixture's frame with
// add and drawn first by render; after a change of state, idle has to run before pixels are read
// again. Edits arrive in the shared recorder as begin, changed and end with the control's tag.
// Positions are in frame coordinates, so a widget's own offsets are added to its left and top. The
// option menu tests use the same fixture and add a helper that prepares a menu.
class Widgets : public WidgetFixture {};

// Labels ----------------------------------------------------------------------------------

TEST_F(Widgets, LabelDrawsOnlyItsTextAligned)
{
  // One rectangle for each alignment, all 20 pixels high and apart from each other, so that a
  // single render covers the three cases.
  const CRect rects[] = {{20, 20, 120, 40}, {20, 50, 120, 70}, {20, 80, 120, 100}};
  const CHoriTxtAlign aligns[] = {kLeftText, kCenterText, kRightText};
  for (int i = 0; i < 3; ++i) add(new Label(rects[i], "Gain", font, *palette, aligns[i]));
  render();

  for (int i = 0; i < 3; ++i) {
    const CRect &r = rects[i];
    // No fill and no frame: the corners show the frame's background.
    EXPECT_EQ(pixel(r.left, r.top), TestColor::background);
    // Right and bottom are exclusive, so the last pixel inside is one less.
    EXPECT_EQ(pixel(r.right - 1, r.bottom - 1), TestColor::background);
    EXPECT_EQ(pixel(r.getCenter().x, r.top + 1), TestColor::background);
    const CRect ink = inkBounds(r);
    ASSERT_FALSE(ink.isEmpty());
    // Half of the height of 20 is 10; the tolerance allows for letters whose ink is not centred on
    // the line.
    EXPECT_NEAR(ink.getCenter().y, r.top + 10, 2.5);
    if (aligns[i] == kLeftText) {
      // A few pixels are allowed because a letter's ink need not begin exactly at its origin.
      EXPECT_LT(ink.left - r.left, 3);
    } else if (aligns[i] == kCenterText) {
      EXPECT_NEAR(ink.getCenter().x, r.getCenter().x, 1.5);
    } else {
      EXPECT_LT(r.right - ink.right, 3);
    }
  }
}

TEST_F(Widgets, LabelsSendNothingEvenOnTheResetGesture)
{
  auto label = add(new Label(CRect(20, 20, 100, 40), "Gain", font, *palette));
  auto group = add(new GroupLabel(CRect(20, 50, 180, 70), "Tuning", font, *palette));
  EXPECT_EQ(label->getTag(), 0);
  EXPECT_EQ(group->getTag(), 0);
  // The first point lies in the label and the second in the group label. Each gets a press with
  // Control and then a plain one.
  for (CPoint p : {CPoint(50, 30), CPoint(100, 60)}) {
    down(p, left, ModifierKey::Control);
    up(p, left);
    down(p, left);
    up(p, left);
  }
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Widgets, GroupLabelRulesStopAMarginShortOfTheTitle)
{
  const CRect r(20, 50, 180, 70); // 160 x 20
  auto group = add(new GroupLabel(r, "Tuning", font, *palette));
  render();
  const double t = font->getStringWidth("Tuning");
  // The title is centred in the width of 160, and each rule ends a margin away from it. A title 40
  // wide would span 60 to 100 from the left edge, before the margin is taken off on either side.
  // The ends can fall between two pixels, so the samples below keep clear of the pixel where an
  // end may be blended.
  const double leftEnd = r.left + (160 - t) / 2 - group->margin;
  const double rightStart = r.left + (t + 160) / 2 + group->margin;

  // A two-pixel rule centred on y = h / 2 covers rows 9 and 10.
  for (double x :
       {r.left, r.left + 5, std::floor(leftEnd) - 1, std::ceil(rightStart) + 1, r.right - 1}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pixel(x, r.top + 9), TestColor::borderLabel);
    EXPECT_EQ(pixel(x, r.top + 10), TestColor::borderLabel);
    // Clear rows directly above and below show that the rule is sharp and no thicker than two
    // pixels.
    EXPECT_EQ(pixel(x, r.top + 8), TestColor::background);
    EXPECT_EQ(pixel(x, r.top + 11), TestColor::background);
  }
  // The margins stay clear of rule and text.
  for (double x : {std::ceil(leftEnd) + 1, std::floor(rightStart) - 2}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pixel(x, r.top + 9), TestColor::background);
    EXPECT_EQ(pixel(x, r.top + 10), TestColor::background);
  }
  // Only the gap between the rules is searched, since the rules would count as ink too.
  const CRect ink = inkBounds(CRect(leftEnd + 1, r.top, rightStart - 1, r.bottom));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.getCenter().x, r.getCenter().x, 1.5);
  // The text starts a full margin after the left rule, less up to three pixels of tolerance.
  EXPECT_GT(ink.left, leftEnd + group->margin - 3);
}

TEST_F(Widgets, GroupLabelFillsWithTheBackground)
{
  // A frame of another colour shows that the title paints its own background.
  frame->setBackgroundColor(CColor(90, 90, 90));
  add(new GroupLabel(CRect(20, 50, 180, 70), "FDN", font, *palette));
  render();
  // Two pixels below the label's top edge, while the next point is two pixels above it and keeps
  // the frame's colour.
  EXPECT_EQ(pixel(100, 52), TestColor::background);
  EXPECT_EQ(pixel(100, 48), CColor(90, 90, 90));
}

// Toggle button ---------------------------------------------------------------------------

TEST_F(Widgets, ToggleButtonAnyNonZeroValueIsOnAndAPressTurnsItOff)
{
  const CRect r(20, 20, 120, 40);
  auto button = add(new ToggleButton<Style::main>(r, &recorder, 30, "FDN", font, *palette));
  button->setValue(0.3f); // as the host may set it
  render();
  // Three pixels in from the corner is past the frame and away from the centred text, so the pixel
  // shows the fill alone.
  EXPECT_EQ(pixel(r.left + 3, r.top + 3), TestColor::highlightButton);

  EXPECT_TRUE(down(CPoint(30, 30), left));
  // Any value that counts as on goes to exactly 0, so 0.3 does not become 0.7.
  EXPECT_EQ(button->getValue(), 0.0f);
  up(CPoint(30, 30), left);
  EXPECT_EQ(recorder.calls,
            (std::vector<Call>{{Call::begin, 30}, {Call::changed, 30, 0.0f}, {Call::end, 30}}));
  // The press only asks for a redraw; the new fill can be read after idle.
  idle();
  EXPECT_EQ(pixel(r.left + 3, r.top + 3), TestColor::boxBackground);

  down(CPoint(30, 30), left);
  EXPECT_EQ(button->getValue(), 1.0f);
  // The release changes nothing: the button acts on press.
  up(CPoint(30, 30), left);
  EXPECT_EQ(button->getValue(), 1.0f);
  // Three calls for each of the two presses and none for the releases.
  EXPECT_EQ(recorder.calls.size(), 6u);

  // Other buttons are left unhandled, so no edit is begun and no release has to follow.
  for (auto b : {middle, right}) EXPECT_FALSE(down(CPoint(30, 30), b));
  EXPECT_EQ(button->getValue(), 1.0f);
  EXPECT_EQ(recorder.calls.size(), 6u);

  // The label is drawn in the foreground whatever the state.
  const CRect ink = inkBounds(CRect(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3));
  EXPECT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.getCenter().x, r.getCenter().x, 1.5);
}

TEST_F(Widgets, ToggleButtonHoverFrameIsDoubledAndInset)
{
  const CRect r(20, 20, 120, 40);
  auto button = add(new ToggleButton<Style::main>(r, &recorder, 30, "FDN", font, *palette));
  render();
  // This row is below the top frame even at double width, so the samples cross only the side
  // frames.
  const double y = r.top + 4;
  EXPECT_EQ(pixel(r.left, y), TestColor::border);
  EXPECT_EQ(pixel(r.left + 1, y), TestColor::boxBackground);
  EXPECT_EQ(pixel(r.right - 1, y), TestColor::border);
  EXPECT_EQ(pixel(r.right - 2, y), TestColor::boxBackground);

  move(CPoint(60, 30));
  EXPECT_TRUE(button->mouseEntered());
  idle();
  // Width 2 on a rectangle inset by 1: the outer two pixels, still inside the view.
  EXPECT_EQ(pixel(r.left, y), TestColor::highlightButton);
  EXPECT_EQ(pixel(r.left + 1, y), TestColor::highlightButton);
  EXPECT_EQ(pixel(r.left + 2, y), TestColor::boxBackground);
  EXPECT_EQ(pixel(r.right - 2, y), TestColor::highlightButton);
  EXPECT_EQ(pixel(r.right - 3, y), TestColor::boxBackground);
  EXPECT_EQ(pixel(60, r.top + 1), TestColor::highlightButton);
  // Nothing may be painted outside the view, where the hover colour could stay behind after the
  // pointer has left.
  EXPECT_EQ(pixel(60, r.top - 1), TestColor::background);

  cancel(); // no drag: nothing tracked, so the frame sends no cancel
  move(CPoint(300, 150));
  EXPECT_FALSE(button->mouseEntered());
  idle();
  EXPECT_EQ(pixel(r.left + 1, y), TestColor::boxBackground);
}

TEST_F(Widgets, ToggleButtonCancelClearsHover)
{
  auto button = add(
    new ToggleButton<Style::main>(CRect(20, 20, 120, 40), &recorder, 30, "FDN", font, *palette));
  move(CPoint(60, 30));
  down(CPoint(60, 30), left); // the button now tracks the pointer
  // The pointer is still over the button, so it is the cancel and not a leaving pointer that
  // clears the hover.
  cancel();
  EXPECT_FALSE(button->mouseEntered());
}

// Check box -------------------------------------------------------------------------------

TEST_F(Widgets, CheckBoxWithEmptyTextDrawsOnlyTheBox)
{
  const CRect withText(20, 20, 120, 40);
  const CRect without(20, 50, 120, 70);
  add(new CheckBox<Style::main>(withText, &recorder, 1, "Key", font, *palette));
  add(new CheckBox<Style::main>(without, &recorder, 2, "", font, *palette));
  render();
  // The box and its frame reach up to column 12, so what is drawn from column 13 on can only be
  // the text.
  EXPECT_FALSE(
    inkBounds(CRect(withText.left + 13, withText.top, withText.right, withText.bottom)).isEmpty());
  // Right of the box, everything is the frame's background.
  for (int y = int(without.top); y < int(without.bottom); ++y)
    for (int x = int(without.left) + 13; x < int(without.right); ++x)
      ASSERT_EQ(pixel(x, y), TestColor::background) << x << ", " << y;
}

TEST_F(Widgets, CheckMarkIsAFiveByFiveSquareFourPixelsIn)
{
  const CRect r(20, 20, 120, 40); // h = 20: box from (2, 5) to (12, 15)
  auto box = add(new CheckBox<Style::main>(r, &recorder, 1, "", font, *palette));
  box->setValue(1);
  render();
  auto at = [&](double x, double y) { return pixel(r.left + x, r.top + y); };
  // The mark covers columns 4 to 8 and rows 7 to 11. Read along row 9, the frame takes columns 1
  // and 2, column 3 is a gap, the mark follows, and column 9 is box background again.
  for (int y = 7; y < 12; ++y)
    for (int x = 4; x < 9; ++x) EXPECT_EQ(at(x, y), TestColor::foreground) << x << ", " << y;
  // One point directly outside each side of the mark, which fixes its size at exactly five by
  // five.
  for (CPoint p : {CPoint(3, 9), CPoint(9, 9), CPoint(6, 6), CPoint(6, 12)})
    EXPECT_EQ(at(p.x, p.y), TestColor::boxBackground) << p.x << ", " << p.y;
  // The two-pixel frame is centred on the box's edges.
  for (CPoint p : {CPoint(1, 9), CPoint(2, 9), CPoint(11, 9), CPoint(12, 9), CPoint(6, 4),
                   CPoint(6, 5), CPoint(6, 14), CPoint(6, 15)})
    EXPECT_EQ(at(p.x, p.y), TestColor::borderCheckbox) << p.x << ", " << p.y;
  // One point directly outside each side of the frame, which fixes its width at two pixels.
  for (CPoint p : {CPoint(0, 9), CPoint(13, 9), CPoint(6, 3), CPoint(6, 16)})
    EXPECT_EQ(at(p.x, p.y), TestColor::background) << p.x << ", " << p.y;

  box->setValue(0);
  // The redraw is requested here so that the check does not depend on setValue requesting it.
  box->invalid();
  idle();
  EXPECT_EQ(at(6, 9), TestColor::boxBackground);
}

TEST_F(Widgets, CheckBoxHoverUsesTheStyleHighlightForFrameAndMark)
{
  const CRect a(20, 20, 120, 40);
  const CRect b(20, 50, 120, 70);
  // Both boxes are checked, since the colour of the mark can be seen only when it is drawn.
  add(new CheckBox<Style::main>(a, &recorder, 1, "", font, *palette))->setValue(1);
  add(new CheckBox<Style::warning>(b, &recorder, 2, "", font, *palette))->setValue(1);
  render();
  struct {
    CRect r;
    CColor hc;
  } cases[] = {{a, TestColor::highlightMain}, {b, TestColor::highlightWarning}};
  for (auto &c : cases) {
    // The pointer is on the text side, 50 pixels from the left: hovering anywhere in the view
    // counts, not just over the box.
    move(CPoint(c.r.left + 50, c.r.top + 10));
    idle();
    // Column 1 belongs to the frame, and column 6 in the next check to the mark.
    EXPECT_EQ(pixel(c.r.left + 1, c.r.top + 9), c.hc);
    EXPECT_EQ(pixel(c.r.left + 6, c.r.top + 9), c.hc);
    move(CPoint(300, 150));
    idle();
    EXPECT_EQ(pixel(c.r.left + 1, c.r.top + 9), TestColor::borderCheckbox);
    EXPECT_EQ(pixel(c.r.left + 6, c.r.top + 9), TestColor::foreground);
  }
}

TEST_F(Widgets, CheckBoxTogglesOnALeftPressOnly)
{
  auto box = add(new CheckBox<Style::warning>(CRect(20, 20, 180, 40), &recorder, 11,
                                              "Reset at Note On", font, *palette));
  // As with the button, any value other than 0 is on, so the first press gives 0 and the second
  // gives 1.
  box->setValue(0.6f);
  EXPECT_TRUE(down(CPoint(25, 30), left));
  up(CPoint(25, 30), left);
  EXPECT_EQ(box->getValue(), 0.0f);
  EXPECT_TRUE(down(CPoint(100, 30), left)); // on the text as well
  up(CPoint(100, 30), left);
  EXPECT_EQ(box->getValue(), 1.0f);
  // The refused press must leave no trace in the calls compared below.
  EXPECT_FALSE(down(CPoint(25, 30), middle));
  EXPECT_EQ(recorder.calls,
            (std::vector<Call>{{Call::begin, 11},
                               {Call::changed, 11, 0.0f},
                               {Call::end, 11},
                               {Call::begin, 11},
                               {Call::changed, 11, 1.0f},
                               {Call::end, 11}}));
}

TEST_F(Widgets, CheckBoxTextStartsHalfTheTextSizeRightOfTheBox)
{
  const CRect r(20, 20, 200, 40);
  auto box = add(new CheckBox<Style::main>(r, &recorder, 1, "Wide", font, *palette));
  box->setTextSize(40); // the text rectangle then starts at 20 + 10 = 30
  render();
  // Starting at column 14 leaves out the box and its frame, so the bounds are those of the text.
  CRect ink = inkBounds(CRect(r.left + 14, r.top, r.right, r.bottom));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left, r.left + 30);
  EXPECT_LE(ink.left, r.left + 33);

  // Sizes that make no sense end up as 0. Not-a-number is tried separately because it compares
  // false with everything and can slip through a simple range check.
  box->setTextSize(-5);
  EXPECT_EQ(box->getTextSize(), 0);
  box->setTextSize(std::nan(""));
  EXPECT_EQ(box->getTextSize(), 0);
}

// Option menu -----------------------------------------------------------------------------

class OptionMenus : public WidgetFixture {
protected:
  // The two frame colours differ, so a test can read the hover state from one pixel. The three
  // entries have the indices 0 to 2.
  OptionMenu *makeMenu(const CRect &r, int32_t tag)
  {
    auto menu = add(new OptionMenu(r, &recorder, tag));
    for (auto t : {"Sustain", "Always", "Reset to 0"}) menu->addEntry(t);
    menu->setFont(font);
    menu->setFontColor(TestColor::foreground);
    menu->setBackColor(TestColor::boxBackground);
    menu->setFrameWidth(1);
    menu->setDefaultFrameColor(TestColor::border);
    menu->setHighlightFrameColor(TestColor::highlightAccent);
    return menu;
  }
};

TEST_F(OptionMenus, HoverSwitchesBetweenTheTwoFrameColours)
{
  const CRect r(20, 20, 100, 40);
  auto menu = makeMenu(r, 14);
  // makeMenu does not ask for the check style, so it has to come from the menu's own constructor.
  EXPECT_EQ(menu->getStyle() & kCheckStyle, kCheckStyle);
  render();
  EXPECT_EQ(pixel(r.left, r.top + 10), TestColor::border);
  EXPECT_EQ(pixel(r.left + 1, r.top + 10), TestColor::boxBackground);

  move(CPoint(50, 30));
  // The colour changes with the event itself, while the pixel follows only after idle.
  EXPECT_EQ(menu->getFrameColor(), TestColor::highlightAccent);
  idle(); // setting the colour asked for the redraw
  EXPECT_EQ(pixel(r.left, r.top + 10), TestColor::highlightAccent);
  move(CPoint(300, 150));
  idle();
  EXPECT_EQ(pixel(r.left, r.top + 10), TestColor::border);

  move(CPoint(50, 30));
  down(CPoint(50, 30), left); // pops the list up and tracks the pointer
  // The pointer has not left the menu, so the normal colour can only come back through the cancel.
  cancel();
  EXPECT_EQ(menu->getFrameColor(), TestColor::border);
  // Closes the list opened by the press before the test ends.
  screen().dismissPopup();
}

TEST_F(OptionMenus, DefaultColours)
{
  // Built without makeMenu, which would overwrite the default colours.
  OptionMenu menu(CRect(0, 0, 80, 20), &recorder, 1);
  EXPECT_EQ(menu.getDefaultFrameColor(), CColor(0xee, 0xee, 0xee, 0xff));
  EXPECT_EQ(menu.getHighlightFrameColor(), CColor(0, 0, 0, 0xff));
  // newCopy hands over a reference that the caller owns. With false the pointer adopts it; adding
  // another one would leak the copy.
  SharedPointer<CView> copy(menu.newCopy(), false);
  // The copy has to be of the derived class, or it would lose the hover colours.
  EXPECT_NE(dynamic_cast<OptionMenu *>(copy.get()), nullptr);
}

TEST_F(OptionMenus, NormalizedValueMapsOntoTheEntries)
{
  auto menu = makeMenu(CRect(20, 20, 100, 40), 14);
  // With three entries the index is the value times 2, rounded: 0.24 gives 0.48 and so 0, 0.26
  // gives 0.52 and so 1, and 0.76 gives 1.52 and so 2. The cases lie close to both sides of each
  // boundary.
  struct {
    float normalized;
    int32_t index;
  } cases[] = {{0.0f, 0}, {0.24f, 0}, {0.26f, 1}, {0.5f, 1}, {0.74f, 1}, {0.76f, 2}, {1.0f, 2}};
  for (auto c : cases) {
    menu->setValueNormalized(c.normalized);
    EXPECT_EQ(menu->getCurrentIndex(), c.index) << c.normalized;
  }
  render();
  EXPECT_FALSE(inkBounds(CRect(22, 22, 98, 38)).isEmpty()); // the chosen entry's text

  // Choosing an entry sends its normalized value, bracketed as one edit.
  menu->setValueNormalized(0);
  // Empties the record so that the comparison below sees only the calls of the choice.
  recorder.calls.clear();
  down(CPoint(50, 30), left);
  up(CPoint(50, 30), left);
  ASSERT_NE(screen().getPopup(), nullptr);
  EXPECT_EQ(screen().getPopup()->checkedIndex, 0);
  EXPECT_EQ(screen().getPopup()->entries,
            (std::vector<std::string>{"Sustain", "Always", "Reset to 0"}));
  // The third entry has index 2 of at most 2, so 1.0 is sent and not the index itself.
  ASSERT_TRUE(screen().choosePopupEntry(2));
  EXPECT_EQ(recorder.calls,
            (std::vector<Call>{{Call::begin, 14}, {Call::changed, 14, 1.0f}, {Call::end, 14}}));
  EXPECT_EQ(menu->getValueNormalized(), 1.0f);
}

} // namespace
} // namespace VantrelTest
