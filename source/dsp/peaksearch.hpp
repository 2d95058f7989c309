// SPDX-License-Identifier: GPL-3.0-or-later
// Maximum of a smooth one-humped function: a downhill bracket grown by the golden ratio with
// parabolic steps, then Brent's parabolic/golden-section refinement (R. P. Brent, "Algorithms
// for Minimization without Derivatives", 1973, ch. 5). Bounded work; no allocation.
#pragma once

#include <cmath>
#include <utility>

namespace Steinberg {
namespace Synth {

struct Bracket {
  double a, b, c; // f(b) is no larger than f(a) and f(c)
  double fb;
};

// Grows [xa, xb] downhill of f until a minimum is enclosed.
template<typename F> Bracket bracketMinimum(F &&f, double xa, double xb)
{
  constexpr double gold = 1.618034;
  constexpr double growLimit = 110.0;
  constexpr double tiny = 1e-21;
  constexpr int maxIteration = 200;

  double fa = f(xa), fb = f(xb);
  if (fa < fb) {
    std::swap(xa, xb);
    std::swap(fa, fb);
  }
  double xc = xb + gold * (xb - xa);
  double fc = f(xc);
  for (int iteration = 0; fc < fb && iteration < maxIteration; ++iteration) {
    const double r = (xb - xa) * (fb - fc);
    const double q = (xb - xc) * (fb - fa);
    const double val = q - r;
    const double denom = std::fabs(val) < tiny ? 2.0 * tiny : 2.0 * val;
    double w = xb - ((xb - xc) * q - (xb - xa) * r) / denom;
    const double wlim = xb + growLimit * (xc - xb);
    double fw;
    if ((w - xc) * (xb - w) > 0.0) {
      fw = f(w);
      if (fw < fc) {
        xa = xb;
        xb = w;
        fa = fb;
        fb = fw;
        break;
      } else if (fw > fb) {
        xc = w;
        fc = fw;
        break;
      }
      w = xc + gold * (xc - xb);
      fw = f(w);
    } else if ((w - wlim) * (wlim - xc) >= 0.0) {
      w = wlim;
      fw = f(w);
    } else if ((w - wlim) * (xc - w) > 0.0) {
      fw = f(w);
      if (fw < fc) {
        xb = xc;
        xc = w;
        w = xc + gold * (xc - xb);
        fb = fc;
        fc = fw;
        fw = f(w);
      }
    } else {
      w = xc + gold * (xc - xb);
      fw = f(w);
    }
    xa = xb;
    xb = xc;
    xc = w;
    fa = fb;
    fb = fc;
    fc = fw;
  }
  return {xa, xb, xc, fb};
}

// Brent's minimisation inside a bracket; returns the abscissa of the minimum.
template<typename F> double brentMinimum(F &&f, const Bracket &bracket)
{
  constexpr double tolerance = 1.48e-8;
  constexpr double minTolerance = 1e-11;
  constexpr double golden = 0.3819660;
  constexpr int maxIteration = 64;

  double a = std::fmin(bracket.a, bracket.c);
  double b = std::fmax(bracket.a, bracket.c);
  double x = bracket.b, w = x, v = x;
  double fx = bracket.fb, fw = fx, fv = fx;
  double deltax = 0.0, rat = 0.0;
  for (int iteration = 0; iteration < maxIteration; ++iteration) {
    const double tol1 = tolerance * std::fabs(x) + minTolerance;
    const double tol2 = 2.0 * tol1;
    const double xmid = 0.5 * (a + b);
    if (std::fabs(x - xmid) < tol2 - 0.5 * (b - a)) break;

    if (std::fabs(deltax) <= tol1) {
      deltax = x >= xmid ? a - x : b - x;
      rat = golden * deltax;
    } else {
      const double t1 = (x - w) * (fx - fv);
      double t2 = (x - v) * (fx - fw);
      double p = (x - v) * t2 - (x - w) * t1;
      t2 = 2.0 * (t2 - t1);
      if (t2 > 0.0) p = -p;
      t2 = std::fabs(t2);
      const double previousStep = deltax;
      deltax = rat;
      if (p > t2 * (a - x) && p < t2 * (b - x)
          && std::fabs(p) < std::fabs(0.5 * t2 * previousStep)) {
        rat = p / t2; // parabolic step
        const double u = x + rat;
        if (u - a < tol2 || b - u < tol2) rat = xmid - x >= 0.0 ? tol1 : -tol1;
      } else {
        deltax = x >= xmid ? a - x : b - x; // golden-section step
        rat = golden * deltax;
      }
    }

    const double u = std::fabs(rat) < tol1 ? (rat >= 0.0 ? x + tol1 : x - tol1) : x + rat;
    const double fu = f(u);
    if (fu > fx) {
      if (u < x) a = u;
      else b = u;
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    } else {
      if (u >= x) a = x;
      else b = x;
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    }
  }
  return x;
}

// Abscissa t >= 0 of the largest value of f over t >= 0, starting from t = 0 and t = 1. The
// function is mirrored about 0 so the search never leaves the domain.
template<typename F> double findMaximumAtOrAboveZero(F &&f)
{
  auto negated = [&](double t) { return -f(std::fabs(t)); };
  const Bracket bracket = bracketMinimum(negated, 0.0, 1.0);
  return std::fabs(brentMinimum(negated, bracket));
}

} // namespace Synth
} // namespace Steinberg
