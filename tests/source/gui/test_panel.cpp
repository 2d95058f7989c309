// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's panel, built in-process on the offscreen back end: which parameter each
// widget edits, where it sits, how it looks and how finely it moves.
#include "editbrackets.hpp"
#include "common/gui/barbox.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"
#include "source/parameter.hpp"
#include "tests/support/controllerfixture.hpp"
#include "tests/support/echohost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <locale>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Synth::Controller;
using Steinberg::Synth::Editor;
using Steinberg::Synth::Scales;
using namespace VSTGUI;
namespace ID = Steinberg::Synth::ParameterID;

namespace {

using LinearBox = BarBox<Scales::Linear>;

struct PanelFixture : VantrelTest::ControllerFixture {
  // Only the gesture test at the end hands this recorder to the controller; the slow-drag test
  // installs an echoing host of its own instead.
  Vantrel::Host::ComponentHandler handler; // outlives the controller's use of it
};

// Copies the frame's direct children in index order. Tests rely on that order: the last view is
// the credit overlay and the one before it the name label. The pointers are plain ones, so use the
// result only while the editor is open.
std::vector<CView *> childrenOf(const CFrame &frame)
{
  std::vector<CView *> out;
  for (size_t i = 0; i < frame.getNbViews(); ++i) out.push_back(frame.getView(i));
  return out;
}

// Compares the panel and the parameter list in both directions: a tally taken from the widgets
// must give one for each expected identifier, and the tally may hold no identifier outside that
// set.
TEST_F(PanelFixture, EveryParameterWithACaptionHasExactlyOneControlBoundToIt)
{
  Editor *editor = open();
  ASSERT_NE(editor->getFrame(), nullptr);

  // What the panel shows, by walking the frame's children.
  std::map<ParamID, int> shown;
  for (CView *view : childrenOf(*editor->getFrame())) {
    // The array cast is tried first because a bar box can pass the CControl cast too, and would
    // then be counted by its single tag instead of by all its identifiers.
    if (auto box = dynamic_cast<ArrayControl *>(view)) {
      for (ParamID id : box->id) ++shown[id];
      for (size_t i = 0; i < box->id.size(); ++i) {
        EXPECT_EQ(box->id[i], box->id[0] + i); // consecutive identifiers
        // A lookup by the identifier of any bar, not just the first, has to lead back to the same
        // box.
        EXPECT_EQ(editor->getArrayControl(box->id[i]), box);
      }
    } else if (auto control = dynamic_cast<CControl *>(view)) {
      if (control->getTag() == 0) continue; // captions, section titles, splash and credits
      ++shown[ParamID(control->getTag())];
      EXPECT_EQ(editor->getControl(ParamID(control->getTag())), control);
    }
  }

  // Every entry of the parameter list but the bypass switch and the pitch bend.
  Synth::GlobalParameter list;
  ASSERT_EQ(list.value.size(), size_t(ID::ID_ENUM_LENGTH));
  std::set<ParamID> expected;
  for (size_t i = 0; i < list.value.size(); ++i) expected.insert(ParamID(list.value[i]->getId()));
  expected.erase(ID::bypass);
  expected.erase(ID::pitchBend);
  // The set drops duplicates, so two list entries sharing one identifier would make this count
  // come out too small.
  EXPECT_EQ(expected.size(), Synth::parameterCount - 2);

  // A missing widget fails here because operator[] creates an absent entry with the value 0. It
  // adds expected identifiers only, so the checks for the bypass and the pitch bend below are not
  // disturbed.
  for (ParamID id : expected) EXPECT_EQ(shown[id], 1) << "parameter " << id;
  EXPECT_EQ(shown.count(ID::bypass), 0u);
  EXPECT_EQ(shown.count(ID::pitchBend), 0u);
  EXPECT_EQ(editor->getControl(ID::bypass), nullptr);
  EXPECT_EQ(editor->getControl(ID::pitchBend), nullptr);
  EXPECT_EQ(editor->getArrayControl(ID::pitchBend), nullptr);
  // The opposite direction: a widget bound to an identifier that was not expected shows up as a
  // key of its own.
  for (const auto &entry : shown) EXPECT_TRUE(expected.count(entry.first)) << entry.first;
  close(editor);
}

TEST_F(PanelFixture, WidgetsNeverOverlapAndTheCreditOverlayComesLast)
{
  Editor *editor = open();
  auto views = childrenOf(*editor->getFrame());
  ASSERT_GE(views.size(), 2u);
  // Later children lie above earlier ones, so the overlay has to be the last child to cover the
  // whole panel.
  auto credit = dynamic_cast<CreditView *>(views.back());
  ASSERT_NE(credit, nullptr);
  EXPECT_FALSE(credit->isVisible());
  EXPECT_EQ(credit->getViewSize(), CRect(20, 20, 1062, 720));
  auto splash = dynamic_cast<SplashLabel *>(views[views.size() - 2]);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->getViewSize(), CRect(20, 680, 180, 720));
  EXPECT_EQ(splash->getText(), "Vantrel");
  EXPECT_EQ(splash->getSplashView(), credit);

