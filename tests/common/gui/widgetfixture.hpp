// SPDX-License-Identifier: GPL-3.0-or-later
// A frame on the offscreen back end that records what its controls tell the editor, and a
// palette whose colours are all different so that pixels say which one was drawn.
#pragma once

#include "common/gui/widgetstyle.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"
#include "common/gui/toolkit/vstgui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace VantrelTest {

using namespace VSTGUI;

struct Call {
  enum Kind { begin, changed, end } kind;
  int32_t tag;
  float value = 0; // for `changed`: the control's normalized value

  bool operator==(const Call &o) const
  {
    return kind == o.kind && tag == o.tag && (kind != changed || value == o.value);
  }
};

inline std::ostream &operator<<(std::ostream &os, const Call &c)
{
  const char *names[] = {"begin", "changed", "end"};
  os << names[c.kind] << "(" << c.tag;
  if (c.kind == Call::changed) os << ", " << c.value;
  return os << ")";
}

// Stands in for the editor: the frame's edit brackets and the controls' listener.
class Recorder : public VSTGUIEditorInterface,
                 public IControlListener {
public:
  void beginEdit(int32_t index) override { calls.push_back({Call::begin, index}); }
  void endEdit(int32_t index) override { calls.push_back({Call::end, index}); }
  void valueChanged(CControl *control) override
  {
    calls.push_back({Call::changed, control->getTag(), control->getValueNormalized()});
  }

  std::vector<Call> calls;
};

// The buttons of a press, as the frame's mouse events carry them.
constexpr MouseEventButtonState left{MouseButton::Left};
constexpr MouseEventButtonState middle{MouseButton::Middle};
constexpr MouseEventButtonState right{MouseButton::Right};

namespace TestColor {
constexpr CColor foreground{10, 20, 30};
constexpr CColor background{240, 240, 250};
constexpr CColor boxBackground{250, 250, 235};
constexpr CColor border{200, 0, 0};
constexpr CColor borderCheckbox{0, 200, 0};
constexpr CColor borderLabel{0, 0, 200};
constexpr CColor highlightMain{11, 164, 241};
constexpr CColor highlightAccent{19, 193, 54};
constexpr CColor highlightButton{252, 192, 79};
constexpr CColor highlightWarning{252, 128, 128};
} // namespace TestColor

std::unique_ptr<Palette> makeTestPalette();

inline bool isInk(const CColor &c)
{
  // Text is drawn in a dark foreground on light fills.
  return c.alpha > 0 && (int(c.red) + c.green + c.blue) < 450;
}

class WidgetFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    palette = makeTestPalette();
    frame = new CFrame(frameRect, &recorder);
    frame->setBackgroundColor(TestColor::background);
    ASSERT_TRUE(frame->open(nullptr, PlatformType::kOffscreen));
    font = makeOwned<CFontDesc>("Tinos", 12, kBoldFace | kItalicFace);
  }

  void TearDown() override
  {
    frame->forget();
    frame = nullptr;
  }

  // Adds a view and keeps it alive on the frame; returns it.
  template<typename T> T *add(T *view)
  {
    frame->addView(view);
    return view;
  }

  OffscreenFrame &screen() { return *getOffscreen(frame); }
  void idle() { frame->idle(); }
  void render() { screen().renderAll(); }
  CColor pixel(double x, double y) { return screen().getPixel(int(x), int(y)); }

  // Bounding box of the ink pixels inside `area` (frame coordinates); empty if none.
  CRect inkBounds(const CRect &area)
  {
    CRect box;
    bool found = false;
    for (int y = int(area.top); y < int(area.bottom); ++y) {
      for (int x = int(area.left); x < int(area.right); ++x) {
        if (!isInk(pixel(x, y))) continue;
        CRect p(x, y, x + 1, y + 1);
        if (found) box.unite(p);
        else box = p;
        found = true;
      }
    }
    return box;
  }

  bool down(CPoint where, MouseEventButtonState buttons, Modifiers mods = {})
  {
    return Offscreen::mouseDown(*frame, where, buttons, mods);
  }
  bool move(CPoint where, MouseEventButtonState buttons = {}, Modifiers mods = {})
  {
    return Offscreen::mouseMove(*frame, where, buttons, mods);
  }
  bool up(CPoint where, MouseEventButtonState buttons, Modifiers mods = {})
  {
    return Offscreen::mouseUp(*frame, where, buttons, mods);
  }
  bool cancel()
  {
    MouseCancelEvent e;
    frame->platformOnEvent(e);
    return e.consumed;
  }

  CRect frameRect{0, 0, 600, 200}; // a derived fixture may enlarge it in its constructor
  Recorder recorder;
  std::unique_ptr<Palette> palette;
  CFrame *frame = nullptr;
  SharedPointer<CFontDesc> font;
};

} // namespace VantrelTest
