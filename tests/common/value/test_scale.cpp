// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dsp/scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SomeDSP;

namespace {
// Pins how the SomeDSP scales turn a normalized 0..1 value into a real one and back. Most tests
// build a scale and give checkMaps one case list per direction, with NaN and out-of-range inputs
// beside ordinary ones. A tolerance of 0 asks for the exact result, and a NaN result fails at any
// tolerance.
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

struct MapCase {
  double in;
  double expected;
  double tolerance;
};

template<typename Scale>
void checkMaps(const Scale &s, std::initializer_list<MapCase> maps,
               std::initializer_list<MapCase> invmaps)
{
  for (const auto &c : maps)
    EXPECT_NEAR(double(s.map(c.in)), c.expected, c.tolerance) << "map(" << c.in << ")";
  for (const auto &c : invmaps)
    EXPECT_NEAR(s.invmap(c.in), c.expected, c.tolerance) << "invmap(" << c.in << ")";
}
} // namespace

TEST(LinearScale, MapLimitsResultAndInvmapClamps)
{
  // The range spans 320, so 0.5 maps to -120 + 160 = 40, and -12 maps back to 108 / 320 = 0.3375.
  LinearScale<double> s(-120, 200);
  checkMaps(s, {{1.2, 200, 0}, {-0.1, -120, 0}, {0.5, 40, 1e-12}, {qnan, 200, 0}},
            {{-12, 0.3375, 1e-15}, {500, 1, 0}, {-500, 0, 0}, {qnan, 0, 0}});
  EXPECT_EQ(s.getMin(), -120);
  EXPECT_EQ(s.getMax(), 200);
}

TEST(DecibelScale, MinToZeroAndBounds)
{
  // Halfway between -60 and 60 dB is 0 dB, a gain of 1. With the last argument true, 0 maps to
  // exactly 0 instead of the -60 dB gain of 0.001.
  DecibelScale<double> s(-60, 60, true);
  checkMaps(s, {{0, 0, 0}, {0.5, 1, 1e-12}, {1, 1000, 1e-9}, {-1, 0, 0}, {qnan, 0, 0}},
            {{0, 0, 0}, {1, 0.5, 1e-15}, {-3, 0, 0}, {1e6, 1, 0}, {qnan, 0, 0}});
  EXPECT_EQ(s.getMin(), 0);
  EXPECT_NEAR(s.getMax(), 1000, 1e-9);

  DecibelScale<double> t(-80, 40, false);
  checkMaps(t, {{0, 0.0001, 1e-18}, {1.0 / 3.0, 0.01, 1e-15}, {-5, 0.0001, 1e-18}}, {});
  EXPECT_NEAR(t.getMin(), 0.0001, 1e-18);

  DecibelScale<double> u(-80, 40, true);
  EXPECT_EQ(u.map(0), 0.0);
  EXPECT_NEAR(u.map(1e-9), 1e-4, 1e-4 * 1e-7);
  EXPECT_EQ(u.getMin(), 0.0);
  EXPECT_DOUBLE_EQ(u.invmapDB(0), 80.0 / 120.0);
  EXPECT_EQ(u.invmapDB(100), 1.0);
}

TEST(NegativeDecibelScale, FeedbackApproachesOneFinely)
{
  // The decibels measure the distance from 1: 0.2 stands for -20 dB, which is 0.1, so the result
  // is 0.9.
  NegativeDecibelScale<double> s(-100, 0, 1, true);
  checkMaps(s, {{0, 0, 0}, {0.2, 0.9, 1e-12}, {1, 1, 0}, {0.6, 1 - 1e-3, 1e-12}},
            {{1, 1, 0}, {0, 0, 0}, {0.9, 0.2, 1e-12}, {2, 1, 0}, {-5, 0, 0}});
  EXPECT_EQ(s.map(1.0), 1.0);
  EXPECT_EQ(s.getMin(), 0.0);
  EXPECT_EQ(s.getMax(), 1.0);
}

TEST(UIntScale, EqualIntervalsPerInteger)
{
  // Three integers share 0..1 in equal thirds, so 0.33 still gives 0 and 0.34 gives 1.
  UIntScale<double> s(2);
  checkMaps(s, {{0.33, 0, 0}, {0.34, 1, 0}, {0.67, 2, 0}, {1, 2, 0}, {qnan, 0, 0}, {-1, 0, 0}},
            {{1, 0.5, 0}, {2, 1, 0}});
  EXPECT_EQ(s.fromReal(qnan), 0u);
  EXPECT_EQ(s.fromReal(-3.5), 0u);
  EXPECT_EQ(s.fromReal(1.9), 1u);
  EXPECT_EQ(s.fromReal(1e300), 2u);
}

TEST(UIntScale, SeedRangeRoundTripsEveryInteger)
{
  UIntScale<double> s(8388608);
  // FAIL leaves at the first mismatch; an EXPECT here could print millions of lines.
  for (uint32_t v = 0; v <= 8388608u; ++v) {
    if (s.map(s.invmap(double(v))) != v) {
      FAIL() << "integer " << v << " does not survive the round trip";
    }
  }
  EXPECT_EQ(s.map(1.0), 8388608u);
}
