// SPDX-License-Identifier: GPL-3.0-or-later
// Engine cost for the default patch at 48 kHz: throughput of a held note, the cost of the
// blocks that hold a note-on, a long tail at full feedback, and the engine's memory.
#include "source/dsp/synthengine.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#if defined(_WIN32)
  #ifndef NOMINMAX
    #define NOMINMAX
  #endif
  #include <windows.h>
#endif

#if defined(_MSC_VER)
  #include <intrin.h>
  #define VANTREL_HAS_TSC 1
#elif defined(__x86_64__) || defined(__i386__)
  #include <x86intrin.h>
  #define VANTREL_HAS_TSC 1
#endif

using namespace Steinberg::Synth;
using Clock = std::chrono::steady_clock;

namespace {
constexpr double sampleRate = 48000.0;
constexpr size_t blockSize = 512;

uint64_t cycles()
{
#if defined(VANTREL_HAS_TSC)
  return __rdtsc();
#else
  return 0;
#endif
}

struct Bench {
  std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
  std::vector<float> l = std::vector<float>(blockSize), r = std::vector<float>(blockSize);

  Bench() { engine->setup(sampleRate); }

  double block() // seconds of wall time for one block
  {
    const auto t0 = Clock::now();
    engine->setParameters();
    engine->process(blockSize, l.data(), r.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
};

// Processor time of this process in seconds. The Windows C runtime's clock() is wall time, so
// there the system is asked instead.
double cpuSeconds()
{
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  auto seconds = [](const FILETIME &t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; // 100 ns units
  };
  return seconds(kernel) + seconds(user);
#else
  return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

double median(std::vector<double> x)
{
  std::sort(x.begin(), x.end());
  return x[x.size() / 2];
}
} // namespace

const char *levelName(SomeDSP::SimdLevel level)
{
  switch (level) {
    case SomeDSP::SimdLevel::avx2: return "AVX2";
    case SomeDSP::SimdLevel::avx512: return "AVX-512";
    default: return "portable";
  }
}

int main(int argc, char **argv)
{
  // --portable or --avx2 caps the kernels, to compare the builds on one machine.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--portable") == 0) setLineKernelLimit(SomeDSP::SimdLevel::baseline);
    else if (std::strcmp(argv[i], "--avx2") == 0) setLineKernelLimit(SomeDSP::SimdLevel::avx2);
    else {
      std::fprintf(stderr, "usage: %s [--portable | --avx2]\n", argv[0]);
      return 2;
    }
  }
  Bench b;
  b.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
  for (int i = 0; i < 50; ++i) b.block(); // warm up, let the smoothers settle

  // Throughput of the held note.
  const size_t blocks = size_t(10.0 * sampleRate / double(blockSize)); // 10 s of audio
  std::vector<double> steady;
  const double cpu0 = cpuSeconds();
  const uint64_t c0 = cycles();
  const auto t0 = Clock::now();
  for (size_t i = 0; i < blocks; ++i) steady.push_back(b.block());
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const uint64_t c1 = cycles();
  const double cpu = cpuSeconds() - cpu0;
  const double frames = double(blocks * blockSize);
  const double audioSeconds = frames / sampleRate;
  const double steadyBlock = median(steady);

  // Note-on from rest, and a restart with the reset switch on while the note sounds.
  std::vector<double> fromRest, restart;
  for (int i = 0; i < 40; ++i) {
    b.engine->reset();
    b.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(0);
    b.engine->pushNoteEvent(true, 0, 10 + i, 60 + i % 12, 0.0f, 1.0f);
    fromRest.push_back(b.block());
    for (int k = 0; k < 10; ++k) b.block();
    b.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(1);
    b.engine->pushNoteEvent(true, 0, 100 + i, 72 - i % 12, 0.0f, 1.0f);
    restart.push_back(b.block());
    for (int k = 0; k < 10; ++k) b.block();
  }
  b.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(0);

  // A long release at full feedback: late blocks of the tail against the steady block.
  Bench tail;
  tail.engine->param.value[ParameterID::gateReleaseSecond]->setFromFloat(100.0);
  tail.engine->param.value[ParameterID::fdnFeedback]->setFromFloat(1.0);
  tail.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
  tail.block();
  tail.engine->pushNoteEvent(false, 0, 1, 0, 0.0f, 0.0f);
  const size_t tailBlocks = size_t(30.0 * sampleRate / double(blockSize)); // 30 s into the tail
  for (size_t i = 0; i < tailBlocks; ++i) tail.block();
  std::vector<double> late;
  for (int i = 0; i < 200; ++i) late.push_back(tail.block());

  std::unique_ptr<SynthEngine> sized = std::make_unique<SynthEngine>();
  sized->setup(44100.0);
  const size_t bytes44 = sized->memoryBytes();
  sized->setup(48000.0);
  const size_t bytes48 = sized->memoryBytes();

  std::printf("Vantrel engine, default patch, held note 69, host rate %.0f Hz, blocks of %zu\n",
              sampleRate, blockSize);
  std::printf("  line kernels                    %s\n",
              levelName(b.engine->getVoice().fdn.kernelLevel()));
  std::printf("  host frames per second (wall)   %.0f\n", frames / wall);
  std::printf("  real-time factor (CPU)          %.1f  (audio seconds per CPU second)\n",
              audioSeconds / cpu);
  if (c1 > c0)
    std::printf("  TSC cycles per internal sample  %.0f  (reference cycles of the time-stamp counter)\n",
                double(c1 - c0) / (2.0 * frames));
  else
    std::printf("  cycles per internal sample      n/a (no time-stamp counter on this processor)\n");
  std::printf("  steady block (median)           %.1f us\n", steadyBlock * 1e6);
  std::printf("  note-on from rest (median)      %.1f us  = %.2f x steady\n",
              median(fromRest) * 1e6, median(fromRest) / steadyBlock);
  std::printf("  note-on with reset on (median)  %.1f us  = %.2f x steady\n",
              median(restart) * 1e6, median(restart) / steadyBlock);
  std::printf("  30 s into a feedback-1 tail     %.1f us  = %.2f x steady\n", median(late) * 1e6,
              median(late) / steadyBlock);
  std::printf("  engine memory at 44.1 kHz       %zu bytes (%.1f MiB)\n", bytes44,
              double(bytes44) / 1048576.0);
  std::printf("  engine memory at 48 kHz         %zu bytes (%.1f MiB)\n", bytes48,
              double(bytes48) / 1048576.0);
  return 0;
}
