// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's stages one at a time (Google Benchmark). Each benchmark runs one stage for one
// internal sample per iteration (the decimator: one host frame of two) and reports the
// time-stamp counter's cycles per internal sample. The line kernels run once per build this
// processor supports.
#include "common/dsp/cpu.hpp"
#include "common/dsp/decimator.hpp"
#include "common/dsp/random.hpp"
#include "source/dsp/excitation.hpp"
#include "source/dsp/fdn.hpp"
#include "source/dsp/fdnkernels.hpp"
#include "source/dsp/modenvelope.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tsc.hpp"

using namespace Steinberg::Synth;
using SomeDSP::SimdLevel;

namespace {
constexpr float upRate = 96000.0f; // 48 kHz host rate

using VantrelBench::cycles;

// Cycles per internal sample over the whole run; `samplesPerIteration` internal samples each.
template<typename Body> void timed(benchmark::State &state, double samplesPerIteration, Body &&body)
{
  const uint64_t c0 = cycles();
  for (auto _ : state) body();
  const uint64_t c1 = cycles();
  const double n = double(state.iterations()) * samplesPerIteration;
  state.counters["cycles/sample"] = n > 0 ? double(c1 - c0) / n : 0.0;
}

// The kernels of `level`, or null when this processor does not run them.
const LineKernels *kernelsAt(SimdLevel level)
{
  const SimdLevel saved = lineKernelLimit();
  setLineKernelLimit(level);
  const LineKernels *k = &selectLineKernels();
  setLineKernelLimit(saved);
  return k->level == level ? k : nullptr;
}

struct LineData {
  std::vector<float> column = std::vector<float>(nDelay * nDelay);
  LineArray prev{}, acc{}, out{}, delayTime{}, delayTarget{};
  std::vector<float> ring;
  std::array<int32_t, nDelay> heldAge{}, age{};
  LineArray fraction{};
  LineArray heldRead{};
  LineArray svf[14];
  int32_t length = int32_t(upRate * 4.0f) + 2;

