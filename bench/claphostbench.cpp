// SPDX-License-Identifier: GPL-3.0-or-later
// A block through the CLAP host (handed to its audio thread and back) beside the same block
// through the VST 3 host (on the caller's thread), at several block sizes: what the CLAP
// host's hand-over costs. One note sounds throughout. build/bench/vantrel_bench_claphost.
#include "claphost/claphost.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace Vantrel;

void clapBlock(benchmark::State &state)
{
  const auto frames = uint32_t(state.range(0));
  std::string error;
  auto bundle = ClapHost::Bundle::load(VANTREL_CLAP_PATH, error);
  auto instance =
    bundle ? ClapHost::Instance::create(*bundle, "example.mirelo.vantrel", error) : nullptr;
  if (!instance || !instance->activate(48000.0, 1, frames, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  instance->noteOn(0, 60, 0.8, 1);
  for (auto _ : state) {
    instance->process(frames);
    benchmark::DoNotOptimize(instance->left()[frames - 1]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
  instance->deactivate();
  instance.reset();
}

void vst3Block(benchmark::State &state)
{
  const auto frames = int32_t(state.range(0));
  std::string error;
  auto module = Host::PluginModule::load(VANTREL_PLUGIN_PATH, error);
  auto instance = module ? Host::PluginInstance::create(*module, error) : nullptr;
  if (!instance || instance->start(48000.0, frames) != Steinberg::kResultOk) {
    state.SkipWithError(error.c_str());
    return;
  }
  instance->noteOn(0, 60, 0.8f);
  for (auto _ : state) {
    instance->process(frames);
    benchmark::DoNotOptimize(instance->left()[frames - 1]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames);
  instance->stop();
}

BENCHMARK(clapBlock)->Arg(1)->Arg(32)->Arg(512)->UseRealTime();
BENCHMARK(vst3Block)->Arg(1)->Arg(32)->Arg(512)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
