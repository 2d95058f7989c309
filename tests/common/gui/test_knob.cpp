// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/knob.hpp"
#include "common/dsp/scale.hpp"
#include "widgetfixture.hpp"

#include <limits>

namespace VantrelTest {
namespace {

using Linear = SomeDSP::LinearScale<double>;
using Decibel = SomeDSP::DecibelScale<double>;
using UInt = SomeDSP::UIntScale<double>;

// The identity on 0..1, so that gesture cases can be reasoned about in normalized values alone.
const Linear unitScale(0.0, 1.0);

// The text knob's drag steps, as single-precision constants.
constexpr double dragStep = 0.0020000000949949026;
// A tenth of the drag step. Both are written as the doubles that the floats widen to, because the
// sensitivities are compared exactly and the short decimal 0.0002 is a different double.
constexpr double fineStep = 0.00019999999494757503;
// The knob's own wheel step is the double 0.0004. The difference is about 1e-11 and disappears
// when a result is narrowed to float.
constexpr double wheelStep = double(0.0004f);

constexpr int32_t tag = 7;
// Eighty by twenty pixels. Right and bottom are exclusive, so the last pixels inside are x = 89
// and y = 29.
const CRect knobRect(10, 10, 90, 30);
const CPoint knobCentre(50, 20);

constexpr Modifiers noMods{};
constexpr Modifiers shift{ModifierKey::Shift};
constexpr Modifiers control{ModifierKey::Control};
const Modifiers controlShift = ModifierKey::Control | ModifierKey::Shift;

// Works in double and narrows at the end of each step, as a control that stores a float does. Two
// steps must therefore be chained through this function, since their rounding can differ from that
// of one long step.
float afterDrag(float from, double pixels, double step) { return float(from + pixels * step); }

// One scripted input for the gesture table. Which fields count depends on the kind: cancel and
// idle use none of them, and the helpers below fill in just what each kind needs.
struct Step {
  enum Kind { down, moveBy, up, wheel, cancel, idle } kind;
  MouseEventButtonState buttons{};
  Modifiers mods{};
  double amount = 0; // pixels upwards for moveBy, wheel distance for wheel
};

Step pressWith(MouseEventButtonState b, Modifiers m = {}) { return {Step::down, b, m}; }
// Reports the left button as held whether or not a press came before, which is what the case
// without a press relies on.
Step dragUp(double px, Modifiers m = {}) { return {Step::moveBy, left, m, px}; }
Step release() { return {Step::up, left}; }
Step turn(double d) { return {Step::wheel, {}, {}, d}; }
Step cancelTracking() { return {Step::cancel}; }
Step redraw() { return {Step::idle}; }

// A starting state, the inputs to play, and the exact result. The list of calls must match
// completely, so a surplus call fails as surely as a missing one. The last field is set for a case
// that ends in the middle of a drag.
struct GestureCase {
  const char *name;
  float start;
  float defaultValue;
  std::vector<Step> steps;
  float expected;
  std::vector<Call> calls;
  bool pressedAfter = false;
};

Call b() { return {Call::begin, tag}; }
// Short names keep the table readable. Begin and end leave the value at its default, so only a
// change is compared by value.
Call c(float v) { return {Call::changed, tag, v}; }
Call e() { return {Call::end, tag}; }

// Builds the expected values first, with the arithmetic of afterDrag, and then the table. Drags
// mostly redraw between moves, because whether a change is reported depends on what was last
// drawn.
std::vector<GestureCase> gestureCases()
{
  const float up10 = afterDrag(0.5f, 10, dragStep);
  const float down5 = afterDrag(0.5f, -5, dragStep);
  // Continues from the already narrowed result of the first move: 0.5 to 0.49, then to 0.48.
  const float down10 = afterDrag(down5, -5, dragStep);
  const float fine10 = afterDrag(0.5f, 10, fineStep);
  // Each move is scaled by the modifiers it arrives with and measured from the previous pointer
  // position: 0.51, then 0.511 with Shift, then 0.521. Changing Shift in mid-drag thus makes no
  // jump.
  const float mixed1 = afterDrag(0.5f, 5, dragStep);
  const float mixed2 = afterDrag(mixed1, 5, fineStep);
  const float mixed3 = afterDrag(mixed2, 5, dragStep);
  const float wheelUp = float(0.5 + wheelStep);
  // The distance multiplies the step, so three notches are a single edit to 0.4988 and not three
  // edits.
  const float wheelDown3 = float(0.5 - 3 * wheelStep);
  // Some rows hinge on what is left out. A drag at a limit sends nothing more, yet still ends its
  // edit. A control click at the default opens no edit at all, while control with Shift drags
  // instead of resetting, which the default of 0.25 would reveal. A middle click during a drag
  // joins the open edit. A cancelled drag sends its value again only if it was not drawn yet, so
  // the redraw in the following row removes the second change.
  return {
    {"drag up 10 px",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(10), release()},
     up10,
     {b(), c(up10), e()}},
    {"drag down in two steps",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(-5), redraw(), dragUp(-5), release()},
     down10,
     {b(), c(down5), c(down10), e()}},
    {"shift drag is ten times finer",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(10, shift), release()},
     fine10,
     {b(), c(fine10), e()}},
    {"shift pressed and released mid-drag",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(5), redraw(), dragUp(5, shift), redraw(), dragUp(5), release()},
     mixed3,
     {b(), c(mixed1), c(mixed2), c(mixed3), e()}},
    {"clamps at 1 and then stays silent",
     0.99f,
     0.5f,
     {pressWith(left), dragUp(10), redraw(), dragUp(10), redraw(), dragUp(30), release()},
     1.0f,
     {b(), c(1.0f), e()}},
    {"clamps at 0 and then stays silent",
     0.01f,
     0.5f,
     {pressWith(left), dragUp(-10), redraw(), dragUp(-10), release()},
     0.0f,
     {b(), c(0.0f), e()}},
    {"horizontal movement is ignored",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(0), release()},
     0.5f,
     {b(), e()}},
    {"move without a press does nothing", 0.5f, 0.5f, {dragUp(10)}, 0.5f, {}},
    {"one wheel notch up", 0.5f, 0.5f, {turn(1)}, wheelUp, {b(), c(wheelUp), e()}},
    {"three notches down", 0.5f, 0.5f, {turn(-3)}, wheelDown3, {b(), c(wheelDown3), e()}},
    {"wheel of distance 0 is ignored", 0.5f, 0.5f, {turn(0)}, 0.5f, {}},
    {"wheel during a drag is ignored",
     0.5f,
     0.5f,
     {pressWith(left), turn(1), release()},
     0.5f,
     {b(), e()}},
    {"wheel clamps at 1", 0.9999f, 0.5f, {turn(5)}, 1.0f, {b(), c(1.0f), e()}},
    {"middle below the default goes to the default",
     0.2f,
     0.5f,
     {pressWith(middle)},
     0.5f,
     {b(), c(0.5f), e()}},
    {"middle at the default goes to the maximum",
     0.5f,
     0.5f,
     {pressWith(middle)},
     1.0f,
     {b(), c(1.0f), e()}},
    {"middle between default and maximum goes to the maximum",
     0.7f,
     0.5f,
     {pressWith(middle)},
     1.0f,
     {b(), c(1.0f), e()}},
    {"middle at the maximum goes to the minimum",
     1.0f,
     0.5f,
     {pressWith(middle)},
     0.0f,
     {b(), c(0.0f), e()}},
    {"middle with a default of 1 at 1 goes to 0",
     1.0f,
     1.0f,
     {pressWith(middle)},
     0.0f,
     {b(), c(0.0f), e()}},
    {"middle starts no drag",
     0.2f,
     0.5f,
     {pressWith(middle), redraw(), dragUp(10)},
     0.5f,
     {b(), c(0.5f), e()}},
    {"middle during a drag stays inside the drag's edit",
     0.2f,
     0.5f,
     {pressWith(left), pressWith(middle), release()},
     0.5f,
     {b(), c(0.5f), e()}},
    {"control click resets and starts no drag",
     0.3f,
     0.5f,
     {pressWith(left, control), dragUp(10), release()},
     0.5f,
     {b(), c(0.5f), e()}},
    {"control click at the default does nothing",
     0.5f,
     0.5f,
     {pressWith(left, control), dragUp(10), release()},
     0.5f,
     {}},
    {"control shift starts a fine drag",
     0.5f,
     0.25f,
     {pressWith(left, controlShift), dragUp(10, controlShift), release()},
     fine10,
     {b(), c(fine10), e()}},
    {"right button is left to the editor", 0.5f, 0.5f, {pressWith(right), dragUp(10)}, 0.5f, {}},
    {"cancel resends an undrawn value and ends the edit",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(10), cancelTracking()},
     up10,
     {b(), c(up10), c(up10), e()}},
    {"cancel after a drawn value only ends the edit",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(10), redraw(), cancelTracking()},
     up10,
     {b(), c(up10), e()}},
    {"cancel without a drag does nothing", 0.5f, 0.5f, {cancelTracking()}, 0.5f, {}},
    {"a second press without a release opens no second edit",
     0.5f,
     0.5f,
     {pressWith(left), pressWith(left), dragUp(10), release()},
     up10,
     {b(), c(up10), e()}},
    {"drag stays pressed until released",
     0.5f,
     0.5f,
     {pressWith(left), dragUp(10)},
     up10,
     {b(), c(up10)},
     true},
  };
}

