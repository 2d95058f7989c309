// SPDX-License-Identifier: GPL-3.0-or-later
// Engine cost for the default patch at 48 kHz: throughput of a held note, the cost of the
// blocks that hold a note-on, a long tail at full feedback, and the engine's memory. With the
// baseline engine built in, also the paired speed-up: both engines play the same script,
// block by block in one process, and the median of the per-block time ratios is reported, so
// the load of a shared machine falls on both sides alike.
#include "source/dsp/synthengine.hpp"
#if defined(VANTREL_HAS_BASELINE)
  #include "baselineapi.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "tsc.hpp"

#if defined(_WIN32)
  #ifndef NOMINMAX
    #define NOMINMAX
  #endif
  #include <windows.h>
#endif

using namespace Steinberg::Synth;
using Clock = std::chrono::steady_clock;
namespace PID = Steinberg::Synth::ParameterID;

namespace {
constexpr double sampleRate = 48000.0;
constexpr size_t blockSize = 512;

using VantrelBench::cycles;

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

bool singleEngineFigures(bool quick);
bool stormFigures(bool quick);
bool noteOnFigures(bool quick);
bool pairedFigures(bool quick);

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
  // --portable or --avx2 caps the kernels of the single-engine figures; --quick runs every
  // part briefly (a smoke test); --paired-only skips the single-engine figures, --storm-only
  // runs only the note storms, --note-on-only only the note-on blocks by block size and rate.
  bool quick = false, pairedOnly = false, stormOnly = false, noteOnOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--portable") == 0) setLineKernelLimit(SomeDSP::SimdLevel::baseline);
    else if (std::strcmp(argv[i], "--avx2") == 0) setLineKernelLimit(SomeDSP::SimdLevel::avx2);
    else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    else if (std::strcmp(argv[i], "--paired-only") == 0) pairedOnly = true;
    else if (std::strcmp(argv[i], "--storm-only") == 0) stormOnly = true;
    else if (std::strcmp(argv[i], "--note-on-only") == 0) noteOnOnly = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--portable | --avx2] [--quick]\n"
                   "       [--paired-only | --storm-only | --note-on-only]\n",
                   argv[0]);
      return 2;
    }
  }
  const SomeDSP::SimdLevel limit = lineKernelLimit();
  if (stormOnly) return stormFigures(quick) ? 0 : 1;
  if (noteOnOnly) return noteOnFigures(quick) ? 0 : 1;
  if (!pairedOnly && !singleEngineFigures(quick)) return 1;
  if (!pairedOnly && !stormFigures(quick)) return 1;
  if (!pairedOnly && !noteOnFigures(quick)) return 1;
  setLineKernelLimit(limit);
  return pairedFigures(quick) ? 0 : 1;
}

