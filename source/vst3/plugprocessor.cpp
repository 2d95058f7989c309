// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugprocessor.hpp"
#include "../blocksteps.hpp"
#include "../stateblob.hpp"
#include "ids.hpp"

#include "../../common/dsp/denormal.hpp"
#include "../../common/value/statestreamer.hpp"

#include "base/source/fstreamer.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Steinberg {
namespace Synth {

PlugProcessor::PlugProcessor()
{
  setControllerClass(ControllerUID);
  dsp.setRingSizing(SynthEngine::RingSizing::patchReach);
  dsp.attachRingGrower(&ringGrower);
}

FUnknown *PlugProcessor::createInstance(void *)
{
  auto *processor = new (std::nothrow) PlugProcessor();
  return processor ? static_cast<Vst::IAudioProcessor *>(processor) : nullptr;
}

tresult PLUGIN_API PlugProcessor::initialize(FUnknown *context)
{
  const tresult result = AudioEffect::initialize(context);
  if (result != kResultTrue) return result;
  addAudioOutput(STR16("StereoOutput"), Vst::SpeakerArr::kStereo);
  addEventInput(STR16("EventInput"), 1);
  return kResultOk;
}

// Only the instrument's own layout: no audio input and one stereo output.
tresult PLUGIN_API PlugProcessor::setBusArrangements(Vst::SpeakerArrangement *inputs, int32 numIns,
                                                     Vst::SpeakerArrangement *outputs,
                                                     int32 numOuts)
{
  if (numIns != 0 || numOuts != 1 || !outputs || outputs[0] != Vst::SpeakerArr::kStereo)
    return kResultFalse;
  return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API PlugProcessor::setupProcessing(Vst::ProcessSetup &setup)
{
  // A rate the engine could not honour is refused and the previous setup kept.
  if (!SynthEngine::isSupportedSampleRate(setup.sampleRate)) return kResultFalse;
  const tresult result = AudioEffect::setupProcessing(setup);
  if (result == kResultOk && dsp.isReady) return setupEngine();
  return result;
}

// The rings are sized here; when the memory is not there the host hears silence and is told,
// rather than meeting an exception at the module boundary.
tresult PlugProcessor::setupEngine()
{
  try {
    dsp.setup(processSetup.sampleRate);
  } catch (...) {
    dsp.isReady = false;
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugProcessor::setActive(TBool state)
{
  if (state) {
    const tresult result = setupEngine();
    if (result != kResultOk) return result;
  } else if (dsp.isReady) {
    dsp.reset();
  }
  return AudioEffect::setActive(state);
}

uint32 PLUGIN_API PlugProcessor::getProcessContextRequirements()
{
  return Vst::IProcessContextRequirements::kNeedTransportState;
}

void PlugProcessor::applyParameterChanges(Vst::IParameterChanges *changes) noexcept
{
  if (!changes) return;
  const int32 queueCount = changes->getParameterCount();
  for (int32 i = 0; i < queueCount; ++i) {
    auto *queue = changes->getParameterData(i);
    if (!queue) continue;
    // Block granularity: only the last point counts.
    const int32 points = queue->getPointCount();
    if (points <= 0) continue;
    int32 offset = 0;
    Vst::ParamValue value = 0;
    if (queue->getPoint(points - 1, offset, value) != kResultTrue) continue;
    Block::setParameter(dsp, queue->getParameterId(), value);
  }
}

void PlugProcessor::queueNoteEvents(Vst::IEventList *events) noexcept
{
  if (!events) return;
  for (int32 index = 0; index < events->getEventCount(); ++index) {
    Vst::Event event{};
    if (events->getEvent(index, event) != kResultTrue) continue;
    const int64_t frame = event.sampleOffset; // the engine keeps it inside the block
    switch (event.type) {
      case Vst::Event::kNoteOnEvent: {
        const auto &on = event.noteOn;
        Block::noteOn(dsp, frame, on.noteId, on.pitch, on.tuning, on.velocity);
      } break;
      case Vst::Event::kNoteOffEvent:
        Block::noteOff(dsp, frame, event.noteOff.noteId, event.noteOff.pitch);
        break;
      default: break;
    }
  }
}

tresult PLUGIN_API PlugProcessor::process(Vst::ProcessData &data) noexcept
{
  SomeDSP::ScopedNoDenormals noDenormals;

  applyParameterChanges(data.inputParameterChanges);

  if (data.processContext)
    isPlaying = (data.processContext->state & Vst::ProcessContext::kPlaying) != 0;

  // The block's notes are taken whatever the buffers: a host that flushes with 0 samples or
  // hands over no usable output must not leave a note-off behind (the note would hang). The
  // engine then runs the block's frames without writing, so it keeps the host's time.
  const uint64_t frames = data.numSamples > 0 ? uint64_t(data.numSamples) : 0;
  Vst::AudioBusBuffers *bus = nullptr;
  if (data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels == 2
      && data.symbolicSampleSize == Vst::kSample32 && data.outputs[0].channelBuffers32
      && data.outputs[0].channelBuffers32[0] && data.outputs[0].channelBuffers32[1])
    bus = &data.outputs[0];
  float *left = bus ? bus->channelBuffers32[0] : nullptr;
  float *right = bus ? bus->channelBuffers32[1] : nullptr;

  if (!dsp.isReady) {
    if (!bus || frames == 0) return kResultOk;
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    bus->silenceFlags = 3;
    return kNotInitialized;
  }

  Block::begin(dsp);
  queueNoteEvents(data.inputEvents);
  const bool bypassed = Block::render(dsp, frames, left, right);
  if (bus) bus->silenceFlags = bypassed ? 3 : 0;
  return kResultOk;
}

// The blob is read into a scratch store first and copied to the live values only when all of
// it was read: a short or damaged stream leaves the instrument as it was.
tresult PLUGIN_API PlugProcessor::setState(IBStream *state)
{
  if (!state) return kResultFalse;
  try {
    if (!stateScratch) stateScratch = std::make_unique<GlobalParameter>();
  } catch (...) {
    return kResultFalse;
  }
  auto &scratch = stateScratch->value;
  StateStreamer streamer(state);
  for (auto &value : scratch)
    if (value->setState(streamer) != kResultOk) return kResultFalse;

  StateBlob::copyValues(*stateScratch, dsp.param);
  return kResultOk;
}

tresult PLUGIN_API PlugProcessor::getState(IBStream *state)
{
  if (!state) return kResultFalse;
  IBStreamer streamer(state, kLittleEndian);
  for (auto &value : dsp.param.value)
    if (value->getState(streamer) != kResultOk) return kResultFalse;
  return kResultOk;
}

} // namespace Synth
} // namespace Steinberg
