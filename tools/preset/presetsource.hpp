// SPDX-License-Identifier: GPL-3.0-or-later
// A factory preset's source: a small text file of `identifier = value` lines, each value as the
// panel shows it (decibels for the gains the panel shows in dB, the panel's octave, semitone,
// milli and ET, Hz for A4; seconds, hertz and the rest in the scale's own unit), listing only
// what differs from the defaults. Comment lines start with '#'; the first comment is the
// preset's one-line description. A gain shown in dB may be -inf (off). Lines of the form
// `key: value` say what the sound is and how it measures (presetinfo.hpp).
#pragma once

#include "presetinfo.hpp"

#include <cstddef>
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

// A source is a few hundred bytes; the tools read at most this much of one.
constexpr size_t maxSourceBytes = size_t(1) << 20;

// The bytes of a source file, at most maxSourceBytes of them, so a device or a pipe is bounded
// too. False and one line in `error`.
bool readSourceFile(const std::string &path, std::string &text, std::string &error);

// One setting, `identifier` = `valueText` as the panel shows the value: refused when the
// identifier names no parameter, the text is not wholly one decimal number (or -inf where the
// panel's range begins there: a gain that can be off), the number lies outside
// the panel's range or is not whole for an integer parameter. False and the message in `error`.
// The render tool's settings go through the same check.
bool parseSetting(const std::string &identifier, const std::string &valueText, Setting &setting,
                  std::string &error);

// Parses and checks a source: each setting as `parseSetting` does, and a value equal to the
// default or a parameter given twice are refused too, and so is a malformed or repeated
// `key: value` line. A UTF-8 byte order mark at the start is skipped. False and one
// `file:line: message` in `error`; the file's text it quotes shows control characters and
// bytes that are not UTF-8 as \xNN.
bool parse(const std::string &text, const std::string &fileName, Source &source,
           std::string &error);

// The 3540-byte state blob of the default patch with the source's settings applied.
std::vector<char> stateBlob(const Source &source);

// A `.vstpreset` file: header, processor class ID, the blob as its component state and a
// meta-information chunk naming the preset and its group. Written beside `path` and renamed
// over it when complete.
bool writePresetFile(const std::string &path, const std::vector<char> &blob,
                     const std::string &name, const std::string &group, std::string &error);

} // namespace Preset
} // namespace Vantrel
