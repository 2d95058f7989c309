// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a .vstpreset safely: the header, the chunk list and every chunk are checked against
// the file's length before anything is taken from the file. The one reader of preset files for
// every tool.
//
// The format: "VST3", a 32-bit version, the processor's class ID as 32 ASCII hex digits and the
// 64-bit offset of the chunk list; the list is "List", a 32-bit count and per chunk a 4-byte ID
// with a 64-bit offset and size. All numbers little-endian.
#pragma once

#include "plugininstance.hpp"

#include "pluginterfaces/base/funknown.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vantrel {
namespace Host {

// A preset of this plug-in is a few kilobytes.
constexpr size_t maxPresetFileBytes = size_t(1) << 20;

struct PresetContents {
  std::string classId;               // as the header gives it
  std::vector<char> componentState;  // the "Comp" chunk
  std::vector<char> controllerState; // the "Cont" chunk, when there is one
  bool hasControllerState = false;
};

// Takes a preset file apart. False and one line in `error` (saying what is wrong) when the
// header is short or not a preset's, the chunk list or any chunk lies outside the data, the list
// is empty or longer than 128 chunks, or there is no component state. Never reads outside
// [data, data + size).
bool parsePresetFile(const unsigned char *data, size_t size, PresetContents &contents,
                     std::string &error);

// The file at `path` (at most maxPresetFileBytes), taken apart. The error line names the file.
bool readPresetFile(const std::string &path, PresetContents &contents, std::string &error);

// Reads the file and checks that it is a preset of `classId`. False and one line in `error`.
bool readPresetFileOf(const Steinberg::FUID &classId, const std::string &path,
                      PresetContents &contents, std::string &error);

// Reads the file and loads it as a host does: the component state into the processor and the
// controller, the controller state (if any) into the controller. A preset of another class is
// refused, and so is a state the plug-in refuses. False and one line in `error`.
bool loadPresetFile(PluginInstance &instance, const Steinberg::FUID &classId,
                    const std::string &path, std::string &error);

} // namespace Host
} // namespace Vantrel