  const CRect window(0, 0, Editor::width, Editor::height);
  // Both loops stop one short of the end to leave out the overlay, which spans nearly the whole
  // window and would overlap almost everything.
  for (size_t i = 0; i + 1 < views.size(); ++i) {
    const CRect a = views[i]->getViewSize();
    EXPECT_TRUE(window.rectOverlap(a) && a.left >= 0 && a.top >= 0 && a.right <= window.right
                && a.bottom <= window.bottom)
      << "view " << i << " leaves the window";
    for (size_t j = i + 1; j + 1 < views.size(); ++j) {
      const CRect b = views[j]->getViewSize();
      // The comparisons are strict, so views that merely share an edge pass. The two low-pass bar
      // boxes end at x = 806, exactly where the high-pass boxes begin.
      const bool overlap =
        a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << "views " << i << " and " << j << " overlap at " << a.left << ","
                            << a.top << " and " << b.left << "," << b.top;
    }
  }
  close(editor);
}

// A few controls against the panel's table: place, kind, hover colour and text at the default.
struct ControlCase {
  ParamID id;
  CRect rect;
  // Used only to label failures; the type check itself is isKind.
  const char *kind;
  std::function<bool(CView *)> isKind;
  // The highlight whose colour must appear under the pointer. The FDN switch is the exception and
  // is checked against the button colour instead.
  Style hover;
  const char *text; // knobs only
};

// Scale and highlight are template arguments of the knob, so the cast fails for a knob built with
// another scale or another style, not just for a different kind of widget.
template<typename Scale, Style style> std::function<bool(CView *)> knobKind()
{
  return [](CView *v) { return dynamic_cast<TextKnob<Scale, style> *>(v) != nullptr; };
}
template<typename T> std::function<bool(CView *)> kindOf()
{
  return [](CView *v) { return dynamic_cast<T *>(v) != nullptr; };
}

// Takes a corner and a size where CRect wants two corners: at(100, 50) is CRect(100, 50, 180, 70).
// The default size is that of a number knob.
CRect at(double x, double y, double w = 80, double h = 20) { return CRect(x, y, x + w, y + h); }

// The right and bottom edges are excluded, as CRect means them, so neighbouring rectangles share
// no pixel. Colours must match exactly; a blended edge pixel does not count.
int countPixels(const OffscreenFrame &image, const CRect &r, const CColor &c)
{
  int n = 0;
  for (int y = int(r.top); y < int(r.bottom); ++y)
    for (int x = int(r.left); x < int(r.right); ++x) n += image.getPixel(x, y) == c;
  return n;
}