class KnobGesture : public WidgetFixture {};

TEST_F(KnobGesture, TableOfGestures)
{
  // Each row gets a knob of its own in the shared frame, so no drag state or default carries over
  // to the next row.
  for (const auto &tc : gestureCases()) {
    SCOPED_TRACE(tc.name);
    auto knob = add(new TextKnob<Linear>(knobRect, &recorder, tag, font, *palette, unitScale));
    knob->setValue(tc.start);
    knob->setDefaultValue(tc.defaultValue);
    render(); // what is drawn is what the knob compares against
    // Forgets anything the preparation may have reported, including the release that ended an
    // earlier row.
    recorder.calls.clear();

    // Kept across the steps, so successive moves add up as one path.
    CPoint pointer = knobCentre;
    for (const auto &s : tc.steps) {
      switch (s.kind) {
        case Step::down: down(pointer, s.buttons, s.mods); break;
        case Step::moveBy:
          // Screen y grows downwards, so an upward drag subtracts.
          pointer.y -= s.amount;
          // A distance of 0 stands for a sideways move. Fifteen pixels keep the pointer inside the
          // knob, at x = 65.
          if (s.amount == 0) pointer.x += 15;
          move(pointer, s.buttons, s.mods);
          break;
        case Step::up: up(pointer, s.buttons, s.mods); break;
        case Step::wheel: Offscreen::wheel(*frame, pointer, s.amount); break;
        case Step::cancel: cancel(); break;
        case Step::idle: idle(); break;
      }
    }
    // Compared exactly, which works because the expectations are rounded the way the knob rounds.
    EXPECT_EQ(knob->getValue(), tc.expected);
    EXPECT_EQ(recorder.calls, tc.calls);
    EXPECT_EQ(knob->pressed(), tc.pressedAfter);
    // Being pressed and having an edit open must go together: an edit left open would keep the
    // host waiting for its end.
    EXPECT_EQ(knob->isEditing(), tc.pressedAfter);

    // Lets go of the button after the checks, so that the knob is not removed in mid-drag.
    if (tc.pressedAfter) up(pointer, left);
    // The knob may be gone after this, so it is not used again.
    frame->removeView(knob);
  }
}

