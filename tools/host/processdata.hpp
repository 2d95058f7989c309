// SPDX-License-Identifier: GPL-3.0-or-later
// The process data of one real-time block of 32-bit samples into one output bus.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Vantrel {
namespace Host {

inline Steinberg::Vst::ProcessData outputBlock(Steinberg::int32 numSamples,
                                               Steinberg::Vst::AudioBusBuffers &outputs)
{
  Steinberg::Vst::ProcessData data;
  data.processMode = Steinberg::Vst::kRealtime;
  data.symbolicSampleSize = Steinberg::Vst::kSample32;
  data.numSamples = numSamples;
  data.numOutputs = 1;
  data.outputs = &outputs;
  return data;
}

} // namespace Host
} // namespace Vantrel
