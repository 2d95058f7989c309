// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugininstance.hpp"
#include "processdata.hpp"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <algorithm>
#include <cstring>

namespace Vantrel {
namespace Host {

using namespace Steinberg;

// Holds the context object handed to the processor's and controller's `initialize`. It must
// outlive both, which holds because the destructor's body runs `shutdown` before the members are
// destroyed.
struct PluginInstance::Host {
  Vst::HostApplication application;
};

PluginInstance::PluginInstance() : host(std::make_unique<Host>()) {}

PluginInstance::~PluginInstance() { shutdown(); }

FUnknown *PluginInstance::hostContext() const { return &host->application; }

namespace {
// A successful query adds a reference that the caller must release. A null object gives null, so
// results can be chained without a check.
template<typename T> T *queryFrom(FUnknown *object)
{
  if (!object) return nullptr;
  void *result = nullptr;
  if (object->queryInterface(T::iid, &result) != kResultOk) return nullptr;
  return static_cast<T *>(result);
}
} // namespace

// Builds the instance step by step. On an early return the unique_ptr destroys the partly built
// object, and `shutdown` undoes just the steps that the pointers and flags record, so each flag
// must be set right after its step succeeds.
std::unique_ptr<PluginInstance> PluginInstance::create(PluginModule &module, std::string &error,
                                                       int classIndex)
{
  auto *factory = module.factory();
  if (!factory) {
    error = "module has no factory";
    return nullptr;
  }
  std::unique_ptr<PluginInstance> instance(new PluginInstance());

  // A negative index asks for the first audio effect class. If there is none it stays negative and
  // is refused below.
  if (classIndex < 0) {
    for (int32 i = 0; i < factory->countClasses(); ++i) {
      PClassInfo info;
      if (factory->getClassInfo(i, &info) == kResultOk
          && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
        classIndex = i;
        break;
      }
    }
  }
  PClassInfo processorInfo;
  if (classIndex < 0 || factory->getClassInfo(classIndex, &processorInfo) != kResultOk) {
    error = "module offers no audio processor class";
    return nullptr;
  }

  void *object = nullptr;
  if (factory->createInstance(processorInfo.cid, Vst::IComponent::iid, &object) != kResultOk
      || !object) {
    error = "factory could not create the processor";
    return nullptr;
  }
  instance->comp = static_cast<Vst::IComponent *>(object);
  if (instance->comp->initialize(instance->hostContext()) != kResultOk) {
    error = "processor initialize failed";
    return nullptr;
  }
  instance->componentInitialized = true;
  instance->proc = queryFrom<Vst::IAudioProcessor>(instance->comp);
  if (!instance->proc) {
    error = "processor has no IAudioProcessor";
    return nullptr;
  }

  // A single-object plug-in answers IEditController itself; otherwise create the named class.
  instance->ctrl = queryFrom<Vst::IEditController>(instance->comp);
  if (!instance->ctrl) {
    TUID controllerCid;
    if (instance->comp->getControllerClassId(controllerCid) != kResultTrue) {
      error = "processor names no controller class";
      return nullptr;
    }
    object = nullptr;
    if (factory->createInstance(controllerCid, Vst::IEditController::iid, &object) != kResultOk
        || !object) {
      error = "factory could not create the controller";
      return nullptr;
    }
    instance->ctrl = static_cast<Vst::IEditController *>(object);
    if (instance->ctrl->initialize(instance->hostContext()) != kResultOk) {
      error = "controller initialize failed";
      return nullptr;
    }
    // Stays false for a single-object plug-in, where the component and controller are one object:
    // `shutdown` then terminates it once, through the component.
    instance->controllerInitialized = true;
  }
  instance->ctrl->setComponentHandler(&instance->handler);

  auto *componentPoint = queryFrom<Vst::IConnectionPoint>(instance->comp);
  auto *controllerPoint = queryFrom<Vst::IConnectionPoint>(instance->ctrl);
  // The two pointers are equal when one object plays both parts, and it must not be connected to
  // itself.
  if (componentPoint && controllerPoint && componentPoint != controllerPoint) {
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);
    instance->connected = true;
  }
  // The references from the queries are not kept; `shutdown` asks for the interfaces again.
  if (componentPoint) componentPoint->release();
  if (controllerPoint) controllerPoint->release();

