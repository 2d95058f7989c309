// SPDX-License-Identifier: GPL-3.0-or-later
#include "decay.hpp"

#include <cmath>

namespace Vantrel {
namespace Measure {

double schroederT60(const std::vector<float> &signal, double sampleRate)
{
  const std::size_t n = signal.size();
  if (n < 2) return 0.0;
  double total = 0;
  for (float s : signal) total += double(s) * double(s);
  if (!(total > 0)) return 0.0;
  const double endSecond = double(n) / sampleRate;

  // The fitted line, in dB of the whole energy over seconds. The energy after the render's end
  // is taken from where the line stands there: tail = whole · 10^(line(end)/10).
  double slope = 0, intercept = 0;
  bool fitted = false;
  for (int pass = 0; pass < 20; ++pass) {
    double tail = 0;
    if (fitted) {
      const double r = std::pow(10.0, (intercept + slope * endSecond) / 10.0);
      tail = r < 1.0 ? total * r / (1.0 - r) : 0.0;
    }
    const double whole = total + tail;
    double remaining = whole;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    bool reached = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double db = remaining > 0 ? 10.0 * std::log10(remaining / whole) : -400.0;
      remaining -= double(signal[i]) * signal[i];
      if (db > -5.0) continue;
      if (db < -25.0) {
        reached = true;
        break;
      }
      const double t = double(i) / sampleRate;
      sx += t, sy += db, sxx += t * t, sxy += t * db, count += 1;
    }
    // Without the tail the integral always falls to -25 dB before the end; with it, a sound
    // that does not decay by 25 dB never does.
    if (count < 2 || !reached) return 0.0;
    const double next = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    if (!(next < 0)) return 0.0;
    const bool settled = fitted && std::fabs(next - slope) < 1e-5 * std::fabs(next);
    slope = next;
    intercept = (sy - slope * sx) / count;
    fitted = true;
    if (settled) break;
  }
  return -60.0 / slope;
}

} // namespace Measure
} // namespace Vantrel
