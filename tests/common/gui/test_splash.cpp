// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/knob.hpp"
#include "common/gui/splash.hpp"
#include "source/gui/credits.hpp"
#include "common/dsp/scale.hpp"
#include "widgetfixture.hpp"

#include "versionnumber.hpp"

#include <algorithm>
#include <sstream>

namespace VantrelTest {
namespace {

const CRect splashRect(20, 680, 180, 720);
const CRect creditRect(20, 20, 1062, 720);

class Splash : public WidgetFixture {
protected:
  Splash() { frameRect = CRect(0, 0, 1082, 740); }

  void SetUp() override
  {
    WidgetFixture::SetUp();
    font18 = makeOwned<CFontDesc>("Tinos", 18, kBoldFace | kItalicFace);
    // As the editor builds them: the overlay first, hidden; the label, then the overlay, on
    // the frame, so that the overlay lies on top.
    credit =
      new CreditView(creditRect, &recorder, font18, font, *palette, Steinberg::Synth::credits());
    credit->setVisible(false);
    label = new SplashLabel(splashRect, &recorder, credit, "Vantrel", font18, *palette);
    frame->addView(label);
    frame->addView(credit);
  }

  // Ink rows of the credit view between x0 and x1 (view coordinates), grouped into lines:
  // each pair is the first and last row of one run of rows that hold ink.
  std::vector<std::pair<int, int>> inkLines(double x0, double x1, double y0, double y1)
  {
    std::vector<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = int(y0); y < int(y1); ++y) {
      const CRect row(creditRect.left + x0, creditRect.top + y, creditRect.left + x1,
                      creditRect.top + y + 1);
      const bool ink = !inkBounds(row).isEmpty();
      if (ink && !inLine) lines.push_back({y, y});
      if (ink) lines.back().second = y;
      inLine = ink;
    }
    return lines;
  }

  SharedPointer<CFontDesc> font18;
  CreditView *credit = nullptr;
  SplashLabel *label = nullptr;
};

TEST_F(Splash, AnyButtonOnTheLabelOpensTheOverlay)
{
  const CPoint onLabel(100, 700);
  const std::pair<MouseEventButtonState, Modifiers> presses[] = {
    {left, {}}, {middle, {}}, {right, {}}, {left, ModifierKey::Control}};
  for (auto [buttons, mods] : presses) {
    credit->setVisible(false);
    EXPECT_TRUE(down(onLabel, buttons, mods));
    up(onLabel, buttons, mods);
    EXPECT_TRUE(credit->isVisible());
  }
  EXPECT_TRUE(recorder.calls.empty()) << "the splash holds no parameter";
}

TEST_F(Splash, RightOrMiddleClickKeepsTheOverlayLeftClickClosesIt)
{
  credit->setVisible(true);
  for (auto b : {right, middle}) {
    EXPECT_FALSE(down(CPoint(500, 300), b));
    up(CPoint(500, 300), b);
    EXPECT_TRUE(credit->isVisible());
  }
  // Over the splash label, the overlay takes the press and closes.
  EXPECT_TRUE(down(CPoint(100, 700), left));
  EXPECT_FALSE(credit->isVisible());
  up(CPoint(100, 700), left);
  EXPECT_FALSE(credit->isVisible()) << "the release must not reopen it";

  credit->setVisible(true);
  EXPECT_TRUE(down(CPoint(500, 300), left, ModifierKey::Control));
  EXPECT_FALSE(credit->isVisible());
  up(CPoint(500, 300), left);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Splash, MoveAndReleaseAfterTheClosingPressReachNothingBelow)
{
  using Linear = SomeDSP::LinearScale<double>;
  static const Linear scale(0.0, 1.0);
  // A knob under the overlay where the closing press happens.
  frame->removeView(credit, false);
  auto knob =
    add(new TextKnob<Linear>(CRect(460, 290, 540, 310), &recorder, 5, font, *palette, scale));
  frame->addView(credit);
  knob->setValue(0.5f);
  credit->setVisible(true);
  render();

  EXPECT_TRUE(down(CPoint(500, 300), left));
  EXPECT_FALSE(credit->isVisible());
  EXPECT_FALSE(move(CPoint(500, 250), left));
  EXPECT_FALSE(up(CPoint(500, 250), left));
  EXPECT_EQ(knob->getValue(), 0.5f);
  EXPECT_FALSE(knob->pressed());
  EXPECT_TRUE(recorder.calls.empty());

  // Afterwards the knob below works again.
  down(CPoint(500, 300), left);
  move(CPoint(500, 290), left);
  up(CPoint(500, 290), left);
  EXPECT_GT(knob->getValue(), 0.5f);
}

TEST_F(Splash, LabelHoverThickensTheFrame)
{
  render();
  const double y = splashRect.top + 20;
  EXPECT_EQ(pixel(splashRect.left, y), TestColor::border);
  EXPECT_EQ(pixel(splashRect.left + 1, y), TestColor::boxBackground);
  EXPECT_EQ(pixel(splashRect.right - 1, y), TestColor::border);
  const CRect ink = inkBounds(CRect(splashRect).inset(3, 3));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.getCenter().x, splashRect.getCenter().x, 1.5);