// Each case is checked twice: first the widget's properties against the table, then its pixels
// before and after the pointer moves over it. The pixel counts depend on idle() being called after
// each pointer move, since that redraws the image.
TEST_F(PanelFixture, ControlsSitWhereTheLayoutPutsThemAndShowTheirDefaults)
{
  using S = Scales;
  const std::vector<ControlCase> cases{
    {ID::gain, at(100, 50), "gain knob", knobKind<S::Decibel, Style::accent>(), Style::accent,
     "0.00000"},
    {ID::octave, at(100, 170), "octave knob", knobKind<S::UInt, Style::accent>(), Style::accent,
     "0"},
    {ID::milli, at(100, 230), "milli knob", knobKind<S::UInt, Style::accent>(), Style::accent, "0"},
    {ID::equalTemperament, at(100, 260), "ET knob", knobKind<S::UInt, Style::accent>(),
     Style::accent, "12"},
    {ID::pitchA4Hz, at(100, 290), "A4 knob", knobKind<S::UInt, Style::accent>(), Style::accent,
     "440"},
    {ID::oscGain, at(280, 80), "oscillator gain knob", knobKind<S::Decibel, Style::main>(),
     Style::main, "0.00000"},
    {ID::fdnFeedback, at(280, 390), "feedback knob", knobKind<S::NegativeDecibel, Style::accent>(),
     Style::accent, "1.00000"},
    {ID::fdnSeed, at(280, 480), "seed knob", knobKind<S::UInt, Style::main>(), Style::main, "0"},
    {ID::fdnHighpassCutoffSemi, at(400, 575), "high-pass cutoff knob",
     knobKind<S::Linear, Style::accent>(), Style::accent, "-12.00000"},
    {ID::modEnvelopeToFdnPitch, at(970, 80), "envelope to pitch knob",
     knobKind<S::Linear, Style::warning>(), Style::warning, "0.00000"},
    {ID::slideType, at(100, 620), "slide type menu", kindOf<OptionMenu>(), Style::main, nullptr},
    {ID::modEnvelopeInterpolation, at(630, 95), "wave interpolation menu", kindOf<OptionMenu>(),
     Style::accent, nullptr},
    {ID::resetAtNoteOn, at(370, 510, 160), "reset check box", kindOf<CheckBox<Style::warning>>(),
     Style::warning, nullptr},
    {ID::fdnLowpassKeyFollow, at(345, 695), "low-pass key follow check box",
     kindOf<CheckBox<Style::main>>(), Style::main, nullptr},
    {ID::fdnEnable, at(200, 330, 330), "FDN switch", kindOf<ToggleButton<Style::main>>(),
     Style::main, nullptr},
  };

  Editor *editor = open();
  CFrame &frame = *editor->getFrame();
  auto image = getOffscreen(&frame);
  ASSERT_NE(image, nullptr);
  editor->idle();
  const Palette &palette = editor->getPalette();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    CControl *control = editor->getControl(c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTag(), int32_t(c.id));
    EXPECT_EQ(control->getViewSize(), c.rect);
    EXPECT_TRUE(c.isKind(control));
    // A control stores its value as a float and the controller as a double, so the controller's
    // value is narrowed before the comparison.
    EXPECT_FLOAT_EQ(control->getValueNormalized(), float(controller->getParamNormalized(c.id)));
    if (c.text) {
      auto knob = dynamic_cast<KnobBase *>(control);
      ASSERT_NE(knob, nullptr);
      std::string shown;
      // The text getter belongs to each knob type separately, hence one cast per type used in the
      // table. If none matches, the string stays empty and the comparison below fails, as no
      // expected text is empty. A case with a new scale or style needs a cast here.
      if (auto k = dynamic_cast<TextKnob<S::UInt, Style::accent> *>(control)) shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::UInt, Style::main> *>(control)) shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::Decibel, Style::accent> *>(control))
        shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::Decibel, Style::main> *>(control)) shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::Linear, Style::accent> *>(control))
        shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::Linear, Style::warning> *>(control))
        shown = k->getText();
      if (auto k = dynamic_cast<TextKnob<S::NegativeDecibel, Style::accent> *>(control))
        shown = k->getText();
      EXPECT_EQ(shown, c.text);
    }

    // The pointer over it frames it in its accent (the switch in the button colour, which
    // also fills it while on); the other accents stay away.
    const bool isSwitch = c.id == ID::fdnEnable;
    const CColor &hover = isSwitch ? palette.highlightButton() : highlightColor(palette, c.hover);
    const int before = countPixels(*image, c.rect, hover);
    // The switch may be filled with this very colour while it is on, so only the other widgets
    // must start without it.
    if (!isSwitch) {
      EXPECT_EQ(before, 0);
    }
    const CPoint middle((c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2);
    Offscreen::mouseMove(frame, middle);
    editor->idle();
    // The count has to grow by more than 40 over the earlier one, so a fill already there is not
    // mistaken for a hover effect.
    EXPECT_GT(countPixels(*image, c.rect, hover), before + 40); // at least a box's outline
    // For the switch all three accents must be absent, since its hover colour is none of them; for
    // the other widgets the two accents that are not their own.
    for (Style other : {Style::main, Style::accent, Style::warning}) {
      if (other != c.hover || isSwitch) {
        EXPECT_EQ(countPixels(*image, c.rect, highlightColor(palette, other)), 0);
      }
    }
    // Takes the pointer off the widget, so the next case starts with nothing hovered.
    Offscreen::mouseMove(frame, CPoint(540, 320)); // empty: between the columns
    editor->idle();
  }
  close(editor);
}

TEST_F(PanelFixture, KnobsWithTheirOwnStepSizes)
{
  struct StepCase {
    ParamID id;
    double sensitivity, lowSensitivity, wheelSensitivity;
  };
  Editor *editor = open();
  // Knobs without steps of their own, for the one step the milli knob keeps.
  auto gain = dynamic_cast<KnobBase *>(editor->getControl(ID::gain));
  ASSERT_NE(gain, nullptr);
  // EXPECT_EQ on doubles is exact, and 0.002 written as a double is a slightly different number
  // from 0.002f widened to one. The expected steps therefore have to be widened floats as well.
  EXPECT_EQ(gain->sensitivity, double(0.002f));
  EXPECT_EQ(gain->lowSensitivity, double(0.0002f));
  const double untouchedWheel = gain->wheelSensitivity;
  // The seed's steps are powers of two: 0.0001220703125 is 1/8192 and 16777216 is 2^24. They have
  // no rounding error, which lets the seed drag test below compare for equality.
  const StepCase cases[] = {
    {ID::milli, 0.001, 0.00025, untouchedWheel},
    {ID::fdnSeed, 0.0001220703125, 1.0 / 16777216.0, 1.0 / 16777216.0},
    {ID::modEnvelopeToFdnPitch, 1.0 / 2400.0, 1.0 / 24000.0, 1.0 / 240000.0},
  };
  for (const auto &c : cases) {
    auto knob = dynamic_cast<KnobBase *>(editor->getControl(c.id));
    ASSERT_NE(knob, nullptr) << c.id;
    EXPECT_EQ(knob->sensitivity, c.sensitivity) << c.id;
    EXPECT_EQ(knob->lowSensitivity, c.lowSensitivity) << c.id;
    EXPECT_EQ(knob->wheelSensitivity, c.wheelSensitivity) << c.id;
  }
  close(editor);
}

