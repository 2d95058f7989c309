// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetsource.hpp"

#include "common/value/value.hpp"
#include "source/ids.hpp"
#include "source/parameter.hpp"
#include "source/version.hpp"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

using namespace Steinberg;

namespace Vantrel {
namespace Preset {

namespace {

std::string trim(const std::string &s)
{
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::string narrow(const Vst::TChar *text)
{
  std::string s;
  for (size_t i = 0; text[i] != 0 && i < 128; ++i) s.push_back(char(text[i]));
  return s;
}

// The host parameters of a fresh store: the same objects, units and conversions a host sees.
struct ParameterList {
  Synth::GlobalParameter store;
  Vst::ParameterContainer container;
  std::map<std::string, uint32_t> idOf;

  ParameterList()
  {
    container.init(Synth::ParameterID::ID_ENUM_LENGTH);
    for (auto &value : store.value) value->addParameter(container);
    for (int32 i = 0; i < container.getParameterCount(); ++i) {
      auto *p = container.getParameterByIndex(i);
      idOf[narrow(p->getInfo().title)] = p->getInfo().id;
    }
  }
};

bool isWholeNumber(double x) { return std::floor(x) == x; }

} // namespace

bool parse(const std::string &text, const std::string &fileName, Source &source,
           std::string &error)
{
  ParameterList list;
  source = Source{};
  std::map<uint32_t, int> lineOf;
  std::istringstream in(text);
  std::string line;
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
      if (source.description.empty() && source.settings.empty())
        source.description = trim(content.substr(1));
      continue;
    }
    std::string infoError;
    const InfoLine info = parseInfoLine(content, source.info, infoError);
    if (info == InfoLine::refused) return fail(infoError);
    if (info == InfoLine::read) {
      infoError = checkInfo(source.info);
      if (!infoError.empty()) return fail(infoError);
      continue;
    }
    const auto eq = content.find('=');
    if (eq == std::string::npos) return fail("expected 'identifier = value'");
    const std::string name = trim(content.substr(0, eq));
    const std::string valueText = trim(content.substr(eq + 1));
    const auto found = list.idOf.find(name);
    if (found == list.idOf.end()) return fail("unknown parameter '" + name + "'");
    const uint32_t id = found->second;
    if (lineOf.count(id))
      return fail("'" + name + "' is already set on line " + std::to_string(lineOf[id]));

    char *end = nullptr;
    const double plain = std::strtod(valueText.c_str(), &end);
    if (valueText.empty() || *end != '\0' || !std::isfinite(plain))
      return fail("'" + valueText + "' is not a number");

    auto *parameter = list.container.getParameter(id);
    const double low = parameter->toPlain(0.0);
    const double high = parameter->toPlain(1.0);
    const double slack = 1e-9 * std::max(1.0, std::max(std::fabs(low), std::fabs(high)));
    std::ostringstream range;
    range << low << " .. " << high;
    if (plain < low - slack || plain > high + slack)
      return fail("'" + name + "' = " + valueText + " is outside its range " + range.str());
    if (Synth::parameterRow(id).scale.kind == Synth::ValueKind::integer && !isWholeNumber(plain))
      return fail("'" + name + "' takes whole numbers only");

    // The host parameter's own text parsing gives the normalized value.
    Vst::String128 wide{};
    for (size_t i = 0; i < valueText.size() && i < 127; ++i) wide[i] = Vst::TChar(valueText[i]);
    Vst::ParamValue normalized = 0;
    if (!parameter->fromString(wide, normalized))
      return fail("'" + valueText + "' is not a value of '" + name + "'");
    normalized = std::min(1.0, std::max(0.0, normalized));
    if (std::fabs(normalized - list.store.value[id]->getDefaultNormalized()) < 1e-12)
      return fail("'" + name + "' = " + valueText + " is its default; leave it out");

    lineOf[id] = number;
    source.settings.push_back({id, normalized});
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
  for (const auto &s : source.settings) store.value[s.id]->setFromNormalized(s.normalized);
  IPtr<MemoryStream> stream = owned(new MemoryStream());
  IBStreamer streamer(stream, kLittleEndian);
  for (auto &value : store.value) value->getState(streamer);
  const auto *data = stream->getData();
  return std::vector<char>(data, data + stream->getSize());
}

namespace {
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
                          + attribute("MediaType", "VstPreset")
                          + attribute("PlugInName", Synth::pluginName)
                          + attribute("PlugInCategory", Synth::processorSubCategories)
                          + attribute("Name", name) + attribute("MusicalInstrument", group)
                          + "</MetaInfo>\n";

  IPtr<MemoryStream> component = owned(new MemoryStream());
  int32 written = 0;
  component->write(const_cast<char *>(blob.data()), int32(blob.size()), &written);
  component->seek(0, IBStream::kIBSeekSet, nullptr);

  IPtr<IBStream> file = owned(Vst::FileStream::open(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  if (written != int32(blob.size())
      || !Vst::PresetFile::savePreset(file, Synth::ProcessorUID, component, nullptr, xml.c_str(),
                                      int32(xml.size()))) {
    error = "writing " + path + " failed";
    return false;
  }
  return true;
}

} // namespace Preset
} // namespace Vantrel
