// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/barboxcommands.hpp"

#include "common/dsp/scale.hpp"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {
namespace BarCommands {

using SomeDSP::clamp01;

namespace {

// Bars that a command may change: from k, unlocked. Also guards the index against short vectors.
template<typename Fn>
void forEachUnlockedFrom(const Values &v, const Locks &locked, size_t k, Fn fn)
{
  const size_t n = std::min(v.size(), locked.size());
  // Indices rise one by one, and the filters depend on that order because they read bars already
  // rewritten. With k >= n the loop never runs, so commands built on this need no range check of
  // their own.
  for (size_t i = k; i < n; ++i)
    if (!locked[i]) fn(i);
}

size_t barCount(const Values &v, const Locks &locked) { return std::min(v.size(), locked.size()); }

// Largest and smallest deviation on each side of the zero line, over the unlocked bars from k.
// A side without bars has maximum -1 and minimum 0.
struct DeviationRange {
  double maxUpper = -1;
  double minUpper = 0;
  double maxLower = -1;
  double minLower = 0;
};

DeviationRange deviationRange(const Values &v, const Locks &locked, size_t k, double z,
                              bool zeroLineCountsAsZero)
{
  // Infinity marks a side on which no bar was found; it is turned into 0 before returning, so
  // callers never do arithmetic with it.
  constexpr double none = std::numeric_limits<double>::infinity();
  double maxU = -1, minU = none, maxL = -1, minL = none;
  bool onZeroLine = false;
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    if (v[i] > z) {
      const double u = v[i] - z;
      maxU = std::max(maxU, u);
      minU = std::min(minU, u);
    } else if (v[i] < z) {
      const double l = z - v[i];
      maxL = std::max(maxL, l);
      minL = std::min(minL, l);
    } else {
      onZeroLine = true;
    }
  });
  DeviationRange r;
  r.maxUpper = maxU;
  r.minUpper = minU == none ? 0 : minU;
  r.maxLower = maxL;
  r.minLower = minL == none ? 0 : minL;
  // Set by invert, where bars on the line take part in the reversal as deviation 0. The normalize
  // commands leave such bars out, so that one bar on the line does not pull the minimum down to 0.
  if (zeroLineCountsAsZero && onZeroLine) {
    r.minUpper = 0;
    r.minLower = 0;
  }
  return r;
}

// Takes a raw index and checks range and lock itself, since its caller strides through the array
// without forEachUnlockedFrom.
void scaleDeviation(Values &v, const Locks &locked, size_t i, double z, double factor)
{
  if (i < barCount(v, locked) && !locked[i]) v[i] = clamp01(z + (v[i] - z) * factor);
}

} // namespace

size_t barAt(double x, double barWidth, size_t n)
{
  const double t = std::trunc(x / barWidth);
  if (!(t >= 0)) return noBar; // far left of the box, or NaN
  // The comparison is made in double before the cast, because converting a double too large for
  // size_t is undefined.
  if (t >= double(n)) return n;
  return size_t(t);
}

int64_t signedBarAt(double x, double barWidth)
{
  constexpr double limit = 4611686018427387904.0; // 2^62
  const double t = std::trunc(x / barWidth);
  // NaN has to be caught before std::clamp, which would pass it through to the integer cast. The
  // limit itself is exact in double and fits int64_t.
  if (std::isnan(t)) return 0;
  return int64_t(std::clamp(t, -limit, limit));
}

size_t pointedBar(double x, double barWidth, size_t n)
{
  // Without this, n - 1 would wrap around to the largest size_t.
  if (n == 0) return 0;
  const size_t k = barAt(x, barWidth, n);
  return k < n ? k : n - 1;
}

// Reflects bars k, k + 2, ... about the zero line: with z = 0.5, 0.8 becomes 0.2. Locked bars
// still count in the stride, so the pattern does not shift around them.
void mirrorEverySecond(Values &v, const Locks &locked, size_t k, double z)
{
  for (size_t i = k; i < barCount(v, locked); i += 2)
    if (!locked[i]) v[i] = clamp01(2 * z - v[i]);
}

// Works on the whole array rather than from a bar k; bars without a default value stay as they
// are.
void resetToDefault(Values &v, const Locks &locked, const Values &defaultValue)
{
  const size_t n = std::min(barCount(v, locked), defaultValue.size());
  for (size_t i = 0; i < n; ++i)
    if (!locked[i]) v[i] = clamp01(defaultValue[i]);
}

