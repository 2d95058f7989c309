// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetinfo.hpp"
#include "sourcetext.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace Vantrel {
namespace Preset {

namespace {

// A figure or a note is finite.
bool readNumber(const std::string &text, double &value)
{
  return wholeNumber(text, value) && std::isfinite(value);
}

bool readNote(const std::string &text, int &note)
{
  double value = 0;
  if (!readNumber(text, value) || value != std::floor(value) || value < 0 || value > 127)
    return false;
  note = int(value);
  return true;
}

// "T60 # s, centroid # Hz, ...": the words must match and each # must be a number.
const char *const figuresTemplate =
  "T60 # s, centroid # Hz, below 500 Hz # %, 3-15 kHz # %, loudness # LUFS";

bool readFigures(const std::string &text, std::vector<double> &numbers)
{
  std::istringstream want(figuresTemplate), got(text);
  std::string w, g;
  numbers.clear();
  while (want >> w) {
    if (!(got >> g)) return false;
    const bool comma = w.back() == ',';
    if (comma) w.pop_back();
    if (w == "#") {
      if (comma) {
        if (g.empty() || g.back() != ',') return false;
        g.pop_back();
      }
      double value = 0;
      if (!readNumber(g, value)) return false;
      numbers.push_back(value);
    } else if (g != (comma ? w + "," : w)) {
      return false;
    }
  }
  return !(got >> g);
}

} // namespace

InfoLine parseInfoLine(const std::string &line, Info &info, std::string &error)
{
  const auto colon = line.find(':');
  if (colon == std::string::npos || line.find('=') != std::string::npos) return InfoLine::notInfo;
  const std::string key = trim(line.substr(0, colon));
  const std::string value = trim(line.substr(colon + 1));
  auto refuse = [&](const std::string &message) {
    error = message;
    return InfoLine::refused;
  };

  if (key == "class") {
    if (info.hasClass) return refuse("the class is already stated");
    for (size_t i = 0; i < soundClassNames().size(); ++i)
      if (value == soundClassNames()[i]) {
        info.hasClass = true;
        info.soundClass = SoundClass(i);
        return InfoLine::read;
      }
    return refuse("class '" + printable(value)
                  + "' is none of tonal, cymbal, hat, gong, metal, texture");
  }
  if (key == "reference note") {
    if (info.referenceNote >= 0) return refuse("the reference note is already stated");
    if (!readNote(value, info.referenceNote)) {
      info.referenceNote = -1;
      return refuse("reference note '" + printable(value) + "' is not a note number 0..127");
    }
    return InfoLine::read;
  }
  if (key == "range") {
    if (info.lowestNote >= 0) return refuse("the range is already stated");
    const auto dash = value.find('-', 1);
    int low = -1, high = -1;
    if (dash == std::string::npos || !readNote(trim(value.substr(0, dash)), low)
        || !readNote(trim(value.substr(dash + 1)), high) || low > high)
      return refuse("range '" + printable(value) + "' is not 'LOW-HIGH' in note numbers 0..127");
    info.lowestNote = low, info.highestNote = high;
    return InfoLine::read;
  }
  if (key.rfind("at ", 0) == 0) {
    int note = -1;
    if (!readNote(trim(key.substr(3)), note))
      return refuse("'" + printable(key) + "' does not name a note number 0..127");
    if (info.figuresAt(note))
      return refuse("the figures at " + std::to_string(note) + " are already stated");
    std::vector<double> n;
    if (!readFigures(value, n))
      return refuse(std::string("figures are not in the form '") + figuresTemplate + "'");
    StatedFigures f{note, n[0], n[1], n[2] / 100.0, n[3] / 100.0, n[4]};
    if (!(f.t60Second > 0) || !(f.centroidHz > 0))
      return refuse("T60 and centroid must be above 0");
    if (n[2] < 0 || n[2] > 100 || n[3] < 0 || n[3] > 100 || n[2] + n[3] > 100.05)
      return refuse("band shares must lie within 0..100 % and sum to at most 100 %");
    if (f.loudnessLufs > 0) return refuse("a loudness above 0 LUFS cannot be measured here");
    info.figures.push_back(f);
    return InfoLine::read;
  }
  return InfoLine::notInfo;
}

std::string checkInfo(const Info &info)
{
  if (info.referenceNote >= 0 && info.lowestNote >= 0
      && (info.referenceNote < info.lowestNote || info.referenceNote > info.highestNote))
    return "the reference note " + std::to_string(info.referenceNote) + " lies outside the range "
      + std::to_string(info.lowestNote) + "-" + std::to_string(info.highestNote);
  return {};
}

std::string figuresLine(const StatedFigures &f)
{
  char text[2048]; // room for five figures of 300 digits or more each
  std::snprintf(text, sizeof text,
                "at %d: T60 %.3g s, centroid %.0f Hz, below 500 Hz %.1f %%, 3-15 kHz %.1f %%, "
                "loudness %.1f LUFS",
                f.note, f.t60Second, f.centroidHz, 100.0 * f.lowShare, 100.0 * f.highShare,
                f.loudnessLufs);
  return text;
}

bool readableFiguresLine(const StatedFigures &f, std::string &line, std::string &error)
{
  line = figuresLine(f);
  const std::string shown = "the figures at " + std::to_string(f.note) + " ("
    + line.substr(line.find(':') + 2) + ") cannot be stated: ";
  for (const double x : {f.t60Second, f.centroidHz, f.lowShare, f.highShare, f.loudnessLufs})
    if (!std::isfinite(x)) {
      error = shown + "a figure is not a finite number";
      return false;
    }
  Info info;
  std::string why;
  if (parseInfoLine(line, info, why) == InfoLine::read) return true;
  error = shown + why;
  return false;
}

} // namespace Preset
} // namespace Vantrel