TEST_F(KnobGesture, SensitivitiesAreSinglePrecisionConstantsWidened)
{
  // Never added to a frame, since only the initial settings are read.
  TextKnob<Linear> knob(knobRect, &recorder, tag, font, *palette, unitScale);
  EXPECT_EQ(knob.sensitivity, dragStep);
  EXPECT_EQ(knob.lowSensitivity, fineStep);
  EXPECT_EQ(knob.wheelSensitivity, 0.0004);
  EXPECT_TRUE(knob.wantsFocus());

  KnobBase base(knobRect, &recorder, tag, *palette);
  EXPECT_EQ(base.sensitivity, 0.004);
  // The base class has a ratio of five between normal and fine, not the ten of the text knob.
  EXPECT_EQ(base.lowSensitivity, 0.0008);
}

TEST_F(KnobGesture, CustomSensitivityOfOnePixel)
{
  // One pixel of the seed knob moves 2^-13, and 2^-24 with Shift.
  auto knob = add(new TextKnob<Linear>(knobRect, &recorder, tag, font, *palette, unitScale));
  // Powers of two keep the sums exact. Between 0.5 and 1 neighbouring floats are 2^-24 apart, so
  // the fine step is the smallest change the value can hold.
  knob->sensitivity = std::ldexp(1.0, -13);
  knob->lowSensitivity = std::ldexp(1.0, -24);
  knob->setValue(0.5f);
  render();
  down(knobCentre, left);
  move(CPoint(knobCentre.x, knobCentre.y - 1), left);
  EXPECT_EQ(knob->getValue(), 0.5f + std::ldexp(1.0f, -13));
  // Two pixels above the press but one above the last move, so just one fine step is added to the
  // earlier coarse one.
  move(CPoint(knobCentre.x, knobCentre.y - 2), left, shift);
  EXPECT_EQ(knob->getValue(), 0.5f + std::ldexp(1.0f, -13) + std::ldexp(1.0f, -24));
  up(knobCentre, left);
}

