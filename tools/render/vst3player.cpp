// SPDX-License-Identifier: GPL-3.0-or-later
// The VST 3 face as a host drives it: notes as note events, controllers through the
// plug-in's MIDI mapping as parameter changes.
#include "player.hpp"

#include "host/classid.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "host/presetfile.hpp"
#include "source/midi.hpp"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <cstdint>

using namespace Steinberg;

namespace Vantrel {
namespace Render {

namespace {

class Vst3Player final : public Player {
public:
  explicit Vst3Player(const std::string &plugin)
  {
    std::string error;
    module = Host::PluginModule::load(plugin, error);
    if (!module) fail(error);
    instance = Host::PluginInstance::create(*module, error);
    if (!instance) fail(error);
    classId = Host::processorClassUid(module->factory());
    mapping = FUnknownPtr<Vst::IMidiMapping>(instance->controller());
  }

  bool getState(std::vector<char> &blob) override { return instance->getState(blob); }
  void setState(const std::vector<char> &blob) override
  {
    if (instance->setState(blob) != kResultOk) fail("the plug-in refused the state");
  }
  void loadState(const std::string &path) override
  {
    std::string error;
    if (endsWith(path, ".vstpreset")) {
      if (!Host::loadPresetFile(*instance, classId, path, error)) fail(error);
      return;
    }
    if (endsWith(path, ".ttl"))
      fail("an LV2 state is for the LV2 bundle (--plugin Vantrel.lv2)", 2);
    if (instance->setState(stateFileBlob(classId, path)) != kResultOk)
      fail("state file " + path + " is not a complete Vantrel state");
  }
  void start(double sampleRate, int32 blockSize) override
  {
    if (instance->start(sampleRate, blockSize, Vst::kOffline) != kResultOk)
      fail("the plug-in refused to start at " + std::to_string(sampleRate) + " Hz");
  }
  bool noteOn(int32 offset, int pitch, double velocity) override
  {
    if (held[size_t(pitch & 0x7f)] < UINT16_MAX) ++held[size_t(pitch & 0x7f)];
    return instance->noteOn(offset, int16(pitch), float(velocity));
  }
  bool noteOff(int32 offset, int pitch) override
  {
    if (held[size_t(pitch & 0x7f)] > 0) --held[size_t(pitch & 0x7f)];
    return instance->noteOff(offset, int16(pitch));
  }
  bool controller(int32 offset, int channel, int number, double value) override
  {
    // All sound off and all notes off are no parameter: as a VST 3 host does, the tool ends
    // every note it has sent, on the controller's frame, pitch by pitch from the lowest, one
    // note-off per note-on still held (as the LV2 face counts them).
    if (number == Synth::Midi::allSoundOff || number == Synth::Midi::allNotesOff) {
      for (size_t pitch = 0; pitch < held.size(); ++pitch)
        for (; held[pitch] > 0; --held[pitch])
          if (!instance->noteOff(offset, int16(pitch))) return false;
      return true;
    }
    Vst::ParamID tag = 0;
    if (!mapping
        || mapping->getMidiControllerAssignment(0, int16(channel), Vst::CtrlNumber(number), tag)
          != kResultOk)
      return true; // a controller the plug-in does not map
    instance->controller()->setParamNormalized(tag, value);
    return instance->queueParameter(tag, value, offset);
  }
  void process(int32 frames) override
  {
    if (instance->process(frames) != kResultOk) fail("the plug-in failed to process a block");
  }
  const float *left() const override { return instance->left(); }
  const float *right() const override { return instance->right(); }
  void stop() override { instance->stop(); }
  void saveState(const std::string &path, Files::ReplacingFile &file) override
  {
    std::vector<char> bytes;
    if (endsWith(path, ".vstpreset")) {
      auto stream = owned(new MemoryStream());
      if (!Vst::PresetFile::savePreset(stream, classId, instance->component()))
        fail("the plug-in did not give its state for preset " + path);
      bytes.assign(stream->getData(), stream->getData() + stream->getSize());
    } else if (!instance->getState(bytes)) {
      fail("the plug-in did not give its state");
    }
    commit(file, bytes);
  }

private:
  std::unique_ptr<Host::PluginModule> module;
  std::unique_ptr<Host::PluginInstance> instance;
  FUID classId;
  FUnknownPtr<Vst::IMidiMapping> mapping;
  std::array<uint16_t, 128> held{}; // notes sent and not ended, per pitch
};

} // namespace

std::unique_ptr<Player> openVst3Player(const std::string &plugin)
{
  return std::make_unique<Vst3Player>(plugin);
}

} // namespace Render
} // namespace Vantrel
