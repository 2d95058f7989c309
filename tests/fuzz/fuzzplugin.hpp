// SPDX-License-Identifier: GPL-3.0-or-later
// Oracles and helpers of the fuzz targets that drive the processor, the controller and the store.
#pragma once

#include "fuzzsupport.hpp"

#include "source/parameter.hpp"
#include "source/vst3/plugprocessor.hpp"

#include "host/processdata.hpp"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace VantrelFuzz {

using namespace Steinberg;

inline IPtr<IBStream> streamOf(const uint8_t *data, size_t size)
{
  auto stream = owned(new MemoryStream());
  int32 written = 0;
  if (size) stream->write(const_cast<uint8_t *>(data), int32(size), &written);
  stream->seek(0, IBStream::kIBSeekSet, nullptr);
  return IPtr<IBStream>(stream);
}

// Raw values, exact for both value kinds.
inline std::vector<double> rawValues(const Synth::GlobalParameter &store)
{
  std::vector<double> raw;
  raw.reserve(store.value.size());
  for (const auto &v : store.value) raw.push_back(v->getDouble());
  return raw;
}

// Every stored value within its bounds: normalized 0..1, raw finite, integers at most their top.
inline void expectInRange(const Synth::GlobalParameter &store)
{
  for (size_t id = 0; id < store.value.size(); ++id) {
    const auto &v = store.value[id];
    const double n = v->getNormalized();
    if (!(n >= 0.0 && n <= 1.0)) finding("normalized value out of range", long(id));
    if (!std::isfinite(v->getDouble())) finding("raw value not finite", long(id));
    if (auto *u = dynamic_cast<const UIntValue *>(v.get()))
      if (double(u->getInt()) > u->getScale().getMax()) finding("integer above its top", long(id));
  }
}

// A processor at a low rate (small rings), started as a host starts it.
inline Synth::PlugProcessor *startedProcessor(double sampleRate = 8000.0, int32 maxBlock = 4096)
{
  auto *processor = new Synth::PlugProcessor();
  processor->initialize(nullptr);
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate};
  if (processor->setupProcessing(setup) != kResultOk) finding("set-up refused");
  processor->setActive(true);
  processor->setProcessing(true);
  return processor;
}

// One block of `frames` into the given buffers; every sample finite and both channels equal.
inline void processBlock(Synth::PlugProcessor &processor, int32 frames, float *left, float *right,
                         Vst::IEventList *events = nullptr,
                         Vst::IParameterChanges *changes = nullptr)
{
  float *channels[2] = {left, right};
  Vst::AudioBusBuffers bus{};
  bus.numChannels = 2;
  bus.channelBuffers32 = channels;
  auto data = Vantrel::Host::outputBlock(frames, bus);
  data.inputEvents = events;
  data.inputParameterChanges = changes;
  if (processor.process(data) != kResultOk) finding("process failed");
  for (int32 i = 0; i < frames; ++i) {
    if (!std::isfinite(left[i])) finding("output not finite", i);
    if (left[i] != right[i]) finding("channels differ", i);
  }
}

} // namespace VantrelFuzz