bool singleEngineFigures(bool quick)
{
  const double scale = quick ? 0.01 : 1.0;
  Bench b;
  b.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
  for (int i = 0; i < 50; ++i) b.block(); // warm up, let the smoothers settle

  // Throughput of the held note.
  const size_t blocks = size_t(10.0 * scale * sampleRate / double(blockSize)); // 10 s of audio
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

  // Note-on from rest, and a restart with the reset switch on while the note sounds. Each is
  // paired with a block of the held note right before it, and the ratio is the median of the
  // per-pair ratios.
  std::vector<double> fromRest, restart, fromRestRatio, restartRatio;
  Bench player;
  for (int i = 0; i < (quick ? 2 : 40); ++i) {
    player.engine->reset();
    player.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(0);
    player.engine->pushNoteEvent(true, 0, 10 + i, 60 + i % 12, 0.0f, 1.0f);
    const double s0 = b.block();
    fromRest.push_back(player.block());
    fromRestRatio.push_back(fromRest.back() / s0);
    for (int k = 0; k < 10; ++k) player.block();
    player.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(1);
    player.engine->pushNoteEvent(true, 0, 100 + i, 72 - i % 12, 0.0f, 1.0f);
    const double s1 = b.block();
    restart.push_back(player.block());
    restartRatio.push_back(restart.back() / s1);
    for (int k = 0; k < 10; ++k) player.block();
  }

  // A resting voice, once its tail has died away.
  b.engine->reset();
  for (int i = 0; i < 20; ++i) b.block();
  std::vector<double> resting;
  resting.reserve(quick ? 2 : 200);
  for (int i = 0; i < (quick ? 2 : 200); ++i) resting.push_back(b.block());

  // A long release at full feedback: late blocks of the tail against the steady block.
  Bench tail;
  tail.engine->param.value[ParameterID::gateReleaseSecond]->setFromFloat(100.0);
  tail.engine->param.value[ParameterID::fdnFeedback]->setFromFloat(1.0);
  tail.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
  tail.block();
  tail.engine->pushNoteEvent(false, 0, 1, 0, 0.0f, 0.0f);
  // 30 s into the tail
  const size_t tailBlocks = size_t(30.0 * scale * sampleRate / double(blockSize));
  for (size_t i = 0; i < tailBlocks; ++i) tail.block();
  std::vector<double> late;
  late.reserve(quick ? 2 : 200);
  for (int i = 0; i < (quick ? 2 : 200); ++i) late.push_back(tail.block());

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
    std::printf(
      "  TSC cycles per internal sample  %.0f  (reference cycles of the time-stamp counter)\n",
      double(c1 - c0) / (2.0 * frames));
  else
    std::printf(
      "  cycles per internal sample      n/a (no time-stamp counter on this processor)\n");
  std::printf("  steady block (median)           %.1f us\n", steadyBlock * 1e6);
  std::printf("  note-on from rest (median)      %.1f us  = %.2f x steady (paired)\n",
              median(fromRest) * 1e6, median(fromRestRatio));
  std::printf("  note-on with reset on (median)  %.1f us  = %.2f x steady (paired)\n",
              median(restart) * 1e6, median(restartRatio));
  std::printf("  resting voice (median)          %.2f us  = %.4f x steady\n", median(resting) * 1e6,
              median(resting) / steadyBlock);
  std::printf("  30 s into a feedback-1 tail     %.1f us  = %.2f x steady\n", median(late) * 1e6,
              median(late) / steadyBlock);
  std::printf("  engine memory at 44.1 kHz       %zu bytes (%.1f MiB)\n", bytes44,
              double(bytes44) / 1048576.0);
  std::printf("  engine memory at 48 kHz         %zu bytes (%.1f MiB)\n", bytes48,
              double(bytes48) / 1048576.0);
  return true;
}

// Note storms while a note sounds: 2048 note-ons on one frame or spread over the block, the
// most note-ons a block plays one by one, each on a frame of its own or all on one frame (a
// chord quantised by the host), or 2048 note-ons and
// then 20000 note-offs (past the queue's capacity); after each, the block that releases the
// storm's notes. A storm's time includes queueing its events, as the processor does inside
// its process call. Each storm is paired with a block holding one note-on with the reset
// switch on, on a second engine right before it; the worst block of a storm (its own or one
// of those after it, while its transition plays out) is compared with that block, and the
// median of the per-storm ratios is reported.
namespace {
enum class Storm { oneFrame, spread, fewFrames, fewOneFrame, flood };

struct StormPlayer {
  std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
  std::vector<float> l, r;
  int32_t nextId = 1;

