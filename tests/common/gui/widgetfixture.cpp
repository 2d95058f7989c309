// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetfixture.hpp"

namespace VantrelTest {

std::unique_ptr<Palette> makeTestPalette()
{
  auto p = std::make_unique<Palette>();
  p->foreground_ = TestColor::foreground;
  p->background_ = TestColor::background;
  p->boxBackground_ = TestColor::boxBackground;
  p->border_ = TestColor::border;
  p->borderCheckbox_ = TestColor::borderCheckbox;
  p->borderLabel_ = TestColor::borderLabel;
  p->highlightMain_ = TestColor::highlightMain;
  p->highlightAccent_ = TestColor::highlightAccent;
  p->highlightButton_ = TestColor::highlightButton;
  p->highlightWarning_ = TestColor::highlightWarning;
  return p;
}

} // namespace VantrelTest