void toggleMinMidMax(Values &v, const Locks &locked, size_t k)
{
  const size_t n = barCount(v, locked);
  // The first unlocked bar from k picks the target for all the others, so they end up equal. Its
  // value steps 0, 0.5, 1 and back to 0; anything else, such as 0.3, goes to 0 first.
  size_t j = k;
  while (j < n && locked[j]) ++j;
  if (j >= n) return;
  const double target = v[j] == 0 ? 0.5 : v[j] == 0.5 ? 1.0 : 0.0;
  forEachUnlockedFrom(v, locked, j, [&](size_t i) { v[i] = target; });
}

void emphasizeLow(Values &v, const Locks &locked, size_t k, double z)
{
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    // The factor depends on the absolute index, not on the distance from k. Bar 0 keeps its
    // deviation (factor 1), while bar 15 gets 16^-0.0625, about 0.84.
    v[i] = clamp01(z + (v[i] - z) * std::pow(double(i + 1), -0.0625));
  });
}

void emphasizeHigh(Values &v, const Locks &locked, size_t k, double z)
{
  const double n = double(v.size());
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    // The factor grows linearly to 1 at the last bar; with ten bars, bar 0 gets 0.91.
    v[i] = clamp01(z + (v[i] - z) * (0.9 + 0.1 * double(i + 1) / n));
  });
}

void lowpass(Values &v, const Locks &locked, size_t k, double z)
{
  // Missing neighbours count as the zero line, so the end bars lean towards it.
  const size_t n = barCount(v, locked);
  // Averages in place, so an unlocked left neighbour from k on is already filtered. With z = 0, 0
  // 0.9 0 becomes 0.3, 0.4, 0.133. Locked neighbours are read but not written.
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    double s = v[i] - z;
    if (i >= 1) s += v[i - 1] - z;
    if (i + 1 < n) s += v[i + 1] - z;
    v[i] = clamp01(s * (1.0 / 3.0) + z);
  });
}

void highpass(Values &v, const Locks &locked, size_t k, double z)
{
  const size_t n = barCount(v, locked);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    const double b = v[i] - z;
    // A missing neighbour is replaced by the bar itself, so it adds no difference at the ends. As
    // in lowpass, the left neighbour may already hold its new value.
    const double c = i > 0 ? v[i - 1] - z : b;
    const double d = i + 1 < n ? v[i + 1] - z : b;
    v[i] = clamp01(z + b - (c + d) * 0.5);
  });
}

void invert(Values &v, const Locks &locked, size_t k, double z)
{
  const DeviationRange r = deviationRange(v, locked, k, z, true);
  // Lifts the "no bars" maximum of -1 to 0, since std::clamp below needs an upper bound that is
  // not under its lower one.
  const double maxU = std::max(r.maxUpper, 0.0);
  const double maxL = std::max(r.maxLower, 0.0);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    if (v[i] >= z) {
      // Swaps the largest and smallest deviation within the side: with z = 0, 0.2 0.3 0.8 becomes
      // 0.8 0.7 0.2.
      const double u = std::clamp(maxU + r.minUpper - (v[i] - z), 0.0, maxU);
      v[i] = clamp01(z + u);
    } else {
      const double l = std::clamp(maxL + r.minLower - (z - v[i]), 0.0, maxL);
      v[i] = clamp01(z - l);
    }
  });
}

void fullInvert(Values &v, const Locks &locked, size_t k, double z)
{
  forEachUnlockedFrom(v, locked, k,
                      [&](size_t i) { v[i] = clamp01(v[i] >= z ? 1 - v[i] + z : z - v[i]); });
}

void toggleLock(Locks &locked, size_t k)
{
  if (k < locked.size()) locked[k] = locked[k] ? 0 : 1;
}

void toggleLockAll(Locks &locked, size_t k)
{
  if (k >= locked.size()) return;
  // Bar k decides the new state for every bar, including those before k.
  const uint8_t state = locked[k] ? 0 : 1;
  std::fill(locked.begin(), locked.end(), state);
}

