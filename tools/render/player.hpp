// SPDX-License-Identifier: GPL-3.0-or-later
// What vantrel-render plays through (the VST 3 module, the LV2 bundle or the CLAP file), the
// state files the faces load, and the one way the tool fails: a Failure thrown to its main.
#pragma once

#include "files/fileio.hpp"

#include "pluginterfaces/base/funknown.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel {
namespace Render {

// A state file is a few kilobytes; a preset a little more.
constexpr size_t maxStateFileBytes = size_t(1) << 20;

// What the tool stops with: one line for the user and the exit code.
struct Failure {
  std::string message;
  int code;
};

[[noreturn]] void fail(const std::string &message, int code = 1);

// Whether `s` ends with `suffix`, letter case aside.
bool endsWith(const std::string &s, const std::string &suffix);

// What the render plays through: the plug-in as a host of its format drives it. Notes and the
// MIDI controllers go as that host sends them: to the VST 3 face as note events and, through
// its MIDI mapping, parameter changes; to the LV2 face as MIDI bytes; to the CLAP face as note
// events and MIDI. The state is the blob the faces share.
class Player {
public:
  virtual ~Player() = default;
  virtual bool getState(std::vector<char> &blob) = 0;
  virtual void setState(const std::vector<char> &blob) = 0;
  virtual void loadState(const std::string &path) = 0;
  virtual void start(double sampleRate, int32_t blockSize) = 0;
  virtual bool noteOn(int32_t offset, int pitch, double velocity) = 0;
  virtual bool noteOff(int32_t offset, int pitch) = 0;
  // A controller 0..127 or the wheel (MidiController::pitchBend), its value 0..1.
  virtual bool controller(int32_t offset, int channel, int number, double value) = 0;
  virtual void process(int32_t frames) = 0;
  virtual const float *left() const = 0;
  virtual const float *right() const = 0;
  virtual void stop() = 0;
  // The state goes into `file`, opened before rendering so that an unwritable target is found
  // before the work rather than after it.
  virtual void saveState(const std::string &path, Files::ReplacingFile &file) = 0;
};

// Whether `plugin` names an LV2 bundle (a folder ending in .lv2).
bool isLv2(const std::string &plugin);
// The player for `plugin`: the LV2 face for a .lv2 bundle, the CLAP face for a .clap file,
// else the VST 3 module.
std::unique_ptr<Player> openPlayer(const std::string &plugin);
std::unique_ptr<Player> openVst3Player(const std::string &plugin);

// A blob, or a .vstpreset's component state: what every face loads. A raw blob is taken only
// when it is one: exactly a whole state, no file of another kind, every value in range.
std::vector<char> stateFileBlob(const Steinberg::FUID &classId, const std::string &path);
// A .vstpreset of the blob, as a VST 3 host saves one: the component state alone.
std::vector<char> presetFileOf(const Steinberg::FUID &classId, const std::vector<char> &blob);
// The bytes into `file`, then renamed into place.
void commit(Files::ReplacingFile &file, const std::vector<char> &bytes);

} // namespace Render
} // namespace Vantrel