TEST_F(KnobGesture, EnterAndExitFollowThePointerAndCancelClearsHover)
{
  auto knob = add(new TextKnob<Linear>(knobRect, &recorder, tag, font, *palette, unitScale));
  move(knobCentre);
  EXPECT_TRUE(knob->mouseEntered());
  move(CPoint(300, 150));
  EXPECT_FALSE(knob->mouseEntered());
  move(knobCentre);
  down(knobCentre, left);
  // The pointer is still over the knob, yet cancelling clears the hover as well as the press.
  cancel();
  EXPECT_FALSE(knob->mouseEntered());
  EXPECT_FALSE(knob->pressed());
}

TEST_F(KnobGesture, CopyKeepsSettingsAndSharesTheFont)
{
  TextKnob<Linear, Style::accent> knob(knobRect, &recorder, tag, font, *palette, unitScale, true);
  knob.precision = 3;
  knob.offset = -2;
  knob.sensitivity = 0.25;
  knob.setValue(0.75f);
  // Counted after the first knob took its reference, so the increase of one belongs to the copy.
  const int32_t refs = font->getNbReference();
  // Takes over the reference that newCopy() returns. Adding another would leave the copy alive
  // after the test.
  SharedPointer<CView> copy(knob.newCopy(), false);
  auto *k = dynamic_cast<TextKnob<Linear, Style::accent> *>(copy.get());
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->precision, 3);
  EXPECT_EQ(k->offset, -2);
  EXPECT_EQ(k->sensitivity, 0.25);
  EXPECT_TRUE(k->showsDecibel());
  EXPECT_EQ(k->getValue(), 0.75f);
  EXPECT_EQ(k->getTag(), tag);
  EXPECT_EQ(font->getNbReference(), refs + 1);
}

// Texts ---------------------------------------------------------------------------------

struct TextCase {
  // What the scale returns, before decibel conversion and offset.
  double mapped;
  bool isDecibel;
  int32_t precision;
  int32_t offset;
  const char *text;
};

