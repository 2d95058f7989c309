// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetsource.hpp"
#include "sourcetext.hpp"

#include "common/value/value.hpp"
#include "source/vst3/ids.hpp"
#include "source/parameter.hpp"
#include "source/version.hpp"

#include "files/fileio.hpp"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <memory>
#include <sstream>

using namespace Steinberg;

namespace Vantrel {
namespace Preset {

namespace {

// Turns a range limit into text for messages. The classic locale keeps the decimal point a point
// whatever locale the program runs in, and the stream's default precision gives six significant
// digits, so a limit of 3.14159265 shows as 3.14159.
std::string number(double x)
{
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << x;
  return s.str();
}

} // namespace

bool parseSetting(const std::string &identifier, const std::string &valueText, Setting &setting,
                  std::string &error)
{
  // An id at or past parameterCount means the name is no parameter. It has to be caught here,
  // since the scale lookups below take the id as it is.
  const uint32_t id = Synth::parameterIdOf(identifier);
  if (id >= Synth::parameterCount) {
    error = "unknown parameter '" + printable(identifier) + "'";
    return false;
  }
  // A decimal number, or -inf for a gain that can be off.
  double shown = -std::numeric_limits<double>::infinity();
  // For "-inf" the number reader is skipped and `shown` keeps its starting value. Whether this
  // parameter may be off is then settled by the range check: -inf passes only where the low end is
  // itself -inf.
  if (valueText != "-inf" && !wholeNumber(valueText, shown)) {
    error = "'" + printable(valueText) + "' is not a number";
    return false;
  }
  // The panel's range; the lowest decibels of a gain that can be off are -inf.
  const double low = Synth::panelFromNormalized(id, 0.0);
  const double high = Synth::panelFromNormalized(id, 1.0);
  // An infinite low end must not enter the slack. It would make the slack infinite too, and then
  // no number would be too high. For a range of -inf to 6 the slack is 6e-9.
  const double finiteLow = std::isfinite(low) ? std::fabs(low) : 0.0;
  const double slack = 1e-9 * std::max({1.0, finiteLow, std::fabs(high)});
  // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused as
  // well.
  if (!(shown >= low - slack && shown <= high + slack)) {
    error = "'" + identifier + "' = " + printable(valueText) + " is outside its range "
      + number(low) + " .. " + number(high);
    return false;
  }
  // The slack does not carry over to whole numbers. With a range of 0 to 12, the value
  // 12.000000001 passes the range check and is still refused here; nothing is rounded for the
  // user.
  if (Synth::parameterRow(id).scale.kind == Synth::ValueKind::integer
      && std::floor(shown) != shown) {
    error = "'" + identifier + "' takes whole numbers only";
    return false;
  }
  // Written only after every check has passed, so a refused line leaves the caller's `setting` as
  // it was.
  setting = {id, Synth::normalizedFromPanel(id, shown)};
  return true;
}

bool readSourceFile(const std::string &path, std::string &text, std::string &error)
{
  std::vector<char> bytes;
  if (!Files::readWholeFile(path, maxSourceBytes, bytes, error)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool parse(const std::string &text, const std::string &fileName, Source &source, std::string &error)
{
  // Results of an earlier parse are dropped first. After a failure `source` holds what was read
  // before the bad line, so use it only when the return value is true.
  source = Source{};
  std::map<uint32_t, int> lineOf;
  // An editor may begin a UTF-8 file with a byte order mark.
  const std::string bom = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string line;
  // Counts every line, blank and comment lines too. `fail` captures it by reference, so each
  // message names the line being read at that moment.
  int number = 0;
  auto fail = [&](const std::string &message) {
    error = fileName + ":" + std::to_string(number) + ": " + message;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::string content = trim(line);
    if (content.empty()) continue;
    if (content[0] == '#') {
      // The first comment with text, before any setting, becomes the description. A bare '#'
      // leaves it empty, so the next comment can still supply it; `key: value` lines in between do
      // not matter.
      if (source.description.empty() && source.settings.empty())
        source.description = trim(content.substr(1));
      continue;
    }
    std::string infoError;
    // Must come before the search for '=': a line such as `signature: stroke over wash >= 8 dB`
    // contains one and would otherwise be split as a setting.
    const InfoLine info = parseInfoLine(content, source.info, infoError);
    if (info == InfoLine::refused) return fail(infoError);
    if (info == InfoLine::read) {
      // Checked after each such line rather than at the end, so the message points at the line
      // that completes the conflict. With `range: 36-84` first, `reference note: 90` is the line
      // reported.
      infoError = checkInfo(source.info);
      if (!infoError.empty()) return fail(infoError);
      continue;
    }
    const auto eq = content.find('=');
    if (eq == std::string::npos) return fail("expected 'identifier = value'");
    const std::string name = trim(content.substr(0, eq));
    const std::string valueText = trim(content.substr(eq + 1));
    Setting setting{};
    std::string problem;
    if (!parseSetting(name, valueText, setting, problem)) return fail(problem);
    if (lineOf.count(setting.id))
      return fail("'" + name + "' is already set on line " + std::to_string(lineOf[setting.id]));
    // Compared with a tolerance because the value has gone from text through the panel's scale to
    // normalized form, and rounding on the way can leave it a hair off the default.
    if (std::fabs(setting.normalized - Synth::defaultNormalized(setting.id)) < 1e-12)
      return fail("'" + name + "' = " + valueText + " is its default; leave it out");
    lineOf[setting.id] = number;
    source.settings.push_back(setting);
  }
  if (source.description.empty()) {
    number = 1;
    return fail("no description (a first line '# what it sounds like')");
  }
  return true;
}

std::vector<char> stateBlob(const Source &source)
{
  Synth::GlobalParameter store;
  // The id indexes the store directly, so settings must come from parseSetting, which lets no id
  // reach parameterCount.
  for (const auto &s : source.settings) store.value[s.id]->setFromNormalized(s.normalized);
  IPtr<MemoryStream> stream = owned(new MemoryStream());
  IBStreamer streamer(stream, kLittleEndian);
  // Values are streamed one after another with nothing between them, so the order of `store.value`
  // is the layout of the blob. The streamer fixes the bytes as little-endian on any machine.
  for (auto &value : store.value) value->getState(streamer);
  const auto *data = stream->getData();
  return std::vector<char>(data, data + stream->getSize());
}

namespace {
// Works on the input one character at a time, so the ampersands it adds are not escaped again.
// Bytes of UTF-8 text pass through unchanged.
std::string xmlEscape(const std::string &s)
{
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}
} // namespace

bool writePresetFile(const std::string &path, const std::vector<char> &blob,
                     const std::string &name, const std::string &group, std::string &error)
{
  auto attribute = [](const char *id, const std::string &value) {
    return std::string("  <Attr id=\"") + id + "\" value=\"" + xmlEscape(value)
      + "\" type=\"string\"/>\n";
  };
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n")
    + attribute("MediaType", "VstPreset") + attribute("PlugInName", Synth::pluginName)
    + attribute("PlugInCategory", Synth::processorSubCategories) + attribute("Name", name)
    + attribute("MusicalInstrument", group) + "</MetaInfo>\n";

  IPtr<MemoryStream> component = owned(new MemoryStream());
  int32 written = 0;
  component->write(const_cast<char *>(blob.data()), int32(blob.size()), &written);
  // The write left the position at the end. savePreset copies from the current position, so
  // without the rewind the component state would be empty.
  component->seek(0, IBStream::kIBSeekSet, nullptr);

  IPtr<MemoryStream> file = owned(new MemoryStream());
  if (written != int32(blob.size())
      || !Vst::PresetFile::savePreset(file, Synth::ProcessorUID, component, nullptr, xml.c_str(),
                                      int32(xml.size()))) {
    error = "the preset for " + path + " could not be made";
    return false;
  }
  return Files::writeWholeFile(path, file->getData(), size_t(file->getSize()), error);
}

} // namespace Preset
} // namespace Vantrel
