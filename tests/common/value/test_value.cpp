// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/value/value.hpp"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>

using namespace Steinberg;
using SomeDSP::DecibelScale;
using SomeDSP::LinearScale;
using SomeDSP::UIntScale;

namespace {
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// With a maximum of 2 the normalized range covers the integers 0, 1 and 2, so 0.5 lands on 1.
const UIntScale<double> max2(2);
const UIntScale<double> max1(1);
const UIntScale<double> max900(900);
const LinearScale<double> linear(-120, 200);
// Bounds are in decibels, but the values taken and given are amplitudes: 60 dB is 10^(60/20) =
// 1000. The lower end gives amplitude 0 here, not the 0.001 that -60 dB would be.
const DecibelScale<double> decibel(-60, 60, true);
} // namespace

TEST(UIntValue, SetOperationsLimitToRange)
{
  struct Case {
    const char *what;
    // A lambda without captures converts to this plain pointer; the lambdas can still name qnan
    // and inf because those live at namespace scope.
    void (*set)(UIntValue &);
    uint32_t expected;
  };
  const Case cases[] = {
    {"normalized 1", [](UIntValue &v) { v.setFromNormalized(1.0); }, 2},
    {"normalized 0.5", [](UIntValue &v) { v.setFromNormalized(0.5); }, 1},
    {"normalized -0.3", [](UIntValue &v) { v.setFromNormalized(-0.3); }, 0},
    {"normalized 1.7", [](UIntValue &v) { v.setFromNormalized(1.7); }, 2},
    {"normalized NaN gives 0", [](UIntValue &v) { v.setFromNormalized(qnan); }, 0},
    {"normalized -NaN gives 0", [](UIntValue &v) { v.setFromNormalized(-qnan); }, 0},
    {"int 5", [](UIntValue &v) { v.setFromInt(5); }, 2},
    {"float 1.9", [](UIntValue &v) { v.setFromFloat(1.9); }, 1},
    {"float negative", [](UIntValue &v) { v.setFromFloat(-7.0); }, 0},
    {"float NaN", [](UIntValue &v) { v.setFromFloat(qnan); }, 0},
    {"float huge", [](UIntValue &v) { v.setFromFloat(1e300); }, 2},
    {"float inf", [](UIntValue &v) { v.setFromFloat(inf); }, 2},
  };
  for (const auto &c : cases) {
    // A fresh value for each case, starting at 1, so a result of 0 or 2 can only come from the
    // setter under test.
    UIntValue v(1, max2, "x", 1);
    c.set(v);
    EXPECT_EQ(v.getInt(), c.expected) << c.what;
  }
  // With a maximum of 1 the value acts as a switch that turns at 0.5 exactly.
  UIntValue b(0, max1, "b", 1);
  b.setFromNormalized(0.5);
  EXPECT_EQ(b.getInt(), 1u);
  b.setFromNormalized(0.49);
  EXPECT_EQ(b.getInt(), 0u);
}

TEST(DoubleValue, SetOperationsLimitToScaleBounds)
{
  // The first argument is normalized here, while UIntValue takes its default as a raw integer:
  // -120 + 0.5 * 320 = 40.
  DoubleValue<LinearScale<double>> v(0.5, linear, "x", 1);
  EXPECT_DOUBLE_EQ(v.getDouble(), 40.0);
  v.setFromFloat(qnan);
  EXPECT_EQ(v.getDouble(), 200.0); // NaN is not <= the upper bound
  v.setFromFloat(-1e9);
  EXPECT_EQ(v.getDouble(), -120.0);
  EXPECT_EQ(v.getInt(), 0u); // negative raw never reaches an undefined conversion
  // 40 is both the value before the call and the one the default gives, so -120 below rules out an
  // ignored write as well as a fall back to the default.
  v.setFromFloat(40.0);
  v.setFromNormalized(qnan);
  EXPECT_EQ(v.getDouble(), -120.0); // the value for 0, not the default
  v.setFromFloat(40.0);
  v.setFromNormalized(-qnan);
  EXPECT_EQ(v.getDouble(), -120.0);
  v.setFromNormalized(-inf);
  EXPECT_EQ(v.getDouble(), -120.0);
  v.setFromInt(7);
  EXPECT_EQ(v.getInt(), 7u);
  EXPECT_FLOAT_EQ(v.getFloat(), 7.0f);

  DoubleValue<DecibelScale<double>> d(0.5, decibel, "g", 1);
  // -3 is an amplitude, not decibels, so it lies below the range and is limited to 0.
  d.setFromFloat(-3);
  EXPECT_EQ(d.getDouble(), 0.0);
  d.setFromFloat(1e9);
  EXPECT_NEAR(d.getDouble(), 1000.0, 1e-9);
  EXPECT_EQ(d.getNormalized(), 1.0);
}

