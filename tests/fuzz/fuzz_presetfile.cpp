// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes into the tools' preset file reader. Besides the sanitizers: a refused file gives one
// line and no state; an accepted one gives the bytes of its chunks, which lie inside the input.
#include "fuzzsupport.hpp"
#include "host/presetfile.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using VantrelFuzz::finding;
  Vantrel::Host::PresetContents contents;
  std::string error;
  if (!Vantrel::Host::parsePresetFile(data, size, contents, error)) {
    if (!contents.componentState.empty() || !contents.controllerState.empty())
      finding("a refused file gave a state", long(contents.componentState.size()));
    if (error.empty() || error.find('\n') != std::string::npos) finding("not one error line");
    return 0;
  }
  if (contents.classId.size() != 32) finding("class ID length", long(contents.classId.size()));
  if (contents.componentState.size() > size) finding("component state larger than the file");
  if (contents.controllerState.size() > size) finding("controller state larger than the file");
  if (!contents.hasControllerState && !contents.controllerState.empty())
    finding("a controller state that is not there");
  return 0;
}