// Stretches each side so that its largest deviation reaches the edge while the smallest stays put.
// With z = 0, 0.2 0.3 0.4 becomes 0.2 0.6 1.
void normalizeKeepMin(Values &v, const Locks &locked, size_t k, double z)
{
  const DeviationRange r = deviationRange(v, locked, k, z, false);
  const double maxU = std::max(r.maxUpper, 0.0);
  const double maxL = std::max(r.maxLower, 0.0);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    if (v[i] > z) {
      const double u = v[i] - z;
      // Equal deviations would divide by zero here. In that case the bars go straight to the edge,
      // with z + 1 or z - 1 cut to 1 or 0 by the final clamp01.
      if (maxU != r.minUpper)
        v[i] = z + r.minUpper + (u - r.minUpper) * (1 - z - r.minUpper) / (maxU - r.minUpper);
      else if (maxU != 0) v[i] = z + 1;
    } else if (v[i] < z) {
      const double l = z - v[i];
      if (maxL != r.minLower)
        v[i] = z - r.minLower - (l - r.minLower) * (z - r.minLower) / (maxL - r.minLower);
      else if (maxL != 0) v[i] = z - 1;
    }
    v[i] = clamp01(v[i]);
  });
}

// Unlike normalizeKeepMin, moves the smallest deviation on each side onto the zero line: with z =
// 0, 0.2 0.3 0.4 becomes 0 0.5 1. Bars already on the line stay there.
void normalize(Values &v, const Locks &locked, size_t k, double z)
{
  const DeviationRange r = deviationRange(v, locked, k, z, false);
  const double maxU = std::max(r.maxUpper, 0.0);
  const double maxL = std::max(r.maxLower, 0.0);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    if (v[i] > z) {
      const double u = v[i] - z;
      if (maxU != r.minUpper)
        v[i] = std::max(z + (u - r.minUpper) * (1 - z) / (maxU - r.minUpper), z);
      else if (maxU != 0) v[i] = 1;
    } else if (v[i] < z) {
      const double l = z - v[i];
      if (maxL != r.minLower) v[i] = std::min(z - (l - r.minLower) * z / (maxL - r.minLower), z);
      else if (maxL != 0) v[i] = 0;
    }
    v[i] = clamp01(v[i]);
  });
}

void randomize(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng)
{
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) { v[i] = clamp01(dist(rng)); });
}

void sparseRandomize(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng)
{
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  forEachUnlockedFrom(v, locked, k, [&](size_t i) {
    // The first draw selects about one bar in ten; the second, made just for selected bars, gives
    // the new value.
    if (dist(rng) < double(0.1f)) v[i] = clamp01(dist(rng));
  });
}

// Moves each bar by a random step between -0.01 and +0.01.
void randomWalk(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng)
{
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  forEachUnlockedFrom(v, locked, k,
                      [&](size_t i) { v[i] = clamp01(v[i] - 0.01 + 0.02 * dist(rng)); });
}

void randomWalkToZero(Values &v, const Locks &locked, size_t k, double z, std::mt19937_64 &rng)
{
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  // The same noise as randomWalk plus a pull of 2% of the distance to z. With z = 0, a bar at 1
  // moves by -0.03 to -0.01.
  forEachUnlockedFrom(
    v, locked, k, [&](size_t i) { v[i] = clamp01(v[i] + 0.02 * (dist(rng) + z - 0.5 - v[i])); });
}

void decreaseEvery(Values &v, const Locks &locked, size_t k, double z, size_t step)
{
  // A step of 0 would keep the loop below from ending.
  if (step == 0) return;
  for (size_t i = k; i < barCount(v, locked); i += step) scaleDeviation(v, locked, i, z, 0.9);
}

void rearrange(Values &v, const Locks &locked, size_t k, Rearrangement how, Values &activeScratch,
               Values &lockedScratch, std::mt19937 *rng)
{
  const size_t n = barCount(v, locked);
  activeScratch.clear();
  lockedScratch.clear();
  // Both lists keep array order, which lets the write-back below return each locked value to its
  // own place.
  for (size_t i = k; i < n; ++i) (locked[i] ? lockedScratch : activeScratch).push_back(v[i]);

  auto &a = activeScratch;
  switch (how) {
    case Rearrangement::shuffle:
      if (rng) std::shuffle(a.begin(), a.end(), *rng);
      break;
    case Rearrangement::sortDescending:
      std::sort(a.begin(), a.end(), std::greater<double>());
      break;
    case Rearrangement::sortAscending: std::sort(a.begin(), a.end()); break;
    case Rearrangement::rotateBack:
      // Moves values one unlocked place towards k, the first going to the end. The size test keeps
      // begin() + 1 valid for an empty list.
      if (a.size() >= 2) std::rotate(a.begin(), a.begin() + 1, a.end());
      break;
    case Rearrangement::rotateForward:
      // Reverse iterators turn the same left rotation into a step away from k, with the last value
      // going to the front.
      if (a.size() >= 2) std::rotate(a.rbegin(), a.rbegin() + 1, a.rend());
      break;
  }

  size_t ia = 0, il = 0;
  // Example for sortDescending: 0.1, 0.9 (locked), 0.5 gives 0.5, 0.9, 0.1.
  for (size_t i = k; i < n; ++i) v[i] = locked[i] ? lockedScratch[il++] : activeScratch[ia++];
}