  StormPlayer(size_t frames, bool reset) : l(frames), r(frames)
  {
    engine->setup(sampleRate);
    engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(reset ? 1 : 0);
    engine->pushNoteEvent(true, 0, nextId++, 69, 0.0f, 1.0f);
    for (int i = 0; i < 100; ++i) block();
  }
  void render()
  {
    engine->setParameters();
    engine->process(l.size(), l.data(), r.data());
  }
  template<typename Events> double block(Events &&events)
  {
    const auto t0 = Clock::now();
    events();
    render();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
  double block()
  {
    return block([] {});
  }
};
} // namespace

bool stormFigures(bool quick)
{
  constexpr int32_t stormNotes = 2048;
  constexpr int32_t floodOffs = 20000;
  const int runs = quick ? 1 : 25;
  std::printf(
    "\nNote storms at %.0f Hz while a note sounds; worst block of the storm, and the block\n"
    "releasing its notes, against a block with one note-on (reset on), paired; medians\n"
    "over %d storms.\n",
    sampleRate, runs);
  std::printf("  %-6s %-5s %-24s %10s %10s %7s %12s %7s\n", "frames", "reset", "storm", "worst us",
              "one on us", "ratio", "releases us", "ratio");
  for (size_t frames : {size_t(64), size_t(512)}) {
    for (Storm kind :
         {Storm::oneFrame, Storm::spread, Storm::fewFrames, Storm::fewOneFrame, Storm::flood}) {
      for (bool reset : {false, true}) {
        if (kind == Storm::flood && !reset) continue;
        StormPlayer storm(frames, reset);
        StormPlayer single(frames, true);
        const int32_t notes = kind == Storm::fewFrames ? int32_t(SynthEngine::fewNoteOnFrames)
          : kind == Storm::fewOneFrame                 ? int32_t(SynthEngine::fewNoteOns)
                                                       : stormNotes;
        auto frameOf = [&](int32_t k) -> int64_t {
          if (kind == Storm::oneFrame || kind == Storm::fewOneFrame) return 0;
          return int64_t(size_t(k) * frames / size_t(notes));
        };
        std::vector<double> worst, ratio, releases, releaseRatio, one;
        // Blocks after the storm's own that the 5 ms transition can reach.
        const size_t after = size_t(0.005 * sampleRate) / frames + 2;
        for (int run = 0; run < runs; ++run) {
          // A note sounds when the storm comes (the storm's notes push it out of the list).
          storm.engine->pushNoteEvent(true, 0, storm.nextId++, 69, 0.0f, 1.0f);
          for (int k = 0; k < 30; ++k) {
            storm.block();
            single.block();
          }
          const double reference = single.block([&] {
            single.engine->pushNoteEvent(true, 0, single.nextId++, 60 + run % 12, 0.0f, 1.0f);
          });
          const int32_t first = storm.nextId;
          double w = storm.block([&] {
            for (int32_t k = 0; k < notes; ++k)
              storm.engine->pushNoteEvent(true, frameOf(k), storm.nextId++, 36 + k % 60, 0.0f,
                                          1.0f);
            if (kind == Storm::flood)
              for (int32_t k = 0; k < floodOffs; ++k)
                storm.engine->pushNoteEvent(false, frames - 1, first + k % notes, 0, 0.0f, 0.0f);
          });
          for (size_t b = 0; b < after; ++b) w = std::max(w, storm.block());
          worst.push_back(w);
          one.push_back(reference);
          ratio.push_back(w / reference);

          for (int k = 0; k < 10; ++k) single.block();
          const double reference2 = single.block([&] {
            single.engine->pushNoteEvent(true, 0, single.nextId++, 60 + run % 12, 0.0f, 1.0f);
          });
          // Oldest first, the order that costs a list kept in an array the most.
          const double release = storm.block([&] {
            for (int32_t k = 0; k < notes; ++k)
              storm.engine->pushNoteEvent(false, frameOf(k), first + k, 0, 0.0f, 0.0f);
          });
          releases.push_back(release);
          releaseRatio.push_back(release / reference2);
        }
        char label[48];
        switch (kind) {
          case Storm::oneFrame:
          case Storm::fewOneFrame:
            std::snprintf(label, sizeof label, "%d on one frame", notes);
            break;
          case Storm::spread: std::snprintf(label, sizeof label, "%d spread", notes); break;
          case Storm::fewFrames:
            std::snprintf(label, sizeof label, "%d on own frames", notes);
            break;
          case Storm::flood:
            std::snprintf(label, sizeof label, "%d on, %d off", notes, floodOffs);
            break;
        }
        std::printf("  %-6zu %-5s %-24s %10.1f %10.1f %6.2fx %12.1f %6.2fx\n", frames,
                    reset ? "on" : "off", label, median(worst) * 1e6, median(one) * 1e6,
                    median(ratio), median(releases) * 1e6, median(releaseRatio));
      }
    }
  }
  return true;
}

// The blocks that hold a note-on, at the block sizes hosts use and at 48 and 96 kHz, with the
// rings fitted to the patch as the plug-in faces size them. Each is paired with a block of a
// held, settled note on a second engine right before it: the block holding a note-on from
// rest, the one holding a note-on with the reset switch on while a note sounds (its 5 ms
// transition rendered ahead), and the worst of the blocks after that one that the transition
// can reach. A new note costs more than a settled one for a while (its smoothers, filters and
// excitation move), so the blocks after a note-on from rest are given too. Medians of the
// per-pair ratios.
namespace {
struct SizedPlayer {
  std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
  std::vector<float> l, r;

