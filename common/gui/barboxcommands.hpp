// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-array edits of a bar box, on plain vectors so that they can be tested without a window.
// Every command leaves locked bars alone; "from k" means bars k, k + 1, ..., n - 1.
// An index k >= n (and so any call on an empty array) changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Steinberg {
namespace Vst {
namespace BarCommands {

using Values = std::vector<double>;
using Locks = std::vector<uint8_t>;

// Returned by barAt for a position that lies left of the box by a bar width or more.
constexpr size_t noBar = std::numeric_limits<size_t>::max();

// The bar under a horizontal position relative to the box: truncated towards zero, so a position
// less than one bar width left of the box is still bar 0. Any result >= n addresses no bar; far
// left and NaN give noBar instead of an out-of-range conversion.
size_t barAt(double x, double barWidth, size_t n);

// The same position as a signed bar number (negative left of the box), saturated to +-2^62.
int64_t signedBarAt(double x, double barWidth);

// The bar that a key command starts from: the bar under x, or the last bar when x is right of the
// box or far left of it. 0 for an empty box.
size_t pointedBar(double x, double barWidth, size_t n);

// Everything a key command may read or change.
struct BarArray {
  Values &value;
  const Values &defaultValue;
  Locks &locked;
  Values &activeScratch;
  Values &lockedScratch;
  double zeroLevel;
};

void mirrorEverySecond(Values &v, const Locks &locked, size_t k, double z);           // A
void resetToDefault(Values &v, const Locks &locked, const Values &defaultValue);      // D
void toggleMinMidMax(Values &v, const Locks &locked, size_t k);                       // Shift+D
void emphasizeLow(Values &v, const Locks &locked, size_t k, double z);                // E
void emphasizeHigh(Values &v, const Locks &locked, size_t k, double z);               // Shift+E
void lowpass(Values &v, const Locks &locked, size_t k, double z);                     // F
void highpass(Values &v, const Locks &locked, size_t k, double z);                    // Shift+F
void invert(Values &v, const Locks &locked, size_t k, double z);                      // I
void fullInvert(Values &v, const Locks &locked, size_t k, double z);                  // Shift+I
void toggleLock(Locks &locked, size_t k);                                             // L
void toggleLockAll(Locks &locked, size_t k);                                          // Shift+L
void normalizeKeepMin(Values &v, const Locks &locked, size_t k, double z);            // N
void normalize(Values &v, const Locks &locked, size_t k, double z);                   // Shift+N
void randomize(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng);       // R
void sparseRandomize(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng); // Shift+R
void randomWalk(Values &v, const Locks &locked, size_t k, std::mt19937_64 &rng);      // T
void randomWalkToZero(Values &v, const Locks &locked, size_t k, double z,
                      std::mt19937_64 &rng);                                         // Shift+T
void decreaseEvery(Values &v, const Locks &locked, size_t k, double z, size_t step); // 1 to 9

// Split commands: the unlocked values from k are taken out, rearranged and written back into the
// unlocked places; locked bars keep their places. The scratch vectors are working space only.
enum class Rearrangement { shuffle, sortDescending, sortAscending, rotateBack, rotateForward };
void rearrange(Values &v, const Locks &locked, size_t k, Rearrangement how, Values &activeScratch,
               Values &lockedScratch, std::mt19937 *rng = nullptr);

// What a key did: nothing, an edit (send and record a snapshot afterwards), undo or redo.
enum class KeyResult { none, edited, undo, redo };

// Applies the command bound to a key character (lower-case letters, ',', '.', '1' to '9').
// Random commands use a fresh generator seeded from the operating system per call.
KeyResult applyKey(BarArray &bars, size_t k, char32_t key, bool shift);

// Undo/redo over a ring of snapshots whose last element is the current state.
void undo(std::vector<Values> &history, Values &value);
void redo(std::vector<Values> &history, Values &value);
void pushHistory(std::vector<Values> &history, const Values &value);

} // namespace BarCommands
} // namespace Vst
} // namespace Steinberg