TEST_F(PanelFixture, OnePixelOfSeedDragIsAThousandSeedsAndHalfASeedWithShift)
{
  Editor *editor = open();
  CFrame &frame = *editor->getFrame();
  CControl *seed = editor->getControl(ID::fdnSeed);
  ASSERT_NE(seed, nullptr);
  // The exact sums below hold only from a start at zero.
  ASSERT_EQ(seed->getValueNormalized(), 0.0f);
  // The centre of the seed knob, which spans (280, 480) to (360, 500).
  const CPoint grip(320, 490);

  Offscreen::mouseDown(frame, grip, MouseButton::Left);
  Offscreen::mouseMove(frame, CPoint(320, 489), MouseButton::Left);
  // One pixel up is one coarse step. Being a power of two, 1/8192 survives the control's float
  // unchanged.
  EXPECT_EQ(double(seed->getValueNormalized()), 1.0 / 8192.0);
  Offscreen::mouseUp(frame, CPoint(320, 489), MouseButton::Left);
  EXPECT_EQ(controller->getParamNormalized(ID::fdnSeed), 1.0 / 8192.0);
  // The seed scale spans 2^23, and 2^23 / 8192 = 1024.
  EXPECT_EQ(Scales::seed.map(controller->getParamNormalized(ID::fdnSeed)), 1024.0);

  // The second drag starts from the value the first one left, so the fine steps are added to
  // 1/8192.
  Offscreen::mouseDown(frame, grip, MouseButton::Left, ModifierKey::Shift);
  Offscreen::mouseMove(frame, CPoint(320, 489), MouseButton::Left, ModifierKey::Shift);
  // The sum of 2^-13 and 2^-24 needs 12 significant bits. A float has 24, so this is still exact.
  EXPECT_EQ(double(seed->getValueNormalized()), 1.0 / 8192.0 + 1.0 / 16777216.0);
  Offscreen::mouseMove(frame, CPoint(320, 488), MouseButton::Left, ModifierKey::Shift);
  EXPECT_EQ(double(seed->getValueNormalized()), 1.0 / 8192.0 + 2.0 / 16777216.0);
  Offscreen::mouseUp(frame, CPoint(320, 488), MouseButton::Left, ModifierKey::Shift);

  // 2^23 seeds: two fine pixels make the next one.
  EXPECT_EQ(Scales::seed.map(controller->getParamNormalized(ID::fdnSeed)), 1025.0);
  editor->idle();
  auto knob = dynamic_cast<TextKnob<Scales::UInt, Style::main> *>(seed);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->getText(), "1025");
  close(editor);
}

TEST_F(PanelFixture, BarBoxesCoverTheLineArraysAndTheEnvelopeWave)
{
  struct BoxCase {
    ParamID first;
    size_t bars;
    CRect rect;
    const char *name;
    float zeroLevel;
  };
  // Both box sizes give a bar four pixels of width: 256 / 64 and 512 / 128. Tests that point at a
  // certain bar depend on this.
  const BoxCase cases[] = {
    {ID::lowpassCutoffSemi0, 64, at(550, 360, 256, 170), "LP Cut Offset [st.]", 0.5f},
    {ID::fdnLowpassQ0, 64, at(550, 550, 256, 170), "LP Q Offset", 0.5f},
    {ID::fdnHighpassCutoffSemi0, 64, at(806, 360, 256, 170), "HP Cut Offset [st.]", 0.5f},
    {ID::fdnHighpassQ0, 64, at(806, 550, 256, 170), "HP Q Offset", 0.5f},
    {ID::modEnvelopeWavetable0, 128, at(550, 140, 512, 170), "Envelope Wave", 0.0f},
  };
  Editor *editor = open();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto box = dynamic_cast<LinearBox *>(editor->getArrayControl(c.first));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->id.size(), c.bars);
    EXPECT_EQ(box->id.front(), c.first);
    EXPECT_EQ(box->id.back(), c.first + c.bars - 1);
    EXPECT_EQ(box->getViewSize(), c.rect);
    EXPECT_EQ(box->getName(), c.name);
    EXPECT_EQ(box->getZeroLevel(), c.zeroLevel);
    // The identifier just below the range must not lead to this box, which catches a range that
    // starts one too early.
    EXPECT_EQ(editor->getArrayControl(ParamID(c.first - 1)) == box, false);
    for (size_t i = 0; i < c.bars; ++i)
      EXPECT_EQ(box->value[i], controller->getParamNormalized(c.first + i));
  }
  // The identifier is written as a number, so this check fails when the enumeration shifts, even
  // though the names above would shift along with it.
  EXPECT_EQ(editor->getArrayControl(308)->id.front(), 308u);
  EXPECT_EQ(editor->getArrayControl(308)->value.front(), 1.0); // the wave starts at full height

  // The controller's values reach the right bar.
  controller->setParamNormalized(ID::fdnHighpassQ0 + 7, 0.125);
  EXPECT_EQ(editor->getArrayControl(ID::fdnHighpassQ0)->value[7], 0.125);
  // The bar with the same index in the neighbouring box keeps its default, so the update was
  // placed by identifier and not by index alone.
  EXPECT_EQ(editor->getArrayControl(ID::fdnHighpassCutoffSemi0)->value[7], 0.5);
  close(editor);
}