  SizedPlayer(double rate, size_t frames) : l(frames), r(frames)
  {
    engine->setRingSizing(SynthEngine::RingSizing::patchReach);
    engine->setup(rate);
  }
  double block()
  {
    const auto t0 = Clock::now();
    engine->setParameters();
    engine->process(l.size(), l.data(), r.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
};
} // namespace

bool noteOnFigures(bool quick)
{
  const int runs = quick ? 2 : 60;
  std::printf(
    "\nNote-on blocks, default patch, fitted rings, against a block of a settled held note on a\n"
    "second engine right before each, paired; medians over %d note-ons.\n",
    runs);
  std::printf("  %-6s %-6s %10s %10s %12s %10s %13s\n", "rate", "frames", "steady us", "from rest",
              "blocks after", "reset on", "blocks after");
  for (double rate : {48000.0, 96000.0}) {
    for (size_t frames : {size_t(64), size_t(128), size_t(256), size_t(512)}) {
      SizedPlayer steady(rate, frames), player(rate, frames);
      steady.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
      player.engine->pushNoteEvent(true, 0, 1, 69, 0.0f, 1.0f);
      for (int i = 0; i < 200; ++i) {
        steady.block();
        player.block();
      }
      // Blocks after the note-on's own that the 5 ms transition can reach.
      const size_t after = size_t(0.005 * rate) / frames + 2;
      std::vector<double> steadyTime, fromRest, fromRestAfter, restart, restartAfter;
      int32_t id = 10;
      // The note-on's block against the steady one, and the worst of the blocks after it.
      auto measure = [&](std::vector<double> &own, std::vector<double> &later) {
        const double s = steady.block();
        steadyTime.push_back(s);
        own.push_back(player.block() / s);
        double worst = 0.0;
        for (size_t k = 0; k < after; ++k) {
          const double sk = steady.block();
          worst = std::max(worst, player.block() / sk);
        }
        later.push_back(worst);
        for (int k = 0; k < 20; ++k) {
          steady.block();
          player.block();
        }
      };
      for (int run = 0; run < runs; ++run) {
        player.engine->reset();
        player.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(0);
        player.engine->pushNoteEvent(true, 0, id++, 60 + run % 12, 0.0f, 1.0f);
        measure(fromRest, fromRestAfter);
        player.engine->param.value[ParameterID::resetAtNoteOn]->setFromInt(1);
        player.engine->pushNoteEvent(true, 0, id++, 72 - run % 12, 0.0f, 1.0f);
        measure(restart, restartAfter);
      }
      std::printf("  %-6.0f %-6zu %10.1f %9.2fx %11.2fx %9.2fx %12.2fx\n", rate, frames,
                  median(steadyTime) * 1e6, median(fromRest), median(fromRestAfter),
                  median(restart), median(restartAfter));
    }
  }
  return true;
}

#if defined(VANTREL_HAS_BASELINE)
namespace {
// One engine of the pair behind a common face: the current one, or the baseline's.
struct Player {
  virtual ~Player() = default;
  virtual void set(uint32_t id, double raw) = 0;
  virtual void note(bool on, int32_t id, int32_t pitch) = 0;
  virtual void block(float *l, float *r) = 0;
  virtual int level() const = 0;
};

struct CurrentPlayer : Player {
  std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
  CurrentPlayer() { engine->setup(sampleRate); }
  void set(uint32_t id, double raw) override { engine->param.value[id]->setFromFloat(raw); }
  void note(bool on, int32_t id, int32_t pitch) override
  {
    engine->pushNoteEvent(on, 0, id, pitch, 0.0f, on ? 1.0f : 0.0f);
  }
  void block(float *l, float *r) override
  {
    engine->setParameters();
    engine->process(blockSize, l, r);
  }
  int level() const override { return int(engine->getVoice().fdn.kernelLevel()); }
};

struct BaselinePlayer : Player {
  const VantrelBaselineApi &api = *vantrelBaselineApi();
  void *engine = api.create(sampleRate);
  ~BaselinePlayer() override { api.destroy(engine); }
  void set(uint32_t id, double raw) override { api.setRaw(engine, id, raw); }
  void note(bool on, int32_t id, int32_t pitch) override
  {
    api.pushNoteEvent(engine, on, 0, id, pitch, 0.0f, on ? 1.0f : 0.0f);
  }
  void block(float *l, float *r) override { api.block(engine, blockSize, l, r); }
  int level() const override { return api.kernelLevel(engine); }
};

// What both engines of a pair play: the same events before the same blocks.
struct Script {
  const char *name;
  void (*setUp)(Player &p);
  void (*before)(Player &p, size_t block); // events ahead of a block
};

const Script scripts[] = {
  {"held note", [](Player &) {},
   [](Player &p, size_t block) {
     if (block == 0) p.note(true, 1, 69);
   }},
  {"a note every 0.25 s", [](Player &p) { p.set(PID::resetAtNoteOn, 1); },
   [](Player &p, size_t block) {
     if (block % 24 != 0) return;
     const int32_t n = int32_t(block / 24);
     if (n > 0) p.note(false, n, 0);
     p.note(true, n + 1, 57 + n % 17);
   }},
  {"automated filters", [](Player &) {},
   [](Player &p, size_t block) {
     if (block == 0) p.note(true, 1, 69);
     p.set(PID::fdnLowpassCutoffSemi, 100.0 + 20.0 * std::sin(0.05 * double(block)));
     p.set(PID::oscBounce, block % 200 < 100 ? 0.0 : 0.5);
   }},
};

struct Pair {
  std::unique_ptr<Player> current, baseline;
  std::vector<double> ratio; // baseline time / current time, per block
  double currentTime = 0, baselineTime = 0;
  bool sameBits = true;
};

double cyclesOrTime()
{
  #if defined(VANTREL_HAS_TSC)
  return double(cycles());
  #else
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  #endif
}
} // namespace

bool pairedFigures(bool quick)
{
  const VantrelBaselineApi &api = *vantrelBaselineApi();
  const size_t warmBlocks = quick ? 2 : 20;
  const size_t blocks = quick ? 4 : 1500;
  std::printf(
    "\nPaired against %s: both engines play each script, block by block in one process\n"
    "(order alternating); speed-up = median over blocks of old time / new time, with the\n"
    "quartiles of that ratio in brackets.\n",
    VANTREL_BASELINE_COMMIT);
  std::printf("  %-22s %-9s %10s %10s %9s  %-15s %s\n", "script", "kernels", "old us", "new us",
              "speed-up", "quartiles", "same bits");
  bool allSame = true;
  for (const Script &script : scripts) {
    std::vector<Pair> pairs;
    for (SomeDSP::SimdLevel level : {SomeDSP::SimdLevel::avx512, SomeDSP::SimdLevel::avx2}) {
      setLineKernelLimit(level);
      api.setKernelLimit(int(level));
      Pair pair;
      pair.current = std::make_unique<CurrentPlayer>();
      pair.baseline = std::make_unique<BaselinePlayer>();
      if (pair.current->level() != int(level)) continue; // not on this processor
      script.setUp(*pair.current);
      script.setUp(*pair.baseline);
      pairs.push_back(std::move(pair));
    }
    std::vector<float> l0(blockSize), r0(blockSize), l1(blockSize), r1(blockSize);
    for (size_t n = 0; n < warmBlocks + blocks; ++n) {
      for (size_t k = 0; k < pairs.size(); ++k) {
        Pair &pair = pairs[(n + k) % pairs.size()];
        Player *order[2] = {pair.current.get(), pair.baseline.get()};
        if (n % 2) std::swap(order[0], order[1]);
        double t[2];
        for (int side = 0; side < 2; ++side) {
          script.before(*order[side], n);
          float *l = side == 0 ? l0.data() : l1.data();
          float *r = side == 0 ? r0.data() : r1.data();
          const double t0 = cyclesOrTime();
          order[side]->block(l, r);
          t[side] = cyclesOrTime() - t0;
        }
        // Bits, not values: the two engines must agree on every sign of zero and NaN as well.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (std::memcmp(l0.data(), l1.data(), blockSize * sizeof(float)) != 0
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            || std::memcmp(r0.data(), r1.data(), blockSize * sizeof(float)) != 0)
          pair.sameBits = false;
        if (n < warmBlocks) continue;
        const double tc = n % 2 ? t[1] : t[0];
        const double tb = n % 2 ? t[0] : t[1];
        pair.ratio.push_back(tb / tc);
        pair.currentTime += tc;
        pair.baselineTime += tb;
      }
    }
    for (Pair &pair : pairs) {
      std::sort(pair.ratio.begin(), pair.ratio.end());
      const size_t m = pair.ratio.size();
      // Mean block time in microseconds, from the counter's rate over a short wall interval.
      static const double secondsPerTick = [] {
        const auto w0 = Clock::now();
        const double c0 = cyclesOrTime();
        while (std::chrono::duration<double>(Clock::now() - w0).count() < 0.02) {}
        const double c1 = cyclesOrTime();
        return std::chrono::duration<double>(Clock::now() - w0).count() / (c1 - c0);
      }();
      const double usPer = secondsPerTick * 1e6 / double(m);
      char quartiles[32];
      std::snprintf(quartiles, sizeof quartiles, "[%.3f %.3f]", pair.ratio[m / 4],
                    pair.ratio[3 * m / 4]);
      std::printf("  %-22s %-9s %10.1f %10.1f %8.3fx  %-15s %s\n", script.name,
                  levelName(SomeDSP::SimdLevel(pair.current->level())), pair.baselineTime * usPer,
                  pair.currentTime * usPer, pair.ratio[m / 2], quartiles,
                  pair.sameBits ? "yes" : "NO");
      allSame = allSame && pair.sameBits;
    }
  }
  // Set-up at 48 kHz after one at 44.1 kHz: the rings are taken anew.
  std::vector<double> setupRatio, oldSetup, newSetup;
  {
    CurrentPlayer current;
    BaselinePlayer old;
    for (int i = 0; i < (quick ? 1 : 9); ++i) {
      double t[2];
      for (int side = 0; side < 2; ++side) {
        const bool isNew = (side == 0) == (i % 2 == 0);
        if (isNew) current.engine->setup(44100.0);
        else api.setup(old.engine, 44100.0);
        const auto t0 = Clock::now();
        if (isNew) current.engine->setup(sampleRate);
        else api.setup(old.engine, sampleRate);
        t[isNew ? 0 : 1] = std::chrono::duration<double>(Clock::now() - t0).count();
      }
      newSetup.push_back(t[0]);
      oldSetup.push_back(t[1]);
      setupRatio.push_back(t[1] / t[0]);
    }
  }
  std::printf("  %-22s %-9s %10.1f %10.1f %8.3fx  (milliseconds, median)\n", "set-up at 48 kHz", "",
              median(oldSetup) * 1e3, median(newSetup) * 1e3, median(setupRatio));
  return allSame;
}
#else
bool pairedFigures(bool)
{
  std::printf("\nPaired comparison: no baseline engine in this build.\n");
  return true;
}
#endif