  LineData()
  {
    SomeDSP::Pcg64 rng(5);
    for (float &v : column) v = SomeDSP::uniformFloat(rng) * 0.25f - 0.125f;
    for (float &v : prev) v = SomeDSP::uniformFloat(rng) - 0.5f;
    ring.resize(size_t(length) * nDelay);
    for (size_t i = 0; i < ring.size(); i += 61) ring[i] = 0.001f * float(i % 97);
    for (size_t i = 0; i < nDelay; ++i) {
      delayTime[i] = delayTarget[i] = 96000.0f / (110.0f * float(i + 1)); // a held note
      heldAge[i] = -1;
      svf[0][i] = svf[1][i] = svf[7][i] = svf[8][i] = 0.0f;
      svf[2][i] = 0.3f + 0.001f * float(i); // lowpass g, moving toward its target
      svf[4][i] = 0.31f + 0.001f * float(i);
      svf[3][i] = svf[5][i] = 1.2f;
      svf[9][i] = svf[11][i] = 0.01f;
      svf[10][i] = svf[12][i] = 1.4142135f;
    }
  }
  SvfLines bank(size_t b)
  {
    LineArray *s = svf + 7 * b;
    return {s[0].data(), s[1].data(), s[2].data(), s[3].data(),
            s[4].data(), s[5].data(), s[6].data()};
  }
};

void lineBenchmark(benchmark::State &state, SimdLevel level, int stage)
{
  const bool settled = stage == 4;
  const LineKernels *k = kernelsAt(level);
  if (!k) {
    state.SkipWithError("this processor does not run these kernels");
    return;
  }
  LineData d;
  int32_t w = 0;
  switch (stage) {
    case 0: // the 64 x 64 product and the output sum
      timed(state, 1.0, [&] {
        benchmark::DoNotOptimize(k->mixSum(d.column.data(), d.prev.data(), d.acc.data()));
        benchmark::ClobberMemory();
      });
      break;
    case 1:              // finishing the mix into the ring, the glide and the 128 reads
    case 4: {            // the same at a fixed point of the glide
      bool first = true; // finds the whole and fractional delays
      timed(state, 1.0, [&] {
        k->finishMix(d.acc.data(), 0.98f, 0.01f, d.out.data(), d.ring.data() + size_t(w) * nDelay);
        const LineRead read{d.delayTime.data(),
                            d.delayTarget.data(),
                            0.25f,
                            0.001f,
                            d.ring.data(),
                            d.length,
                            w,
                            d.length,
                            d.heldAge.data(),
                            d.heldRead.data(),
                            d.age.data(),
                            d.fraction.data(),
                            settled && !first};
        first = false;
        benchmark::DoNotOptimize(k->read(read, d.out.data()));
        w = w + 1 >= d.length ? 0 : w + 1;
        benchmark::ClobberMemory();
      });
    } break;
    case 2: // lowpass and highpass of every line, smoothing their coefficients
      timed(state, 1.0, [&] {
        benchmark::DoNotOptimize(k->filter(d.bank(0), d.bank(1), d.out.data(), 1e-7f));
        benchmark::ClobberMemory();
      });
      break;
    default: // the same with settled coefficients
      k->filter(d.bank(0), d.bank(1), d.out.data(), 1e-7f);
      timed(state, 1.0, [&] {
        k->filterSettled(d.bank(0), d.bank(1), d.out.data());
        benchmark::ClobberMemory();
      });
      break;
  }
}

void registerLineBenchmarks()
{
  const char *stageName[] = {"product", "reads", "filters", "filters-settled", "reads-settled"};
  const std::pair<SimdLevel, const char *> levels[] = {
    {SimdLevel::baseline, "portable"}, {SimdLevel::avx2, "avx2"}, {SimdLevel::avx512, "avx512"}};
  for (int stage = 0; stage < 5; ++stage)
    for (const auto &[level, name] : levels) {
      if (!kernelsAt(level)) continue;
      benchmark::RegisterBenchmark(
        (std::string(stageName[stage]) + "/" + name).c_str(),
        [level = level, stage](benchmark::State &s) { lineBenchmark(s, level, stage); });
    }
}

ExcitationControl defaultControl(float bounce, float noisePulseRatio)
{
  ExcitationControl c;
  c.bounce = bounce;
  c.bounceCurve = 1.0f;
  c.jitter = 1.0f;
  c.density = 20.0f / upRate;
  c.pulseAmpRandomness = 1.0f;
  c.noisePulseRatio = noisePulseRatio;
  return c;
}

// Early in a note: the oscillator is running (its envelope above 2^-23).
void excitationBenchmark(benchmark::State &state, float bounce, float noisePulseRatio)
{
  Excitation x;
  x.setup(upRate);
  x.attackKp = 0.01f;
  x.decayKp = 1e-7f;
  x.envelopeGain = 1.0f;
  x.lowpass.g.reset(0.5f);
  x.lowpass.k.reset(1.0f);
  SomeDSP::Pcg64 rng(3);
  const ExcitationControl control = defaultControl(bounce, noisePulseRatio);
  for (int i = 0; i < 2000; ++i) x.process(0.3f, control, 1.0f, rng, 0.001f);
  timed(state, 1.0, [&] { benchmark::DoNotOptimize(x.process(0.3f, control, 1.0f, rng, 0.001f)); });
}
BENCHMARK_CAPTURE(excitationBenchmark, default, 0.0f, 0.0f)->Name("excitation/default");
BENCHMARK_CAPTURE(excitationBenchmark, bounce, 0.5f, 0.5f)->Name("excitation/bounce+pulse");

void decimatorBenchmark(benchmark::State &state)
{
  SomeDSP::HalfBandDecimator d;
  float s = 0.1f;
  timed(state, 2.0, [&] {
    s = -s;
    benchmark::DoNotOptimize(d.process(s, 0.5f * s));
  });
}
BENCHMARK(decimatorBenchmark)->Name("decimator");

// One refresh step and one value, as every internal sample of a playing voice.
void envelopeBenchmark(benchmark::State &state)
{
  ModEnvelope e;
  e.setPoints(ModEnvelope::pchip, [](int i) { return float(i % 7) / 7.0f; });
  e.reset();
  e.noteOn(4.0f, upRate);
  timed(state, 1.0, [&] {
    e.refresh();
    benchmark::DoNotOptimize(e.process());
    if (e.position > 300000) e.position = 0;
  });
}
BENCHMARK(envelopeBenchmark)->Name("envelope");
} // namespace

int main(int argc, char **argv)
{
  registerLineBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