// The knobs are fetched once, before the values change, so it is the widgets already on the panel
// that must show the new numbers.
TEST_F(PanelFixture, HostAutomationChangesTheShownText)
{
  Editor *editor = open();
  editor->idle();
  auto output =
    dynamic_cast<TextKnob<Scales::Decibel, Style::accent> *>(editor->getControl(ID::gain));
  auto octave =
    dynamic_cast<TextKnob<Scales::UInt, Style::accent> *>(editor->getControl(ID::octave));
  ASSERT_NE(output, nullptr);
  ASSERT_NE(octave, nullptr);
  EXPECT_EQ(output->getText(), "0.00000");
  controller->setParamNormalized(ID::gain, 0.75); // +30 dB on the -60..60 dB scale
  // The upper end of the octave scale, shown as 4; the default shows 0.
  controller->setParamNormalized(ID::octave, 1.0);
  editor->idle();
  EXPECT_EQ(output->getText(), "30.00000");
  EXPECT_EQ(octave->getText(), "4");
  close(editor);
}

// The text of a number knob of any scale and highlight; null for any other control.
template<typename Scale> const std::string *knobTextOf(CControl *control)
{
  if (auto k = dynamic_cast<TextKnob<Scale, Style::main> *>(control)) return &k->getText();
  if (auto k = dynamic_cast<TextKnob<Scale, Style::accent> *>(control)) return &k->getText();
  if (auto k = dynamic_cast<TextKnob<Scale, Style::warning> *>(control)) return &k->getText();
  return nullptr;
}
// The result points at the knob's own string. It therefore follows later changes, so copy it to
// keep an old text, and drop it before the editor closes.
const std::string *knobTextOf(CControl *control)
{
  // The explicit template arguments select the template above, so this overload does not call
  // itself.
  for (auto text :
       {knobTextOf<Scales::Linear>(control), knobTextOf<Scales::Decibel>(control),
        knobTextOf<Scales::NegativeDecibel>(control), knobTextOf<Scales::UInt>(control)})
    if (text) return text;
  return nullptr;
}

// A host that sends its own rounded value back after every edit (as one that echoes edits
// through its parameter objects does) holds no slow drag back: sixty one-pixel steps move every
// kind of knob as far as they do without the echo, and the host's value is shown at the end.
TEST_F(PanelFixture, ASlowDragMovesAsFarWhenTheHostEchoesRoundedValues)
{
  struct DragCase {
    ParamID id;
    CPoint grip;
    int direction; // -1 up, 1 down
  };
  // Each direction leaves room for the whole drag of 60 * 0.002 = 0.12. A value stopped by the end
  // of its range would miss the distance expected below.
  const DragCase cases[] = {
    {ID::octave, {140, 180}, -1},           // whole numbers with an offset
    {ID::semitone, {140, 210}, 1},          //
    {ID::equalTemperament, {140, 270}, -1}, //
    {ID::gain, {140, 60}, 1},               // decibels
    {ID::pitchBendRange, {140, 330}, -1},   // linear
    {ID::fdnFeedback, {320, 400}, 1},       // negative decibels
  };
  VantrelTest::EchoingHost host(controller);
  controller->setComponentHandler(&host);
  struct Result {
    std::string text;
    double value;
  };
  // From `start`, set by the host, sixty steps of a pixel; what the knob shows and what the
  // controller holds once the drag has ended.
  auto slowDrag = [&](Editor &editor, const DragCase &c, bool echo, double start) {
    // The echo stays off while the start value is set, so every run begins at the same unrounded
    // value whatever the previous drag left behind.
    host.echo = false;
    controller->setParamNormalized(c.id, start);
    editor.idle();
    host.echo = echo;
    CFrame &frame = *editor.getFrame();
    Offscreen::mouseDown(frame, c.grip, MouseButton::Left);
    // Single pixels are the hard case. A step of 0.002 can be less than half a step of a
    // whole-number knob, so a knob that continued from the host's rounded value would be put back
    // to the same number each time.
    for (int i = 1; i <= 60; ++i) {
      Offscreen::mouseMove(frame, c.grip + CPoint(0, c.direction * i), MouseButton::Left);
      if (i % 10 == 0) editor.idle(); // the host redraws now and then
    }
    Offscreen::mouseUp(frame, c.grip + CPoint(0, c.direction * 60), MouseButton::Left);
    editor.idle();
    const std::string *text = knobTextOf(editor.getControl(c.id));
    return Result{text ? *text : std::string("no knob"), controller->getParamNormalized(c.id)};
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Synth::parameterIdentifier(c.id));
    const double start = controller->getParamNormalized(c.id);
    Editor *editor = open();
    editor->idle();
    // A copy, because the string behind the pointer changes with the knob.
    const std::string startText = *knobTextOf(editor->getControl(c.id));
    const Result plain = slowDrag(*editor, c, false, start);
    // Screen y grows downwards and dragging up raises the value, hence the minus: direction -1
    // gives start + 0.12. The tolerance absorbs the rounding of the float steps.
    EXPECT_NEAR(plain.value, start - c.direction * 60 * 0.002, 1e-5);
    // The drag has to be long enough to change the shown number; otherwise the text comparisons
    // with the echo would prove nothing.
    EXPECT_NE(plain.text, startText);
    // Twice: the second drag starts where the host put the knob, not where the first ended.
    for (int round = 0; round < 2; ++round) {
      const Result echoed = slowDrag(*editor, c, true, start);
      // The echo may change only where the value comes to rest, so the expected result is the
      // plain drag's value rounded once, not a sum of rounded steps.
      EXPECT_EQ(echoed.value, host.rounded(c.id, plain.value));
      // Only whole-number knobs must show the same text in both runs. On a continuous scale the
      // host's rounding may be visible in the decimals.
      if (Synth::parameterRow(c.id).scale.kind == Synth::ValueKind::integer) {
        EXPECT_EQ(echoed.text, plain.text);
      }
      EXPECT_NE(echoed.text, startText);
    }
    close(editor);
  }
  // Makes sure the edits went through this host; without them the echoed rounds would be the same
  // as the plain ones.
  EXPECT_GT(host.performs, 0);
  // The host is a local object, so the controller has to let go of it before the test returns.
  controller->setComponentHandler(nullptr);
}