TEST(Value, ShortStreamAssignsNothing)
{
  // Five bytes are too few for the 8 of a double, and from offset 2 the remaining three are too
  // few for a 32-bit integer. Each value must keep its default rather than take a partial read.
  MemoryStream stream;
  const char bytes[5] = {1, 2, 3, 4, 5};
  int32 written = 0;
  stream.write(const_cast<char *>(bytes), 5, &written);

  DoubleValue<LinearScale<double>> v(0.25, linear, "x", 1);
  UIntValue u(1, max2, "u", 1);
  // Writing left the position at the end; without the rewind the read would meet no bytes at all
  // instead of too few.
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  IBStreamer s(&stream, kLittleEndian);
  EXPECT_EQ(v.setState(s), kResultFalse);
  EXPECT_DOUBLE_EQ(v.getNormalized(), 0.25);

  stream.seek(2, IBStream::kIBSeekSet, nullptr);
  EXPECT_EQ(u.setState(s), kResultFalse);
  EXPECT_EQ(u.getInt(), 1u);
}

TEST(ScaledParameter, HostTextsAndTypedTexts)
{
  Vst::ParameterContainer container;
  const LinearScale<double> unit(0, 1);
  const DecibelScale<double> rate(-40, 40, false);
  DoubleValue<DecibelScale<double>> gain(0.5, decibel, "gain", 1);
  UIntValue a4(340, max900, "pitchA4Hz", 1);
  const UIntScale<double> slide(2);
  UIntValue slideType(0, slide, "slideType", 1);
  DoubleValue<LinearScale<double>> ratio(0, unit, "ratio", 1);
  DoubleValue<DecibelScale<double>> interp(1, rate, "interp", 1);
  // Ids are set before the parameters are added, because the container looks them up by id below.
  gain.setId(1);
  a4.setId(8);
  slideType.setId(14);
  ratio.setId(17);
  interp.setId(38);
  for (ValueInterface *v :
       std::initializer_list<ValueInterface *>{&gain, &a4, &slideType, &ratio, &interp})
    ASSERT_EQ(v->addParameter(container), kResultOk);

  auto text = [&](uint32_t tag) {
    Vst::String128 s;
    auto p = container.getParameter(tag);
    // The default goes in as its normalized value, so 340 of 900 must survive the way to 0..1 and
    // back to print as 340.
    p->toString(p->getInfo().defaultNormalizedValue, s);
    std::string out;
    for (int i = 0; s[i]; ++i) out.push_back(char(s[i]));
    return out;
  };
  EXPECT_EQ(text(1), "1.0000000000000000");
  EXPECT_EQ(text(8), "340.0000000000000000");
  EXPECT_EQ(container.getParameter(8)->getPrecision(), 16);

  struct Typed {
    uint32_t tag;
    const char *text;
    bool accepted;
    double normalized;
  };
  // Typed text is a plain value, limited and then normalized. For tag 14, with maximum 2, "7.9" is
  // limited to 2 and gives 1.0, while "1.9" drops its fraction to 1 and gives 0.5. For tag 38 the
  // top is 40 dB, amplitude 100, so "2000" gives 1.0. Leading space and a trailing unit are passed
  // over, but text with no finite number is refused.
  const Typed typed[] = {
    {17, "0.5", true, 0.5}, {38, "2000", true, 1.0},  {14, "7.9", true, 1.0},
    {14, "1.9", true, 0.5}, {14, "-3", true, 0.0},    {14, "nan", false, -1},
    {17, "inf", false, -1}, {17, "-INF", false, -1},  {17, "abc", false, -1},
    {17, "", false, -1},    {14, "1e300", true, 1.0}, {17, " 0.25dB", true, 0.25},
  };
  for (const auto &t : typed) {
    // Zero-filled because the loop below copies no terminator.
    Vst::String128 s{};
    for (int i = 0; t.text[i]; ++i) s[i] = Vst::TChar(t.text[i]);
    // -1 lies outside 0..1, so a refused text that still wrote a result would show.
    double out = -1;
    EXPECT_EQ(container.getParameter(t.tag)->fromString(s, out), t.accepted) << t.text;
    EXPECT_DOUBLE_EQ(out, t.normalized) << t.text;
  }
  auto p = container.getParameter(14);
  EXPECT_EQ(p->toPlain(1.0), 2.0);
  EXPECT_EQ(p->toNormalized(qnan), 0.0);
  EXPECT_EQ(p->toNormalized(-1e30), 0.0);
  EXPECT_STREQ(p->isA(), "ScaledParameter");
  EXPECT_TRUE(p->isTypeOf("Parameter"));
  EXPECT_TRUE(p->isTypeOf("FObject"));
}