TEST(KnobText, TableOfTexts)
{
  const double inf = std::numeric_limits<double>::infinity();
  // With precision 0 the number is floored, not rounded: 2.9 gives 2 and -0.5 gives -1. The offset
  // is added to the value, so 7 - 12 is -5, and minus infinity stays what it is. In decibel mode
  // the value is an amplitude: 1 is 0 dB, 0.5 is 20 log10(0.5) = -6.02, and 0 has no finite level.
  const TextCase cases[] = {
    {0.25, false, 5, 0, "0.25000"},
    {7, false, 0, -12, "-5"},
    {1, true, 5, 0, "0.00000"},
    {0, true, 5, 0, "-inf"},
    {0, true, 0, 0, "-inf"},
    {2.9, false, 0, 0, "2"},
    {-0.5, false, 0, 0, "-1"},
    {0, false, 0, 1, "1"},
    {0.5, true, 2, 0, "-6.02"},
    {1234567.25, false, 1, 0, "1234567.2"}, // no thousands separators; ties go to even
    {440, false, 0, 100, "540"},
    {-inf, false, 0, 3, "-inf"},
  };
  for (const auto &tc : cases) {
    SCOPED_TRACE(tc.text);
    EXPECT_EQ(knobText(tc.mapped, tc.isDecibel, tc.precision, tc.offset), tc.text);
  }
}

TEST(KnobText, IgnoresTheGlobalLocale)
{
  // Swaps point and comma and groups by three, so a formatter that followed the global locale
  // would write 12.345,50.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
  };
  // The new locale owns the facet and deletes it, so there is no delete here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  const std::string text = knobText(12345.5, false, 2, 0);
  // Restored before the check, so that neither a failure message nor a later test is formatted
  // with these marks.
  std::locale::global(previous);
  EXPECT_EQ(text, "12345.50");
}

class KnobDrawing : public WidgetFixture {
protected:
  // Takes the same texts by the full way, from normalized value through scale and drawing. The
  // string is copied out before the knob leaves the frame.
  template<typename Scale>
  std::string drawnText(const Scale &scale, float normalized, bool isDecibel, int32_t precision,
                        int32_t offset)
  {
    auto knob =
      add(new TextKnob<Scale>(knobRect, &recorder, tag, font, *palette, scale, isDecibel));
    knob->setValue(normalized);
    knob->precision = precision;
    knob->offset = offset;
    render();
    std::string text = knob->getText();
    frame->removeView(knob);
    return text;
  }
};

TEST_F(KnobDrawing, TextsThroughTheScale)
{
  EXPECT_EQ(drawnText(unitScale, 0.25f, false, 5, 0), "0.25000");
  // Seventeen whole numbers, 0 to 16, share the range equally. The value 7.5 / 17 lies in the
  // middle of the share of 7, away from the edges where float rounding could tip it, and 7 - 12 is
  // -5.
  EXPECT_EQ(drawnText(UInt(16), 7.5f / 17, false, 0, -12), "-5");
  EXPECT_EQ(drawnText(Decibel(-40, 0, false), 1.0f, true, 5, 0), "0.00000");
  // The last scale argument makes the lower end true silence, an amplitude of 0, instead of -40
  // dB.
  EXPECT_EQ(drawnText(Decibel(-40, 0, true), 0.0f, true, 5, 0), "-inf");
  EXPECT_EQ(drawnText(Decibel(-40, 0, true), 0.0f, true, 0, 0), "-inf");
  // Four units from -1: 0.975 * 4 - 1 = 2.9, floored to 2. The next value gives -0.5, floored to
  // -1.
  EXPECT_EQ(drawnText(Linear(-1, 3), 0.975f, false, 0, 0), "2");
  EXPECT_EQ(drawnText(Linear(-1, 3), 0.125f, false, 0, 0), "-1");
  EXPECT_EQ(drawnText(UInt(16), 0.0f, false, 0, 1), "1");
}

