// SPDX-License-Identifier: GPL-3.0-or-later
// A factory preset's source: a small text file of `identifier = value` lines, each value in the
// parameter's own unit (seconds, hertz, semitones, linear amplitude, plain integer), listing
// only what differs from the defaults. Comment lines start with '#'; the first comment is the
// preset's one-line description. Lines of the form `key: value` say what the sound is and how
// it measures (presetinfo.hpp).
#pragma once

#include "presetinfo.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel {
namespace Preset {

struct Setting {
  uint32_t id;
  double normalized;
};

struct Source {
  std::string description;
  std::vector<Setting> settings; // in file order, one per parameter
  Info info;
};

// Parses and checks a source against the instrument's parameter list: unknown identifiers,
// values that are no number, out of their range, not whole for an integer parameter, equal to
// the default, or given twice are refused, and so is a malformed or repeated `key: value` line.
// False and one `file:line: message` in `error`.
bool parse(const std::string &text, const std::string &fileName, Source &source,
           std::string &error);

// The 3540-byte state blob of the default patch with the source's settings applied.
std::vector<char> stateBlob(const Source &source);

// A `.vstpreset` file: header, processor class ID, the blob as its component state and a
// meta-information chunk naming the preset and its group.
bool writePresetFile(const std::string &path, const std::vector<char> &blob,
                     const std::string &name, const std::string &group, std::string &error);

} // namespace Preset
} // namespace Vantrel