// Every knob shows the number the parameter table gives for its value, with the table's digits:
// scale, decibels and offsets come from one place.
TEST_F(PanelFixture, EveryKnobShowsTheNumberOfItsTableRow)
{
  Editor *editor = open();
  editor->idle();
  int knobs = 0;
  for (uint32_t id = 0; id < Synth::parameterCount; ++id) {
    CControl *control = editor->getControl(id);
    const std::string *text = control ? knobTextOf(control) : nullptr;
    // Skips identifiers without a control and controls that are not number knobs, such as menus
    // and check boxes.
    if (!text) continue;
    ++knobs;
    SCOPED_TRACE(Synth::parameterIdentifier(id));
    // The values are floats because a control stores a float. Widening the same float for the
    // table gives both sides one input, whereas 0.3 as a double would be a slightly different one.
    for (const float normalized : {0.0f, 0.3f, 0.875f, 1.0f}) {
      controller->setParamNormalized(id, normalized);
      editor->idle();
      double shown = Synth::panelFromNormalized(id, double(normalized));
      const int precision = Synth::panelPrecision(id);
      // Whole-number knobs cut off the fraction, while a stream with precision 0 rounds: 3.7 has
      // to read 3, not 4.
      if (precision == 0 && std::isfinite(shown)) shown = std::floor(shown);
      std::ostringstream expected;
      // Keeps the decimal point and leaves out digit grouping whatever the global locale is.
      expected.imbue(std::locale::classic());
      expected << std::fixed << std::setprecision(precision) << shown;
      EXPECT_EQ(*text, expected.str()) << normalized;
    }
  }
  // Guards the silent skip above: a knob of a type that knobTextOf() does not know would otherwise
  // go untested. Adjust the number when the panel gains or loses a knob.
  EXPECT_EQ(knobs, 57);
  close(editor);
}

TEST_F(PanelFixture, TheNameLabelOpensTheCreditsAboveEverything)
{
  Editor *editor = open();
  CFrame &frame = *editor->getFrame();
  auto credit = dynamic_cast<CreditView *>(childrenOf(frame).back());
  ASSERT_NE(credit, nullptr);
  // The middle of the name label, which spans (20, 680) to (180, 720).
  Offscreen::click(frame, CPoint(100, 700), MouseButton::Left);
  EXPECT_TRUE(credit->isVisible());
  editor->idle();
  // The overlay hides the gain knob's frame, which sits at its top-left.
  auto image = getOffscreen(&frame);
  EXPECT_NE(image->getPixel(100, 60), editor->getPalette().border());
  // The overlay has to take the pointer as well as cover the pixels, or a click would reach the
  // gain knob beneath it.
  EXPECT_EQ(frame.getViewAt(CPoint(140, 60)), credit);
  Offscreen::click(frame, CPoint(500, 400), MouseButton::Left);
  EXPECT_FALSE(credit->isVisible());
  editor->idle();
  // The same pixel shows the border again, which also proves that the earlier inequality was
  // looking at the right spot.
  EXPECT_EQ(image->getPixel(100, 60), editor->getPalette().border());
  close(editor);
}

TEST_F(PanelFixture, AKeyOverTheEnvelopeWaveEditsItsBars)
{
  Editor *editor = open();
  CFrame &frame = *editor->getFrame();
  auto box = editor->getArrayControl(ID::modEnvelopeWavetable0);
  ASSERT_NE(box, nullptr);
  // Two pixels inside the left edge of the box at x = 550, so over the first bar, and ten above
  // its bottom at y = 310. A press here sets roughly 10 / 170 = 0.06, hence the limits of 0.1
  // before and 0.9 after the inversion.
  Offscreen::mouseMove(frame, CPoint(552, 300));
  EXPECT_FALSE(Offscreen::keyDown(frame, 'i')); // hovered, but the keys are not its yet
  // A press in the box takes the keys (and sets the first bar); then "i" inverts every bar
  // from the pointed one on.
  Offscreen::click(frame, CPoint(552, 300), MouseButton::Left);
  EXPECT_EQ(frame.getFocusView(), box);
  // A copy, since the key changes the box's own values in place.
  const std::vector<double> before = box->value;
  EXPECT_LT(before[0], 0.1);
  EXPECT_TRUE(Offscreen::keyDown(frame, 'i'));
  ASSERT_EQ(box->value.size(), before.size());
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    changed += box->value[i] != before[i];
    EXPECT_EQ(controller->getParamNormalized(ID::modEnvelopeWavetable0 + i), box->value[i]);
  }
  EXPECT_GE(changed, 127); // all but a bar at half height
  EXPECT_GT(box->value[0], 0.9);
  close(editor);
}

