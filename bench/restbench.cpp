// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel_bench_rest: how long each preset source's voice runs after one short stroke. The voice
// costs its full work until its gate has fallen to rest, so this is what a pad's stroke costs.
//   vantrel_bench_rest [--note N] [--hold SECONDS] [--rate HZ] SOURCE.txt ...
// Conditions: velocity 127, the note released after the hold, blocks of 64 frames, at most an
// hour rendered. Prints, per source, the seconds from the note-on until the voice rests, and
// the render's speed in real-time multiples while the voice runs.
#include "preset/presetsource.hpp"
#include "source/dsp/synthengine.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg::Synth;

namespace {

constexpr size_t blockFrames = 64;
constexpr double longestSecond = 3600.0;

struct Rest {
  double seconds = 0; // note-on to rest; longestSecond when it never rests
  bool rests = false;
  double realTime = 0; // seconds rendered per second of work while the voice runs
};

Rest strike(SynthEngine &engine, const Vantrel::Preset::Source &source, int note, double hold,
            double rate)
{
  for (uint32_t id = 0; id < parameterCount; ++id) {
    auto &v = *engine.param.value[id];
    v.setFromNormalized(v.getDefaultNormalized());
  }
  for (const auto &s : source.settings) engine.param.value[s.id]->setFromNormalized(s.normalized);
  engine.reset();
  std::vector<float> left(blockFrames), right(blockFrames);
  const auto holdFrames = uint64_t(std::llround(hold * rate));
  const auto lastFrame = uint64_t(longestSecond * rate);
  engine.pushNoteEvent(true, 0, 0, note, 0.0f, 1.0f);
  const auto start = std::chrono::steady_clock::now();
  uint64_t frame = 0;
  bool released = false;
  Rest r;
  while (frame < lastFrame) {
    if (!released && frame + blockFrames > holdFrames) {
      engine.pushNoteEvent(false, int64_t(holdFrames - frame), 0, note, 0.0f, 0.0f);
      released = true;
    }
    engine.setParameters();
    engine.process(blockFrames, left.data(), right.data());
    frame += blockFrames;
    if (released && engine.getVoice().state == Voice::resting) {
      r.rests = true;
      break;
    }
  }
  const std::chrono::duration<double> work = std::chrono::steady_clock::now() - start;
  r.seconds = double(frame) / rate;
  r.realTime = work.count() > 0 ? r.seconds / work.count() : 0;
  return r;
}

double option(int &argc, char **argv, const char *name, double fallback)
{
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const double v = std::strtod(argv[i + 1], nullptr);
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return v;
  }
  return fallback;
}

} // namespace

int main(int argc, char **argv)
{
  const int note = int(option(argc, argv, "--note", 60));
  const double hold = option(argc, argv, "--hold", 0.03);
  const double rate = option(argc, argv, "--rate", 48000);
  if (argc < 2 || !SynthEngine::isSupportedSampleRate(rate) || note < 0 || note > 127
      || !(hold >= 0)) {
    std::fprintf(stderr, "usage: vantrel_bench_rest [--note N] [--hold S] [--rate HZ] SOURCE...\n");
    return 2;
  }
  SynthEngine engine;
  engine.setup(rate);
  std::printf("note %d, held %g s, %g Hz: seconds from note-on to rest\n", note, hold, rate);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string text, error;
    Vantrel::Preset::Source source;
    if (!Vantrel::Preset::readSourceFile(argv[i], text, error)
        || !Vantrel::Preset::parse(text, argv[i], source, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 1;
      continue;
    }
    const auto r = strike(engine, source, note, hold, rate);
    std::printf("%10.2f s%s  %6.0fx real time  %s\n", r.seconds, r.rests ? " " : "+", r.realTime,
                argv[i]);
  }
  return status;
}