// A host form gives the host parameter its names, unit, steps and texts: the text of a value
// limited to 0..1 (NaN as 0), typed text as UTF-8, titles in UTF-16 whatever their script.
TEST(ScaledParameter, AHostFormNamesItAndMakesItsTexts)
{
  // The form is declared before the container and the value, so it outlives both: its texts are
  // still asked for after the parameter is added.
  struct Form final : HostForm {
    std::string title(uint32_t id) const override
    {
      // The literal is split because a hex escape takes every hex digit that follows, and the "e"
      // would become part of \x9F.
      return "Gr\xC3\xB6\xC3\x9F"
             "e "
        + std::to_string(id);
    }
    std::string shortTitle(uint32_t) const override
    {
      return "Gr\xC3\xB6\xC3\x9F"
             "e";
    }
    std::string units(uint32_t) const override { return "\xC2\xB5s"; }
    int32_t stepCount(uint32_t) const override { return 2; }
    std::string text(uint32_t id, double normalized) const override
    {
      return std::to_string(id) + ":" + std::to_string(normalized);
    }
    bool read(uint32_t, const std::string &text, double &normalized) const override
    {
      // The same text as the UTF-16 one typed below, so a match shows that the conversion to UTF-8
      // kept the characters beyond ASCII.
      if (text != "\xE2\x88\x92zwei \xC2\xB5s") return false;
      normalized = 1.0;
      return true;
    }
  } form;
  Vst::ParameterContainer container;
  UIntValue slide(0, max2, "slideType", 1, &form);
  slide.setId(14);
  ASSERT_EQ(slide.addParameter(container), kResultOk);
  auto *p = container.getParameter(14);
  ASSERT_NE(p, nullptr);
  auto narrow = [](const Vst::TChar *s) {
    std::u16string wide;
    // Copied into a u16string so that EXPECT_EQ compares contents, not array addresses.
    for (int i = 0; s[i]; ++i) wide.push_back(char16_t(s[i]));
    return wide;
  };
  EXPECT_EQ(narrow(p->getInfo().title), u"Gr\u00F6\u00DFe 14");
  EXPECT_EQ(narrow(p->getInfo().shortTitle), u"Gr\u00F6\u00DFe");
  EXPECT_EQ(narrow(p->getInfo().units), u"\u00B5s");
  EXPECT_EQ(p->getInfo().stepCount, 2);
  EXPECT_EQ(p->getInfo().flags, 1);

  Vst::String128 s{};
  // The form prints whatever it receives, so "1.000000" shows that 1.7 was limited before the
  // call.
  p->toString(1.7, s);
  EXPECT_EQ(narrow(s), u"14:1.000000");
  p->toString(qnan, s);
  EXPECT_EQ(narrow(s), u"14:0.000000");

  const std::u16string typed = u"\u2212zwei \u00B5s";
  Vst::String128 in{};
  std::copy(typed.begin(), typed.end(), in);
  double out = -1;
  EXPECT_TRUE(p->fromString(in, out));
  EXPECT_EQ(out, 1.0);
  const Vst::String128 other = {'z', 'w', 'e', 'i', 0};
  // Reset from the 1.0 accepted above, so the check can tell that a refusal leaves the result
  // alone.
  out = -1;
  EXPECT_FALSE(p->fromString(other, out));
  EXPECT_EQ(out, -1);
  EXPECT_FALSE(p->fromString(nullptr, out));
}