TEST_F(PanelFixture, OpeningAndClosingAHundredTimesAndTwoAtOnce)
{
  for (int i = 0; i < 100; ++i) {
    Editor *editor = open();
    ASSERT_NE(editor->getFrame(), nullptr);
    ASSERT_NE(editor->getControl(ID::gain), nullptr);
    editor->idle();
    // Detaching and attaching again has to work on a view that was already used, not only on a
    // fresh one.
    if (i % 2) { // half of them reopened once on the same view
      EXPECT_EQ(editor->removed(), kResultOk);
      EXPECT_EQ(editor->attached(nullptr, kPlatformTypeOffscreen), kResultOk);
    }
    close(editor);
  }
  EXPECT_TRUE(controller->openEditors().empty());

  // Two editors of one controller, so an edit in either has to reach the other through the
  // controller.
  Editor *a = open();
  Editor *b = open();
  EXPECT_EQ(controller->openEditors().size(), 2u);
  // A drag in one is seen in the other.
  CFrame &frameA = *a->getFrame();
  Offscreen::mouseDown(frameA, CPoint(140, 60), MouseButton::Left);
  Offscreen::mouseMove(frameA, CPoint(140, 50), MouseButton::Left);
  Offscreen::mouseUp(frameA, CPoint(140, 50), MouseButton::Left);
  const float moved = a->getControl(ID::gain)->getValueNormalized();
  // Ten pixels up at 0.002 each, from the default of 0.5.
  EXPECT_FLOAT_EQ(moved, 0.5f + 10 * 0.002f);
  EXPECT_EQ(b->getControl(ID::gain)->getValueNormalized(), moved);
  close(a);
  EXPECT_EQ(controller->openEditors().size(), 1u);
  close(b);
  EXPECT_TRUE(controller->openEditors().empty());
}

} // namespace