TEST_F(KnobDrawing, FrameFillAndCentredNumber)
{
  auto knob = add(new TextKnob<Linear>(knobRect, &recorder, tag, font, *palette, unitScale));
  knob->setValue(0.5f);
  knob->precision = 2;
  render();
  // One-pixel frame on the outermost pixels, fill inside, frame background outside.
  EXPECT_EQ(pixel(10, 20), TestColor::border);
  EXPECT_EQ(pixel(89, 20), TestColor::border);
  EXPECT_EQ(pixel(50, 10), TestColor::border);
  EXPECT_EQ(pixel(50, 29), TestColor::border);
  EXPECT_EQ(pixel(11, 20), TestColor::boxBackground);
  EXPECT_EQ(pixel(12, 12), TestColor::boxBackground);
  EXPECT_EQ(pixel(9, 20), TestColor::background);
  EXPECT_EQ(pixel(50, 30), TestColor::background);

  // Two pixels in from the edges, so that the frame is not taken for part of the number.
  const CRect ink = inkBounds(CRect(12, 12, 88, 28));
  ASSERT_FALSE(ink.isEmpty()) << "no number drawn";
  EXPECT_NEAR(ink.getCenter().x, 50, 1.5);
  EXPECT_NEAR(ink.getCenter().y, 20, 2.0);
  EXPECT_GT(ink.getWidth(), 12); // "0.50" is several glyphs wide
  EXPECT_FALSE(knob->isDirty());
  // Drawing brings the old value up to the current one, which is the state the gesture tests start
  // from.
  EXPECT_EQ(knob->getOldValue(), 0.5f);
}

TEST_F(KnobDrawing, HoverFrameUsesTheStyleHighlight)
{
  struct Case {
    CView *knob;
    CColor colour;
  };
  // Three knobs side by side with a gap between them, so that hovering one cannot touch another.
  const Case cases[] = {
    {new TextKnob<Linear, Style::main>(CRect(10, 10, 90, 30), &recorder, 1, font, *palette,
                                       unitScale),
     TestColor::highlightMain},
    {new TextKnob<Linear, Style::accent>(CRect(110, 10, 190, 30), &recorder, 2, font, *palette,
                                         unitScale),
     TestColor::highlightAccent},
    {new TextKnob<Linear, Style::warning>(CRect(210, 10, 290, 30), &recorder, 3, font, *palette,
                                          unitScale),
     TestColor::highlightWarning},
  };
  for (const auto &c : cases) add(c.knob);
  render();
  for (const auto &c : cases) {
    const CRect r = c.knob->getViewSize();
    EXPECT_EQ(pixel(r.left, r.top + 10), TestColor::border);
    move(CPoint(r.left + 40, r.top + 10));
    // The move alone changes only the state; the new frame colour appears in the picture with the
    // next drawing.
    idle();
    EXPECT_EQ(pixel(r.left, r.top + 10), c.colour);
    EXPECT_EQ(pixel(r.right - 1, r.top + 10), c.colour);
    EXPECT_EQ(pixel(r.left + 1, r.top + 10), TestColor::boxBackground);
    // Right of the last knob, which ends at x = 290, and below all three.
    move(CPoint(300, 150));
    idle();
    EXPECT_EQ(pixel(r.left, r.top + 10), TestColor::border);
  }
}

TEST_F(KnobDrawing, ValueFromOutsideRedrawsTheNumber)
{
  auto knob = add(new TextKnob<Linear>(knobRect, &recorder, tag, font, *palette, unitScale));
  knob->precision = 1;
  knob->setValue(0.5f);
  render();
  EXPECT_EQ(knob->getText(), "0.5");
  knob->setValue(0.25f); // as the editor does for host automation
  // Marks the knob's area for redrawing, and the text is renewed when idle() draws it.
  knob->invalid();
  idle();
  // 0.25 lies exactly between 0.2 and 0.3, and the tie goes to the even digit.
  EXPECT_EQ(knob->getText(), "0.2");
}

} // namespace
} // namespace VantrelTest