  move(CPoint(100, 700));
  EXPECT_TRUE(label->mouseEntered());
  idle();
  EXPECT_EQ(pixel(splashRect.left, y), TestColor::highlightButton);
  EXPECT_EQ(pixel(splashRect.left + 1, y), TestColor::highlightButton);
  EXPECT_EQ(pixel(splashRect.left + 2, y), TestColor::boxBackground);
  EXPECT_EQ(pixel(100, splashRect.bottom - 2), TestColor::highlightButton);
  EXPECT_EQ(pixel(100, splashRect.bottom - 3), TestColor::boxBackground);

  move(CPoint(600, 730));
  EXPECT_FALSE(label->mouseEntered());
  idle();
  EXPECT_EQ(pixel(splashRect.left, y), TestColor::border);
  EXPECT_EQ(pixel(splashRect.left + 1, y), TestColor::boxBackground);
}

TEST_F(Splash, LabelCancelClearsHoverWithoutRedraw)
{
  move(CPoint(100, 700));
  down(CPoint(100, 700), middle); // the label tracks the pointer
  credit->setVisible(false);
  idle();
  cancel();
  EXPECT_FALSE(label->mouseEntered());
  EXPECT_TRUE(screen().getInvalidRect().isEmpty());
}

TEST_F(Splash, OverlayFrameCoversTheOuterEightPixels)
{
  credit->setVisible(true);
  render();
  const double y = creditRect.top + 350;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(pixel(creditRect.left + i, y), TestColor::border) << i;
    EXPECT_EQ(pixel(creditRect.right - 1 - i, y), TestColor::border) << i;
    EXPECT_EQ(pixel(creditRect.left + 500, creditRect.top + i), TestColor::border) << i;
    EXPECT_EQ(pixel(creditRect.left + 500, creditRect.bottom - 1 - i), TestColor::border) << i;
  }
  EXPECT_EQ(pixel(creditRect.left + 8, y), TestColor::background);
  EXPECT_EQ(pixel(creditRect.right - 9, y), TestColor::background);
  EXPECT_EQ(pixel(creditRect.left - 1, y), TestColor::background); // the frame's, outside

  move(CPoint(600, 650));
  EXPECT_TRUE(credit->mouseEntered());
  idle();
  EXPECT_EQ(pixel(creditRect.left + 7, y), TestColor::highlightMain);
  EXPECT_EQ(pixel(creditRect.left, y), TestColor::highlightMain);
  move(CPoint(5, 5));
  EXPECT_FALSE(credit->mouseEntered());
  idle();
  EXPECT_EQ(pixel(creditRect.left, y), TestColor::border);
}

TEST_F(Splash, OverlayCoversTheLabel)
{
  credit->setVisible(true);
  render();
  EXPECT_EQ(pixel(100, 700), TestColor::background);
  EXPECT_TRUE(inkBounds(CRect(creditRect.left + 8, splashRect.top + 3, splashRect.right - 3,
                              creditRect.bottom - 8))
                .isEmpty());
}

