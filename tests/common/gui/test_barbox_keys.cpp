// SPDX-License-Identifier: GPL-3.0-or-later
// Bar box key commands on plain vectors: deterministic commands as a table, random ones by
// their bounds, plus the snapshot ring.
#include "common/gui/barboxcommands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace Steinberg::Vst::BarCommands;

namespace {

// Owns the vectors behind a BarArray, so a test can set up a box, send it keys and read the
// results back from value and locked. The two scratch vectors start empty and live as long as the
// box, so later presses get them as the earlier ones left them.
struct Bars {
  Values value;
  Values defaultValue;
  Locks locked;
  Values activeScratch;
  Values lockedScratch;

  // Defaults and locks may be passed empty: the defaults then become 0.5 for each bar and no bar
  // is locked. A box with no bars keeps all its vectors empty.
  Bars(Values v, Locks l, Values d = {})
    : value(std::move(v)), defaultValue(std::move(d)), locked(std::move(l))
  {
    // The size comes from the member value, because the parameter v has already been moved from.
    if (defaultValue.empty()) defaultValue.assign(value.size(), 0.5);
    if (locked.empty()) locked.assign(value.size(), 0);
  }

  // Builds a new BarArray for each press, so the zero level can differ from one press to the next.
  // k is passed on unchecked, which lets tests point past the last bar.
  KeyResult press(size_t k, char32_t key, bool shift, double z)
  {
    BarArray bars{value, defaultValue, locked, activeScratch, lockedScratch, z};
    return applyKey(bars, k, key, shift);
  }
};

// One row of the table: a starting box, one key press and the values it must leave. defaultValue
// stands last with an initializer so that rows can omit it; Bars then fills in 0.5.
struct KeyCase {
  const char *what;
  char32_t key;
  bool shift;
  Values value;
  Locks locked;
  size_t k;
  double zeroLevel;
  Values expected;
  Values defaultValue = {};
};

// F averages a bar with its two neighbours, taking the zero level beyond the edges and reading
// results already written: {0.9, 0, 0} gives 0.9/3 = 0.3, then 0.3/3 = 0.1, then 0.1/3. Shift+F
// subtracts half the neighbours' sum instead: 0.8 - (0 + 0.2)/2 = 0.7. Scaling acts on the
// distance from the zero line, so at level 0.5 key 1 turns 0 into 0.5 - 0.5 * 0.9 = 0.05. Digit
// steps count locked bars too: key 3 from bar 0 lands on bars 0 and 3 even if bar 0 is locked.
const KeyCase keyCases[] = {
  {"A mirrors k, k+2",
   U'a',
   false,
   {0.2, 0.9, 0.6, 0.1, 0.3},
   {},
   1,
   0.5,
   {0.2, 0.1, 0.6, 0.9, 0.3}},
  {"Shift+A is A", U'a', true, {0.2, 0.9, 0.6, 0.1, 0.3}, {}, 1, 0.5, {0.2, 0.1, 0.6, 0.9, 0.3}},
  {"A skips a lock", U'a', false, {0.2, 0.9, 0.6, 0.1}, {0, 0, 0, 1}, 1, 0.5, {0.2, 0.1, 0.6, 0.1}},
  {"A clamps below zero", U'a', false, {0.2, 0.4}, {}, 0, 0.0, {0.0, 0.4}},
  {"D resets all bars, not only from k",
   U'd',
   false,
   {0.1, 0.2, 0.3},
   {0, 1, 0},
   2,
   0.0,
   {0.5, 0.2, 0.7},
   {0.5, 0.6, 0.7}},
  {"D clamps a default", U'd', false, {0.1}, {}, 0, 0.0, {1.0}, {1.5}},
  {"Shift+D from first unlocked bar, 0.8 -> 0",
   U'd',
   true,
   {0.3, 0.0, 0.8, 0.1},
   {0, 1, 0, 0},
   1,
   0.0,
   {0.3, 0.0, 0.0, 0.0}},
  {"Shift+D 0 -> 0.5", U'd', true, {0.3, 0.0, 0.9}, {}, 1, 0.0, {0.3, 0.5, 0.5}},
  {"Shift+D 0.5 -> 1", U'd', true, {0.3, 0.5, 0.2}, {}, 1, 0.0, {0.3, 1.0, 1.0}},
  {"Shift+D with every bar from k locked",
   U'd',
   true,
   {0.3, 0.5, 0.2},
   {0, 1, 1},
   1,
   0.0,
   {0.3, 0.5, 0.2}},
  {"Shift+E scales by 0.9 + 0.1 (i+1)/n",
   U'e',
   true,
   {1, 1, 1, 1},
   {},
   0,
   0.0,
   {0.925, 0.95, 0.975, 1.0}},
  {"Shift+E around a zero line", U'e', true, {0.1, 0.9}, {}, 0, 0.5, {0.5 - 0.4 * 0.95, 0.9}},
  {"F runs in place", U'f', false, {0.9, 0.0, 0.0}, {}, 0, 0.0, {0.3, 0.1, 0.1 / 3}},
  {"F on a ramp", U'f', false, {0.3, 0.6, 0.9}, {}, 0, 0.0, {0.3, 0.6, 0.5}},
  {"F reads a locked neighbour",
   U'f',
   false,
   {1.0, 0.5, 0.5},
   {0, 1, 0},
   0,
   0.5,
   {0.5 + 0.5 / 3, 0.5, 0.5}},
  {"F from k", U'f', false, {0.9, 0.0, 0.0}, {}, 1, 0.0, {0.9, 0.3, 0.1}},
  {"Shift+F", U'f', true, {0.2, 0.8, 0.2}, {}, 0, 0.0, {0.0, 0.7, 0.0}},
  {"Shift+F around a zero line", U'f', true, {0.5, 0.9, 0.5}, {}, 0, 0.5, {0.3, 1.0, 0.25}},
  {"I mirrors inside each side",
   U'i',
   false,
   {0.9, 0.6, 0.2, 0.4},
   {},
   0,
   0.5,
   {0.6, 0.9, 0.4, 0.2}},
  {"I with a bar on the zero line", U'i', false, {0.5, 0.8, 0.7}, {}, 0, 0.5, {0.8, 0.5, 0.6}},
  {"I with no upper bar", U'i', false, {0.5, 0.2}, {}, 0, 0.5, {0.5, 0.5}},
  {"I ignores locked bars in the range",
   U'i',
   false,
   {1.0, 0.9, 0.6},
   {1, 0, 0},
   0,
   0.5,
   {1.0, 0.6, 0.9}},
  {"Shift+I", U'i', true, {0.5, 0.1}, {}, 0, 0.25, {0.75, 0.15}},
  {"N keeps the minimum", U'n', false, {0.5, 0.2}, {}, 0, 0.0, {1.0, 0.2}},
  {"N in the other order", U'n', false, {0.2, 0.5}, {}, 0, 0.0, {0.2, 1.0}},
  {"Shift+N", U'n', true, {0.5, 0.2}, {}, 0, 0.0, {1.0, 0.0}},
  {"Shift+N other order", U'n', true, {0.2, 0.5}, {}, 0, 0.0, {0.0, 1.0}},
  {"N both sides", U'n', false, {0.4, 0.1, 0.5, 0.7}, {}, 0, 0.5, {0.4, 0.0, 0.5, 1.0}},
  {"Shift+N both sides", U'n', true, {0.4, 0.1, 0.5, 0.7}, {}, 0, 0.5, {0.5, 0.0, 0.5, 1.0}},
  {"S sorts unlocked descending",
   U's',
   false,
   {0.1, 0.9, 0.5, 0.3},
   {0, 0, 1, 0},
   0,
   0.0,
   {0.9, 0.3, 0.5, 0.1}},
  {"Shift+S ascending",
   U's',
   true,
   {0.1, 0.9, 0.5, 0.3},
   {0, 0, 1, 0},
   0,
   0.0,
   {0.1, 0.3, 0.5, 0.9}},
  {"S from k", U's', false, {0.1, 0.3, 0.5, 0.9}, {}, 1, 0.0, {0.1, 0.9, 0.5, 0.3}},
  {"comma rotates back",
   U',',
   false,
   {0.1, 0.2, 0.3, 0.4, 0.5},
   {0, 0, 1, 0, 0},
   1,
   0.0,
   {0.1, 0.4, 0.3, 0.5, 0.2}},
  {"period rotates forward",
   U'.',
   false,
   {0.1, 0.2, 0.3, 0.4, 0.5},
   {0, 0, 1, 0, 0},
   1,
   0.0,
   {0.1, 0.5, 0.3, 0.2, 0.4}},
  {"Shift+period is period", U'.', true, {0.1, 0.2, 0.3}, {}, 0, 0.0, {0.3, 0.1, 0.2}},
  {"rotation of one unlocked bar",
   U',',
   false,
   {0.1, 0.2, 0.3},
   {0, 1, 0},
   1,
   0.0,
   {0.1, 0.2, 0.3}},
  {"1 scales every bar from k", U'1', false, {1, 1, 1, 0}, {}, 1, 0.5, {1, 0.95, 0.95, 0.05}},
  {"2 from bar 3",
   U'2',
   false,
   {1, 1, 1, 1, 1, 1, 1, 1},
   {},
   3,
   0.5,
   {1, 1, 1, 0.95, 1, 0.95, 1, 0.95}},
  {"9 reaches only k in a short box", U'9', false, {1, 1, 1}, {}, 0, 0.0, {0.9, 1, 1}},
  {"3 skips a locked bar", U'3', false, {1, 1, 1, 1}, {1, 0, 0, 0}, 0, 0.0, {1, 1, 1, 0.9}},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's description in
// place of a raw byte dump.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.what; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesExpectedValues)
{
  const KeyCase &c = GetParam();
  Bars bars(c.value, c.locked, c.defaultValue);
  // A recognised command reports edited even if no value changes, as in the rows where Shift+D
  // finds only locked bars or a rotation has a single free bar.
  EXPECT_EQ(bars.press(c.k, c.key, c.shift, c.zeroLevel), KeyResult::edited);
  // A fatal check, because the loop below indexes both vectors by the expected size.
  ASSERT_EQ(bars.value.size(), c.expected.size());
  // The tolerance absorbs rounding, since many expected values are themselves arithmetic, such as
  // 0.1 / 3.
  for (size_t i = 0; i < c.expected.size(); ++i)
    EXPECT_NEAR(bars.value[i], c.expected[i], 1e-12) << c.what << ", bar " << i;
}

INSTANTIATE_TEST_SUITE_P(BarCommands, KeyTable, ::testing::ValuesIn(keyCases));

TEST(BarCommands, EmphasizeLowFollowsBarIndex)
{
  Bars bars(Values(16, 1.0), {});
  bars.press(0, U'e', false, 0.0);
  // Bar i is scaled by (i + 1)^(-1/16) in this box of sixteen. For bar 0 that is a power of 1, so
  // the comparison can be exact.
  EXPECT_EQ(bars.value[0], 1.0);
  EXPECT_NEAR(bars.value[3], 0.9170040432046712, 1e-12);  // 4^-1/16
  EXPECT_NEAR(bars.value[15], 0.8408964152537145, 1e-12); // 16^-1/16

  // Pointing at bar 15 still applies the factor for index 15. Counting from k would give a factor
  // of 1 and leave 0.9 unchanged. Only the 0.4 above the zero line is scaled.
  Bars upper(Values(16, 0.9), {});
  upper.press(15, U'e', false, 0.5);
  EXPECT_EQ(upper.value[14], 0.9);
  EXPECT_NEAR(upper.value[15], 0.5 + 0.4 * 0.8408964152537145, 1e-12);
}

TEST(BarCommands, LockKeysChangeOnlyLocks)
{
  // L toggles the pointed bar alone: bar 1 goes from locked to free, then bar 2 from free to
  // locked.
  Bars bars({0.1, 0.2, 0.3}, {0, 1, 0});
  EXPECT_EQ(bars.press(1, U'l', false, 0.0), KeyResult::edited);
  EXPECT_EQ(bars.locked, (Locks{0, 0, 0}));
  bars.press(2, U'l', false, 0.0);
  EXPECT_EQ(bars.locked, (Locks{0, 0, 1}));

  // Shift+L copies the inverse of the pointed bar's lock to every bar, pointed bar included.
  bars.press(0, U'l', true, 0.0);
  EXPECT_EQ(bars.locked, (Locks{1, 1, 1}));
  // Bar 1 is locked by now, so its inverse frees the whole box.
  bars.press(1, U'l', true, 0.0);
  EXPECT_EQ(bars.locked, (Locks{0, 0, 0}));
  EXPECT_EQ(bars.value, (Values{0.1, 0.2, 0.3}));
}

TEST(BarCommands, UndoRedoAndOtherKeys)
{
  Bars bars({0.1, 0.2}, {});
  // For Z the command only returns which way to step; the values stay as they were, and the caller
  // has to act on the result.
  EXPECT_EQ(bars.press(0, U'z', false, 0.0), KeyResult::undo);
  EXPECT_EQ(bars.press(0, U'z', true, 0.0), KeyResult::redo);
  // Capital A is no command: letters are matched in lower case and Shift arrives as a separate
  // flag. The key is printed as a number because a newline would be unreadable in a failure
  // message.
  for (char32_t key : {U'q', U'0', U'x', U'A', U' ', U'\n'})
    EXPECT_EQ(bars.press(0, key, false, 0.0), KeyResult::none) << uint32_t(key);
  EXPECT_EQ(bars.value, (Values{0.1, 0.2}));
}

TEST(BarCommands, BarUnderPosition)
{
  // Four bars of width 10.
  EXPECT_EQ(barAt(0.0, 10.0, 4), 0u);
  EXPECT_EQ(barAt(9.99, 10.0, 4), 0u);
  EXPECT_EQ(barAt(10.0, 10.0, 4), 1u);
  EXPECT_EQ(barAt(-9.5, 10.0, 4), 0u); // truncation towards zero
  // An index equal to or above the bar count means no bar. Here -10 / 10 is exactly -1, the first
  // position on the left that truncation no longer pulls to 0.
  EXPECT_GE(barAt(-10.0, 10.0, 4), 4u);
  EXPECT_GE(barAt(-1e300, 10.0, 4), 4u);
  EXPECT_GE(barAt(40.0, 10.0, 4), 4u); // right edge
  EXPECT_GE(barAt(1e300, 10.0, 4), 4u);
  // Converting NaN or a huge double straight to an integer is undefined in C++, so these inputs
  // cannot rely on a plain cast.
  EXPECT_GE(barAt(std::nan(""), 10.0, 4), 4u);
  // With no bars the result 0 is itself out of range, so callers still have to compare it with the
  // count.
  EXPECT_EQ(pointedBar(5.0, std::numeric_limits<double>::infinity(), 0), 0u); // empty box

  EXPECT_EQ(pointedBar(25.0, 10.0, 4), 2u);
  // Unlike barAt, pointedBar gives a usable index for a box that has bars: positions off either
  // side select the last bar, even far to the left.
  EXPECT_EQ(pointedBar(40.0, 10.0, 4), 3u);
  EXPECT_EQ(pointedBar(-100.0, 10.0, 4), 3u);
  EXPECT_EQ(pointedBar(-1.0, 10.0, 4), 0u);

  // The signed variant takes no bar count and keeps positions outside the box distinguishable:
  // -1.5 truncates to -1, and 3.5 to 3.
  EXPECT_EQ(signedBarAt(-15.0, 10.0), -1);
  EXPECT_EQ(signedBarAt(35.0, 10.0), 3);
  EXPECT_LT(signedBarAt(-1e300, 10.0), -1000);
}

TEST(BarCommands, EmptyAndOutOfRangeIndexChangeNothing)
{
  const std::u32string keys = U"adefilnprstz,.123456789";
  for (char32_t key : keys) {
    for (bool shift : {false, true}) {
      Bars empty({}, {});
      empty.press(0, key, shift, 0.5);
      EXPECT_TRUE(empty.value.empty());

      // Index 2 is one past the end of a two-bar box.
      Bars bars({0.1, 0.7}, {});
      bars.press(2, key, shift, 0.5);
      if (key != U'd' || shift) { // D resets every bar whatever the pointer
        EXPECT_EQ(bars.value, (Values{0.1, 0.7})) << char(key) << shift;
      }
      // L and Shift+L are in the key list, so an index out of range must leave the locks alone as
      // well.
      EXPECT_EQ(bars.locked, (Locks{0, 0}));
    }
  }
}

TEST(BarCommands, LockedBarsSurviveEveryKey)
{
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  // L is left out here because it changes locks, which this test requires to stay fixed.
  const std::u32string keys = U"adefinprstz,.123456789";
  for (char32_t key : keys) {
    for (bool shift : {false, true}) {
      for (size_t k : {size_t(0), size_t(5)}) {
        Values v(24);
        Locks l(24);
        for (size_t i = 0; i < v.size(); ++i) {
          v[i] = dist(rng);
          // Locks bars 1, 4, 7 and so on, which puts locked and free bars on both sides of k = 5.
          l[i] = i % 3 == 1;
        }
        // Bars gets copies, so v and l remain the reference for the state before the press.
        Bars bars(v, l);
        bars.press(k, key, shift, 0.5);
        for (size_t i = 0; i < v.size(); ++i) {
          if (l[i]) {
            EXPECT_EQ(bars.value[i], v[i]) << char(key) << shift << " bar " << i;
          }
          // Plain D is exempt because it resets bars before k too.
          if (i < k && !(key == U'd' && !shift)) {
            EXPECT_EQ(bars.value[i], v[i]) << char(key) << shift << " bar " << i << " before k";
          }
          EXPECT_GE(bars.value[i], 0.0);
          EXPECT_LE(bars.value[i], 1.0);
        }
        EXPECT_EQ(bars.locked, l);
      }
    }
  }
}

// Random commands: bounds, locked bars and bars before k untouched.
Values rampValues(size_t n)
{
  Values v(n);
  // Midpoints of n equal steps, for example 0.125, 0.375, 0.625, 0.875 for n = 4. The values are
  // distinct, ascending and strictly between 0 and 1, so a changed or moved value shows up.
  for (size_t i = 0; i < n; ++i) v[i] = (double(i) + 0.5) / double(n);
  return v;
}

TEST(BarCommands, RandomizeFromKWithinBounds)
{
  const Values start = rampValues(64);
  Locks locks(64, 0);
  locks[40] = 1;
  Bars bars(start, locks);
  bars.press(10, U'r', false, 0.0);
  size_t changed = 0;
  for (size_t i = 0; i < 64; ++i) {
    if (i < 10 || i == 40) {
      EXPECT_EQ(bars.value[i], start[i]) << i;
      continue;
    }
    EXPECT_GE(bars.value[i], 0.0);
    EXPECT_LT(bars.value[i], 1.0);
    changed += bars.value[i] != start[i];
  }
  // 64 bars less the 10 before k and the locked bar 40 leave 53.
  EXPECT_EQ(changed, 53u); // every free bar from k got a fresh number

  // Two presses draw from two fresh generators.
  Bars again(start, locks);
  again.press(10, U'r', false, 0.0);
  EXPECT_NE(again.value, bars.value);
}

TEST(BarCommands, SparseRandomizeChangesAboutOneInTen)
{
  const size_t n = 20000;
  const Values start(n, 0.5);
  Bars bars(start, {});
  bars.press(0, U'r', true, 0.0);
  size_t changed = 0;
  for (size_t i = 0; i < n; ++i) {
    // Every bar starts at 0.5, so any other value marks a bar that was picked.
    changed += bars.value[i] != 0.5;
    EXPECT_GE(bars.value[i], 0.0);
    EXPECT_LT(bars.value[i], 1.0);
  }
  // Binomial(20000, 0.1): mean 2000, standard deviation about 42; allow six of them.
  EXPECT_GT(changed, 1750u);
  EXPECT_LT(changed, 2250u);

  Locks locks(n, 1);
  Bars locked(start, locks);
  locked.press(0, U'r', true, 0.0);
  EXPECT_EQ(locked.value, start);
}

TEST(BarCommands, SparseRandomizeUsesSinglePrecisionThreshold)
{
  // With a seeded generator the command matches a replay of the same draws.
  std::mt19937_64 a(12345), b(12345);
  const size_t n = 4000;
  Values v(n, 0.5);
  Locks l(n, 0);
  // Called directly rather than through press, because only this way can the test supply the
  // generator.
  sparseRandomize(v, l, 0, a);
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  for (size_t i = 0; i < n; ++i) {
    const double r = dist(b);
    // Each bar uses one draw to decide, and only a picked bar uses a second for its value. The
    // replay must keep this order, or the two streams drift apart from there on. The threshold is
    // 0.1f widened to double.
    const double expected = r < 0.10000000149011612 ? dist(b) : 0.5;
    ASSERT_EQ(v[i], expected) << i;
  }
}

TEST(BarCommands, RandomWalksStayNearTheirStart)
{
  for (double z : {0.0, 0.5}) {
    const Values start = rampValues(200);
    Locks locks(200, 0);
    locks[150] = 1;

    Bars walk(start, locks);
    walk.press(20, U't', false, z);
    Bars toZero(start, locks);
    toZero.press(20, U't', true, z);
    for (size_t i = 0; i < start.size(); ++i) {
      const double v = start[i];
      if (i < 20 || i == 150) {
        EXPECT_EQ(walk.value[i], v);
        EXPECT_EQ(toZero.value[i], v);
        continue;
      }
      EXPECT_GE(walk.value[i], std::max(0.0, v - 0.01) - 1e-15);
      // Near the top v + 0.01 passes 1, so the bound is capped. The added 1e-15 lets a value
      // clamped to exactly 1.0 pass the strict comparison.
      EXPECT_LT(walk.value[i], std::min(1.0, v + 0.01) + 1e-15);
      // v + 0.02 (r + z - 0.5 - v) with r in [0, 1)
      EXPECT_GE(toZero.value[i], v + 0.02 * (z - 0.5 - v) - 1e-15);
      // On average the bar moves 2% of the way to the zero level: with z = 0.5 and v = 0.9 the
      // result lies between 0.882 and 0.902, centred on 0.892.
      EXPECT_LT(toZero.value[i], v + 0.02 * (1 + z - 0.5 - v) + 1e-15);
    }
  }
}

TEST(BarCommands, PermuteShufflesOnlyUnlockedValuesFromK)
{
  const Values start = rampValues(32);
  Locks locks(32, 0);
  // Covers a locked bar before k, two in the middle and the last one, so the shuffle has to work
  // around gaps and a locked end.
  for (size_t i : {3, 9, 20, 31}) locks[i] = 1;
  Bars bars(start, locks);
  EXPECT_EQ(bars.press(4, U'p', false, 0.0), KeyResult::edited);

  Values before, after;
  for (size_t i = 0; i < 32; ++i) {
    if (i < 4 || locks[i]) {
      EXPECT_EQ(bars.value[i], start[i]) << i;
    } else {
      before.push_back(start[i]);
      after.push_back(bars.value[i]);
    }
  }
  EXPECT_NE(before, after); // 24! orders: staying put is negligible
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after); // the ramp is already sorted
}

TEST(BarCommands, SnapshotRing)
{
  const Values d{0.0, 0.0};
  std::vector<Values> history(4, d);
  Values v = d;
  // Changes the values first and then stores them, so the newest snapshot equals the current state
  // and the first undo must step to the one before it.
  auto edit = [&](double x) {
    v[0] = x;
    pushHistory(history, v);
  };
  edit(0.1);
  edit(0.2);
  edit(0.3);

  // Four undos come back round to where they started.
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i) {
    undo(history, v);
    seen.push_back(v[0]);
  }
  EXPECT_EQ(seen, (std::vector<double>{0.2, 0.1, 0.0, 0.3}));
  EXPECT_EQ(v[0], 0.3);

  // The ring has no end stop: redo from the newest state, 0.3, wraps to the oldest, 0.0, and undo
  // wraps back.
  redo(history, v);
  EXPECT_EQ(v[0], 0.0);
  undo(history, v);
  EXPECT_EQ(v[0], 0.3);

  // Edit after one undo, then undo: the state before the undone one.
  undo(history, v); // 0.3 -> 0.2
  EXPECT_EQ(v[0], 0.2);
  // The new snapshot follows 0.2, so undo goes 0.9, 0.2, 0.1 and does not pass through the undone
  // 0.3.
  edit(0.9);
  undo(history, v);
  EXPECT_EQ(v[0], 0.2);
  undo(history, v);
  EXPECT_EQ(v[0], 0.1);
}

} // namespace