  std::vector<char> state;
  // Brings the controller's values in line with the processor's initial state. A processor that
  // gives no state is still accepted.
  if (instance->getState(state)) instance->setControllerState(state);
  return instance;
}

// Takes down in reverse: processing stops, the two halves are disconnected, then the controller
// goes before the processor. Pointers and flags are reset on the way, so a second call does
// nothing.
void PluginInstance::shutdown()
{
  if (started) stop();
  if (connected) {
    auto *componentPoint = queryFrom<Vst::IConnectionPoint>(comp);
    auto *controllerPoint = queryFrom<Vst::IConnectionPoint>(ctrl);
    if (componentPoint && controllerPoint) {
      componentPoint->disconnect(controllerPoint);
      controllerPoint->disconnect(componentPoint);
    }
    if (componentPoint) componentPoint->release();
    if (controllerPoint) controllerPoint->release();
    connected = false;
  }
  if (ctrl) {
    // The handler is a member of this instance, so the controller must let go of it before the
    // instance dies.
    ctrl->setComponentHandler(nullptr);
    if (controllerInitialized) ctrl->terminate();
    ctrl->release();
    ctrl = nullptr;
  }
  if (proc) {
    proc->release();
    proc = nullptr;
  }
  if (comp) {
    if (componentInitialized) comp->terminate();
    comp->release();
    comp = nullptr;
  }
}

tresult PluginInstance::start(double sampleRate, int32 maxBlock, int32 processMode)
{
  if (maxBlock <= 0) return kInvalidArgument;
  if (started) stop();
  // VST 3 accepts a new setup only while the component is inactive, hence the `stop` before it and
  // setActive after it.
  Vst::ProcessSetup setup{processMode, Vst::kSample32, maxBlock, sampleRate};
  tresult result = proc->setupProcessing(setup);
  if (result != kResultOk) return result;
  rate = sampleRate;
  blockSize = maxBlock;
  // `assign` may move the storage, so the channel pointers are taken again after it on each start.
  outLeft.assign(size_t(maxBlock), 0.0f);
  outRight.assign(size_t(maxBlock), 0.0f);
  channelPointers[0] = outLeft.data();
  channelPointers[1] = outRight.data();
  outputBus.numChannels = 2;
  outputBus.silenceFlags = 0;
  outputBus.channelBuffers32 = channelPointers;

  // Each start puts the transport back to zero. The state flags tell the plug-in which fields it
  // may read, so a newly filled field that has a flag needs it set here too.
  processContext = {};
  processContext.sampleRate = sampleRate;
  processContext.tempo = 120.0;
  processContext.timeSigNumerator = 4;
  processContext.timeSigDenominator = 4;
  processContext.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
    | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;

  result = comp->setActive(true);
  if (result != kResultOk) return result;
  proc->setProcessing(true); // optional for a plug-in; the result does not matter
  started = true;
  return kResultOk;
}

tresult PluginInstance::stop()
{
  if (!started) return kResultOk;
  proc->setProcessing(false);
  // Cleared before setActive, so the instance counts as stopped even if deactivation reports an
  // error.
  started = false;
  return comp->setActive(false);
}

bool PluginInstance::addEvent(Vst::Event event)
{
  // Kept until the next block, which consumes it; the event's offset counts from that block's
  // first sample. The list may allocate here, so call this between blocks.
  eventList.append(event);
  return true;
}

bool PluginInstance::noteOn(int32 offset, int16 pitch, float velocity, int32 noteId, float tuning)
{
  Vst::Event e{};
  e.type = Vst::Event::kNoteOnEvent;
  e.sampleOffset = offset;
  e.noteOn.channel = 0;
  e.noteOn.pitch = pitch;
  e.noteOn.tuning = tuning;
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = noteId;
  return addEvent(e);
}

bool PluginInstance::noteOff(int32 offset, int16 pitch, int32 noteId)
{
  Vst::Event e{};
  e.type = Vst::Event::kNoteOffEvent;
  e.sampleOffset = offset;
  e.noteOff.channel = 0;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = 0.0f;
  e.noteOff.noteId = noteId;
  return addEvent(e);
}

bool PluginInstance::queueParameter(Vst::ParamID id, double normalized, int32 offset)
{
  // A second value for the same parameter and offset replaces the first.
  parameterChanges.append(id, normalized, offset);
  return true;
}

bool PluginInstance::setParameter(Vst::ParamID id, double normalized)
{
  if (ctrl->setParamNormalized(id, normalized) != kResultOk) return false;
  // The value is read back from the controller, so if it adjusted the number, the processor gets
  // the adjusted one.
  return queueParameter(id, ctrl->getParamNormalized(id));
}

tresult PluginInstance::process(int32 numSamples)
{
  // The output buffers hold `blockSize` samples, so a longer block would run past them. Zero is
  // allowed and still delivers queued events and parameter changes.
  if (!started || numSamples < 0 || numSamples > blockSize) return kInvalidArgument;
  auto data = outputBlock(numSamples, outputBus);
  return processRaw(data);
}

// Fills in what the caller left null and keeps what it supplied. It does not check that the
// instance was started or that the block fits; `process` does that for its own callers.
tresult PluginInstance::processRaw(Vst::ProcessData &data)
{
  // Drained before the call so that controller edits take effect in this block. An edit replaces a
  // change already queued for the same parameter at offset 0.
  handler.drainInto(parameterChanges);
  if (!data.inputEvents) data.inputEvents = &eventList;
  if (!data.inputParameterChanges) data.inputParameterChanges = &parameterChanges;
  if (!data.processContext) data.processContext = &processContext;

  const tresult result = proc->process(data);

  // Cleared whatever the result, so a failed block's events are not sent again with the next one.
  eventList.clear();
  parameterChanges.clear();
  if (data.numSamples > 0) {
    processContext.projectTimeSamples += data.numSamples;
    processContext.continousTimeSamples += data.numSamples;
    // Musical time counts quarter notes: at 120 per minute and 48000 Hz, 48000 samples advance it
    // by 2 and a block of 512 by about 0.0213.
    processContext.projectTimeMusic += double(data.numSamples) / rate * processContext.tempo / 60.0;
  }
  return result;
}

IPtr<IBStream> makeStream(const std::vector<char> &bytes)
{
  auto stream = owned(new MemoryStream());
  if (!bytes.empty()) {
    int32 written = 0;
    stream->write(const_cast<char *>(bytes.data()), int32(bytes.size()), &written);
  }
  // Writing leaves the position at the end, where a reader would find nothing, so the stream is
  // rewound.
  stream->seek(0, IBStream::kIBSeekSet, nullptr);
  return IPtr<IBStream>(stream);
}

bool PluginInstance::getState(std::vector<char> &bytes)
{
  auto stream = owned(new MemoryStream());
  // `bytes` is untouched when the component refuses.
  if (comp->getState(stream) != kResultOk) return false;
  bytes.assign(stream->getData(), stream->getData() + stream->getSize());
  return true;
}

tresult PluginInstance::setState(const std::vector<char> &bytes, bool toController)
{
  auto stream = makeStream(bytes);
  const tresult result = comp->setState(stream);
  // The controller is told only after the processor accepted the state, and gets a fresh stream
  // because the first has already been read.
  if (toController && result == kResultOk) return setControllerState(bytes);
  return result;
}

tresult PluginInstance::setControllerState(const std::vector<char> &bytes)
{
  auto stream = makeStream(bytes);
  return ctrl->setComponentState(stream);
}

} // namespace Host
} // namespace Vantrel