KeyResult applyKey(BarArray &bars, size_t k, char32_t key, bool shift)
{
  auto &v = bars.value;
  const auto &locked = bars.locked;
  const double z = bars.zeroLevel;
  auto split = [&](Rearrangement how, std::mt19937 *rng = nullptr) {
    rearrange(v, locked, k, how, bars.activeScratch, bars.lockedScratch, rng);
  };
  auto fresh64 = [] {
    std::random_device device;
    return std::mt19937_64(device());
  };

  switch (key) {
    case U'a': mirrorEverySecond(v, locked, k, z); break;
    case U'd':
      if (shift) toggleMinMidMax(v, locked, k);
      else resetToDefault(v, locked, bars.defaultValue);
      break;
    case U'e':
      if (shift) emphasizeHigh(v, locked, k, z);
      else emphasizeLow(v, locked, k, z);
      break;
    case U'f':
      if (shift) highpass(v, locked, k, z);
      else lowpass(v, locked, k, z);
      break;
    case U'i':
      if (shift) fullInvert(v, locked, k, z);
      else invert(v, locked, k, z);
      break;
    case U'l':
      if (shift) toggleLockAll(bars.locked, k);
      else toggleLock(bars.locked, k);
      break;
    case U'n':
      if (shift) normalize(v, locked, k, z);
      else normalizeKeepMin(v, locked, k, z);
      break;
    case U'p': {
      std::random_device device;
      std::mt19937 rng(device());
      split(Rearrangement::shuffle, &rng);
    } break;
    case U'r': {
      auto rng = fresh64();
      if (shift) sparseRandomize(v, locked, k, rng);
      else randomize(v, locked, k, rng);
    } break;
    case U's': split(shift ? Rearrangement::sortAscending : Rearrangement::sortDescending); break;
    case U't': {
      auto rng = fresh64();
      if (shift) randomWalkToZero(v, locked, k, z, rng);
      else randomWalk(v, locked, k, rng);
    } break;
    // Returned before anything is changed; the caller has to run undo or redo on the history
    // itself.
    case U'z': return shift ? KeyResult::redo : KeyResult::undo;
    case U',': split(Rearrangement::rotateBack); break;
    case U'.': split(Rearrangement::rotateForward); break;
    default:
      if (key >= U'1' && key <= U'9') {
        // The digit is the stride: 3 shrinks the deviation of bars k, k + 3, k + 6, ... by a
        // tenth.
        decreaseEvery(v, locked, k, z, size_t(key - U'0'));
        break;
      }
      return KeyResult::none;
  }
  // Reported for every bound command, even if all bars were locked and no value changed. Lock
  // changes count as edits too.
  return KeyResult::edited;
}

void undo(std::vector<Values> &history, Values &value)
{
  if (history.empty()) return;
  // Turns the ring one place right: a b c d becomes d a b c, and c is the current state. Nothing
  // is discarded, so redo can turn it back, and repeated undo comes round to d again.
  std::rotate(history.rbegin(), history.rbegin() + 1, history.rend());
  value = history.back();
}

void redo(std::vector<Values> &history, Values &value)
{
  if (history.empty()) return;
  std::rotate(history.begin(), history.begin() + 1, history.end());
  value = history.back();
}

void pushHistory(std::vector<Values> &history, const Values &value)
{
  if (history.empty()) return;
  // The oldest snapshot moves to the back and is overwritten, so the ring keeps its size. After
  // one undo that slot holds the undone state, which a new edit thus replaces.
  std::rotate(history.begin(), history.begin() + 1, history.end());
  history.back() = value;
}

} // namespace BarCommands
} // namespace Vst
} // namespace Steinberg
