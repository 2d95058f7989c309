// SPDX-License-Identifier: GPL-3.0-or-later
// Memory per instance and set-up time at a new rate, with rings at 4 s and fitted to the
// patch: every factory preset at 44.1, 48, 96 and 192 kHz, and the worst legal patch.
// build/bench/vantrel_bench_rings [preset source folder]
#include "source/dsp/ringgrower.hpp"
#include "source/dsp/synthengine.hpp"
#include "tools/preset/presetsource.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
  #include <unistd.h>
#endif

using namespace Steinberg::Synth;

namespace {

struct Patch {
  std::string name;
  std::vector<Vantrel::Preset::Setting> settings;
};

// Resident bytes of this process (Linux; 0 elsewhere).
size_t residentBytes()
{
#if defined(__linux__)
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
#else
  return 0;
#endif
}

void apply(SynthEngine &engine, const Patch &patch)
{
  for (const auto &s : patch.settings) engine.param.value[s.id]->setFromNormalized(s.normalized);
}

double mib(size_t bytes) { return double(bytes) / double(1 << 20); }

double median(std::vector<double> x)
{
  std::sort(x.begin(), x.end());
  return x.empty() ? 0.0 : x[x.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
  namespace fs = std::filesystem;
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(VANTREL_PRESET_SOURCE_DIR);
  std::vector<Patch> patches;
  for (const auto &group : fs::directory_iterator(folder)) {
    if (!group.is_directory()) continue;
    for (const auto &file : fs::directory_iterator(group.path())) {
      if (file.path().extension() != ".txt") continue;
      std::string text, error;
      Vantrel::Preset::Source source;
      if (!Vantrel::Preset::readSourceFile(file.path().string(), text, error)
          || !Vantrel::Preset::parse(text, file.path().string(), source, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      patches.push_back(
        {group.path().filename().string() + " - " + file.path().stem().string(), source.settings});
    }
  }
  std::sort(patches.begin(), patches.end(),
            [](const Patch &a, const Patch &b) { return a.name < b.name; });
  // The worst legal patch: a glide up from 2^-23 Hz reaches every ring's whole length.
  patches.push_back({"(worst: slide Reset to 0)", {{ParameterID::slideType, 1.0}}});
  patches.push_back({"(default patch)", {}});

  const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
  std::printf("Memory per instance, MiB (engine; resident growth in brackets), fitted rings\n");
  std::printf("%-34s %16s %16s %16s %16s\n", "patch", "44.1 kHz", "48 kHz", "96 kHz", "192 kHz");
  std::vector<std::vector<double>> factory(4);
  for (const auto &patch : patches) {
    std::printf("%-34s", patch.name.c_str());
    for (size_t r = 0; r < 4; ++r) {
      const size_t before = residentBytes();
      auto engine = std::make_unique<SynthEngine>();
      apply(*engine, patch);
      engine->setRingSizing(SynthEngine::RingSizing::patchReach);
      engine->setup(rates[r]);
      const size_t grown = residentBytes() - before;
      const double m = mib(engine->memoryBytes());
      if (patch.name[0] != '(') factory[r].push_back(m);
      std::printf(" %7.1f (%6.1f)", m, mib(grown));
    }
    std::printf("\n");
  }
  std::printf("%-34s", "median factory preset");
  for (auto &f : factory) std::printf(" %16.1f", median(f));
  std::printf("\n%-34s", "4 s rings (any patch)");
  for (double rate : rates) {
    SynthEngine engine;
    engine.setup(rate);
    std::printf(" %16.1f", mib(engine.memoryBytes()));
  }

  // Set-up at a new rate, the default patch: alternating 44.1 and 48 kHz, median of 15.
  std::printf("\n\nSet-up at a new rate (44.1 <-> 48 kHz), default patch, median of 15, ms\n");
  for (auto sizing : {SynthEngine::RingSizing::ceiling, SynthEngine::RingSizing::patchReach}) {
    SynthEngine engine;
    engine.setRingSizing(sizing);
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.setup(i % 2 ? 44100.0 : 48000.0);
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("%-34s %8.2f\n",
                sizing == SynthEngine::RingSizing::ceiling ? "4 s rings" : "fitted rings",
                median(ms));
  }

  // Blocks while automation raises and lowers the reach under a held note (each asks the
  // grower for another ring), and note-ons with reset that swap a grown ring in, against a
  // steady block of the same engine beside them; 48 kHz, 512 frames, medians of 200 pairs.
  {
    RingGrower grower;
    SynthEngine engine;
    engine.setRingSizing(SynthEngine::RingSizing::patchReach);
    engine.attachRingGrower(&grower);
    engine.setup(48000.0);
    engine.param.value[ParameterID::resetAtNoteOn]->setFromFloat(1.0);
    std::vector<float> l(512), r(512);
    auto block = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      engine.setParameters();
      engine.process(512, l.data(), r.data());
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    engine.pushNoteEvent(true, 0, 1, 60, 0.0f, 1.0f);
    for (int i = 0; i < 50; ++i) block();
    std::vector<double> automated, swapped;
    for (int i = 0; i < 200; ++i) {
      const double steady = block();
      engine.param.value[ParameterID::pitchBendRange]->setFromFloat(i % 2 ? 2.0 : 24.0);
      automated.push_back(block() / steady);
    }
    for (int i = 0; i < 200; ++i) {
      // A raised reach, a ring made for it, then the restart that takes it.
      engine.param.value[ParameterID::pitchBendRange]->setFromFloat(i % 2 ? 2.0 : 24.0);
      block();
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      const double steady = block();
      engine.pushNoteEvent(true, 0, 2 + i, 60, 0.0f, 1.0f);
      swapped.push_back(block() / steady);
    }
    std::printf("\nBlocks against a steady block, 48 kHz, 512 frames, medians of 200 pairs\n");
    std::printf("%-34s %8.2f x\n", "reach raised/lowered (automation)", median(automated));
    std::printf("%-34s %8.2f x\n", "note-on with reset, ring swapped", median(swapped));
    std::printf("%-34s %8zu\n", "rings made by the grower", grower.ringsMade());
  }
  return 0;
}