namespace {

// Every gesture that edits, on every kind of widget of the panel, as one edit or a series of
// edits each inside its own begin/end pair.
struct GestureCase {
  const char *name;
  // Receives the controller too, because some gestures need a certain value to start from.
  std::function<void(CFrame &, Controller &)> play;
};

// Points inside the widgets whose rectangles the layout tests above check; when the layout moves,
// these have to move with it.
const CPoint gainKnob(140, 60), wave(552, 300), slideMenu(140, 630), toggle(300, 340),
  resetBox(375, 520);
constexpr MouseEventButtonState leftButton{MouseButton::Left};
constexpr MouseEventButtonState middleButton{MouseButton::Middle};

// Goes half the way, then the whole way, and releases at the last point: a drag by (0, -10) moves
// to -5 and then to -10. The button and the modifiers stay the same throughout.
void dragBy(CFrame &frame, CPoint from, CPoint by, MouseEventButtonState buttons,
            Modifiers modifiers = {})
{
  Offscreen::mouseDown(frame, from, buttons, modifiers);
  Offscreen::mouseMove(frame, from + CPoint(by.x / 2, by.y / 2), buttons, modifiers);
  Offscreen::mouseMove(frame, from + by, buttons, modifiers);
  Offscreen::mouseUp(frame, from + by, buttons, modifiers);
}

// The gestures that need a modifier capture it by value, as the returned functions outlive the
// locals of this function.
std::vector<GestureCase> gestureCases()
{
  const Modifiers shift{ModifierKey::Shift}, control{ModifierKey::Control};
  return {
    {"knob drag", [](CFrame &f, Controller &) { dragBy(f, gainKnob, CPoint(0, -10), leftButton); }},
    {"knob fine drag",
     [=](CFrame &f, Controller &) { dragBy(f, gainKnob, CPoint(0, 10), leftButton, shift); }},
    {"knob drag out of the window and released there",
     [](CFrame &f, Controller &) {
       Offscreen::mouseDown(f, gainKnob, leftButton);
       Offscreen::mouseMove(f, gainKnob - CPoint(0, 5), leftButton);
       // The pointer leaves with the button still down. The move and the release outside the
       // window must still reach the knob, or its edit would stay open.
       Offscreen::mouseLeave(f);
       Offscreen::mouseMove(f, CPoint(140, -30), leftButton);
       Offscreen::mouseUp(f, CPoint(140, -30), leftButton);
     }},
    {"knob drag still held when the editor closes",
     [](CFrame &f, Controller &) {
       // There is no release on purpose: the test closes the editor afterwards, and that has to
       // end the edit.
       Offscreen::mouseDown(f, gainKnob, leftButton);
       Offscreen::mouseMove(f, gainKnob - CPoint(0, 5), leftButton);
     }},
    {"bar box drag still held when the editor closes",
     [](CFrame &f, Controller &) {
       Offscreen::mouseDown(f, wave, leftButton);
       Offscreen::mouseMove(f, wave + CPoint(30, 10), leftButton);
     }},
    {"knob wheel", [](CFrame &f, Controller &) { Offscreen::wheel(f, gainKnob, 1); }},
    {"knob double click",
     [](CFrame &f, Controller &) {
       for (int i = 0; i < 2; ++i) {
         Offscreen::click(f, gainKnob, leftButton);
         Offscreen::wheel(f, gainKnob, -1);
       }
     }},
    {"knob middle click cycle, faster than a redraw",
     [](CFrame &f, Controller &c) {
       c.setParamNormalized(ID::gain, 0.3);
       for (int i = 0; i < 4; ++i) Offscreen::click(f, gainKnob, middleButton);
     }},
    {"knob dragged off its maximum and back before a redraw",
     [](CFrame &f, Controller &c) {
       // One pixel down gives 0.998, and the way back up ends at 1 again, the value last drawn. A
       // knob that compared only with the drawn value would not report the return and would leave
       // the host at 0.998.
       c.setParamNormalized(ID::gain, 1.0);
       getOffscreen(&f)->idle(); // drawn at 1
       Offscreen::mouseDown(f, gainKnob, leftButton);
       Offscreen::mouseMove(f, gainKnob + CPoint(0, 1), leftButton);
       Offscreen::mouseMove(f, gainKnob - CPoint(0, 5), leftButton);
       Offscreen::mouseUp(f, gainKnob - CPoint(0, 5), leftButton);
     }},
    {"knob control click reset",
     [=](CFrame &f, Controller &c) {
       // Starts away from the default, so the reset has something to change.
       c.setParamNormalized(ID::gain, 0.9);
       Offscreen::click(f, gainKnob, leftButton, control);
     }},
    {"bar box press and drag",
     [](CFrame &f, Controller &) { dragBy(f, wave, CPoint(60, 20), leftButton); }},
    {"bar box middle drag",
     [](CFrame &f, Controller &) { dragBy(f, wave, CPoint(40, -30), middleButton); }},
    {"bar box control drag to the defaults",
     [=](CFrame &f, Controller &) { dragBy(f, wave, CPoint(80, 0), leftButton, control); }},
    {"bar box wheel",
     [=](CFrame &f, Controller &) {
       Offscreen::mouseMove(f, wave);
       Offscreen::wheel(f, wave, 1);
       Offscreen::wheel(f, wave, -1, 0, shift);
     }},
    {"bar box keys, undo and redo",
     [=](CFrame &f, Controller &) {
       // The click gives the box the key focus; without it the keys below would not reach the
       // bars.
       Offscreen::click(f, wave, leftButton);
       for (const char *k = "adefilnprst,.19z"; *k; ++k) Offscreen::keyDown(f, char32_t(*k));
       Offscreen::keyDown(f, 'z', shift);
       Offscreen::keyDown(f, 's', shift);
     }},
    {"option menu choice",
     [](CFrame &f, Controller &) {
       Offscreen::click(f, slideMenu, leftButton);
       // ASSERT_NE leaves only this function. The test is marked as failed but still goes on to
       // close the editor.
       ASSERT_NE(getOffscreen(&f)->getPopup(), nullptr);
       EXPECT_TRUE(getOffscreen(&f)->choosePopupEntry(1));
     }},
    {"toggle button", [](CFrame &f, Controller &) { Offscreen::click(f, toggle, leftButton); }},
    {"check box", [](CFrame &f, Controller &) { Offscreen::click(f, resetBox, leftButton); }},
  };
}

// Opens a fresh editor for each gesture, plays it, compares the widgets with the controller, and
// then examines the recorded calls. The controller is shared, so values carry over from one
// gesture to the next.
TEST_F(PanelFixture, EveryGestureThatEditsSendsItsEditsInsideBeginAndEnd)
{
  handler.setForwardEdits(false);
  controller->setComponentHandler(&handler);
  for (const auto &gesture : gestureCases()) {
    SCOPED_TRACE(gesture.name);
    Editor *editor = open();
    editor->idle(); // the user sees the panel before touching it
    // Drops whatever was recorded up to here, so the log holds this gesture and the closing that
    // follows it.
    handler.clearRecords();
    gesture.play(*editor->getFrame(), *controller);
    // What the panel shows is what the host was told.
    for (CView *view : childrenOf(*editor->getFrame())) {
      auto control = dynamic_cast<CControl *>(view);
      // Bar boxes are left out because they hold a list of values instead of one, and tag 0 marks
      // captions that edit nothing.
      if (!control || control->getTag() == 0 || dynamic_cast<ArrayControl *>(view)) continue;
      const ParamID id = ParamID(control->getTag());
      EXPECT_EQ(control->getValueNormalized(), float(controller->getParamNormalized(id)))
        << "parameter " << id;
    }
    close(editor); // closing ends what the gesture left open
    // Read after close(), since a drag still held gets its end call only then and would otherwise
    // look like an edit left open.
    const auto log = handler.records();
    // An empty log has no bracket faults, so a gesture that missed its widget would pass without
    // this check.
    EXPECT_GT(VantrelTest::performCount(log), 0u) << "the gesture edited nothing";
    for (const auto &fault : VantrelTest::editBracketFaults(log)) ADD_FAILURE() << fault;
  }
}

} // namespace