TEST_F(Splash, HelpTextLinesSitOnTheirBaseLines)
{
  credit->setVisible(true);
  render();
  // Left block from x = 20, right block from x = 395 (view coordinates).
  const auto leftLines = inkLines(20, 390, 10, 692);
  const auto rightLines = inkLines(395, 1030, 10, 692);

  // A 12-point line's capitals reach about 9 pixels above its base line; descenders at most 3
  // below it.
  auto expectOnBaseLine = [](std::pair<int, int> line, double baseline) {
    EXPECT_NEAR(line.first, baseline - 9, 2) << "base line " << baseline;
    EXPECT_LE(line.second, baseline + 3) << "base line " << baseline;
    EXPECT_GE(line.second, baseline - 1) << "base line " << baseline;
  };

  // Title on 50 (18 points), author on 90, then the first block's 24 lines from 140 to 600.
  ASSERT_EQ(leftLines.size(), 2u + 24u);
  EXPECT_NEAR(leftLines[0].second, 49, 1.5);
  EXPECT_NEAR(leftLines[0].first, 50 - 13, 2);
  expectOnBaseLine(leftLines[1], 90);
  for (size_t j = 0; j < 24; ++j) expectOnBaseLine(leftLines[2 + j], 140 + 20.0 * j);

  // The second block starts with an empty line, so its first ink ("Z", "Undo") is on 160;
  // empty lines keep their place.
  const double rightBaseLines[] = {160, 180, 200, 220, 240, 260, 300, 320, 340, 360, 420, 440, 500};
  ASSERT_EQ(rightLines.size(), std::size(rightBaseLines));
  for (size_t i = 0; i < rightLines.size(); ++i) expectOnBaseLine(rightLines[i], rightBaseLines[i]);
}

TEST_F(Splash, HelpCellsStartOnTheirColumns)
{
  credit->setVisible(true);
  render();
  auto cell = [&](double x0, double x1, double baseline) {
    return inkBounds(CRect(creditRect.left + x0, creditRect.top + baseline - 11,
                           creditRect.left + x1, creditRect.top + baseline + 3));
  };
  // Line 1 of the first block: "Ctrl + Left Drag" at x = 20, "Reset to Default" at 200.
  const CRect a = cell(15, 195, 160);
  const CRect b = cell(195, 380, 160);
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NEAR(a.left - creditRect.left, 20, 2.5);
  EXPECT_NEAR(b.left - creditRect.left, 200, 2.5);
  // Line 0 has no second cell.
  EXPECT_TRUE(cell(195, 380, 140).isEmpty());
  // The second block's right cells start at 395 + 180.
  const CRect undo = cell(560, 900, 160);
  ASSERT_FALSE(undo.isEmpty());
  EXPECT_NEAR(undo.left - creditRect.left, 575, 2.5);
}

TEST(Credits, HelpTexts)
{
  const std::string bar = Steinberg::Synth::barBoxHelp;
  const std::string knob = Steinberg::Synth::knobHelp;
  EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 23);
  EXPECT_EQ(std::count(knob.begin(), knob.end(), '\n'), 18);
  EXPECT_EQ(bar.substr(0, bar.find('\n')), "- Overtone -");
  EXPECT_NE(bar.find("\nS|Sort Decending Order\n"), std::string::npos);
  EXPECT_EQ(bar.substr(bar.rfind('\n') + 1), "Shift + T|Random Walk to 0");
  EXPECT_EQ(knob.front(), '\n');
  EXPECT_NE(knob.find("\n- Number Knob -\nShift + Left Drag|Fine Adjustment\n"
                      "Ctrl + Left Click|Reset to Default\nRight Click|Toggle Min/Mid/Max\n"),
            std::string::npos);
  EXPECT_EQ(knob.substr(knob.rfind('\n') + 1), "Have a nice day!");
  EXPECT_EQ(Steinberg::Synth::credits().title,
            std::string("Vantrel ") + Steinberg::Synth::versionNumber);
  EXPECT_NE(Steinberg::Synth::credits().author.find("2026"), std::string::npos);
}

} // namespace
} // namespace VantrelTest
