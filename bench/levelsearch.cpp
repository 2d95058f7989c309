// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel_level_search: how loud a legal state can make the output. Random states first, then a
// hill climb from the loudest few: each step moves one to three values (or a note's pitch) and
// keeps the move when the peak rises. Run by hand; it prints the loudest state found as preset
// source lines (values as the panel shows them), so `vantrel-render -s` can replay it.
//   vantrel_level_search [--states N] [--climbs N] [--steps N] [--seed S]
// Conditions: the output gain at 0 dB, the engine at 8 kHz, half a second with a note every
// 1/8 s at velocity 1 (each note-off right before the next note-on).
#include "source/dsp/synthengine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr double rate = 8000.0;
constexpr size_t noteFrames = 1000; // 1/8 s
constexpr size_t noteCount = 4;

struct State {
  std::vector<double> normalized; // per ID
  std::array<int, noteCount> pitches;
};

// Output gain and bypass stay where they are: the bound is stated at 0 dB.
bool isSearched(uint32_t id) { return id != ParameterID::gain && id != ParameterID::bypass; }

struct Result {
  double peak = 0;
  bool finite = true;
};

Result play(SynthEngine &engine, const State &state)
{
  for (uint32_t id = 0; id < parameterCount; ++id)
    engine.param.value[id]->setFromNormalized(state.normalized[id]);
  engine.reset();
  static std::vector<float> left(noteFrames), right(noteFrames);
  Result r;
  for (size_t n = 0; n < noteCount; ++n) {
    if (n > 0) engine.pushNoteEvent(false, 0, int32_t(n - 1), 0, 0.0f, 0.0f);
    engine.pushNoteEvent(true, 0, int32_t(n), state.pitches[n], 0.0f, 1.0f);
    engine.setParameters();
    engine.process(noteFrames, left.data(), right.data());
    for (float x : left) {
      if (!std::isfinite(x)) r.finite = false;
      else r.peak = std::max(r.peak, double(std::fabs(x)));
    }
  }
  return r;
}

double dB(double peak) { return peak > 0 ? 20.0 * std::log10(peak) : -INFINITY; }

long option(int argc, char **argv, const char *name, long fallback)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::strtol(argv[i + 1], nullptr, 10);
  return fallback;
}

} // namespace

int main(int argc, char **argv)
{
  const long states = option(argc, argv, "--states", 3000);
  const long climbs = option(argc, argv, "--climbs", 8);
  const long steps = option(argc, argv, "--steps", 3000);
  std::mt19937_64 random(uint64_t(option(argc, argv, "--seed", 1)));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> nudge(0.0, 0.05);
  std::uniform_int_distribution<uint32_t> anyId(0, uint32_t(parameterCount) - 1);
  std::uniform_int_distribution<int> anyPitch(0, 127);

  auto engine = std::make_unique<SynthEngine>();
  engine->setup(rate);
  State base;
  base.normalized.resize(parameterCount);
  for (uint32_t id = 0; id < parameterCount; ++id) base.normalized[id] = defaultNormalized(id);

  long nonFinite = 0;
  std::vector<std::pair<double, State>> found;
  for (long s = 0; s < states; ++s) {
    State state = base;
    for (uint32_t id = 0; id < parameterCount; ++id)
      if (isSearched(id)) state.normalized[id] = unit(random);
    for (auto &p : state.pitches) p = anyPitch(random);
    const Result r = play(*engine, state);
    nonFinite += !r.finite;
    found.push_back({r.peak, state});
  }
  std::sort(found.begin(), found.end(),
            [](const auto &a, const auto &b) { return a.first > b.first; });
  std::printf("%ld random states: loudest %.1f dBFS, median %.1f dBFS, %ld not finite\n", states,
              dB(found.front().first), dB(found[found.size() / 2].first), nonFinite);

  double best = found.front().first;
  State bestState = found.front().second;
  for (long c = 0; c < climbs && c < long(found.size()); ++c) {
    State state = found[size_t(c)].second;
    double peak = found[size_t(c)].first;
    for (long step = 0; step < steps; ++step) {
      State next = state;
      const int moves = 1 + int(random() % 3);
      for (int m = 0; m < moves; ++m) {
        if (random() % 8 == 0) {
          next.pitches[random() % noteCount] = anyPitch(random);
          continue;
        }
        uint32_t id = anyId(random);
        while (!isSearched(id)) id = anyId(random);
        double &v = next.normalized[id];
        v = random() % 4 == 0 ? unit(random) : std::clamp(v + nudge(random), 0.0, 1.0);
      }
      const Result r = play(*engine, next);
      nonFinite += !r.finite;
      if (r.finite && r.peak > peak) {
        peak = r.peak;
        state = next;
      }
    }
    std::printf("climb %ld: %.1f dBFS\n", c + 1, dB(peak));
    std::fflush(stdout);
    if (peak > best) {
      best = peak;
      bestState = state;
    }
  }
  std::printf("loudest: %.1f dBFS (%ld renders not finite)\n# notes:", dB(best), nonFinite);
  for (int p : bestState.pitches) std::printf(" %d", p);
  std::printf("\n");
  for (uint32_t id = 0; id < parameterCount; ++id)
    if (bestState.normalized[id] != base.normalized[id])
      std::printf("%s = %.17g\n", parameterIdentifier(id).c_str(),
                  panelFromNormalized(id, bestState.normalized[id]));
  return 0;
}
