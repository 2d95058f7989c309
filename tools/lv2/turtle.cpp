// SPDX-License-Identifier: GPL-3.0-or-later
#include "turtle.hpp"

#include "source/lv2/portvalue.hpp"
#include "source/parametertext.hpp"
#include "source/version.hpp"

#include "preset/sourcetext.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Vantrel {
namespace Lv2 {

using namespace Steinberg::Synth;
namespace Uri = Steinberg::Synth::Lv2;

bool portValuesOf(const uint8_t *blob, size_t size, PortValues &ports)
{
  GlobalParameter store;
  if (!StateBlob::read(blob, size, store)) return false;
  for (uint32_t id = 0; id < Uri::controlPortCount; ++id)
    ports[id] = PortValue::of(id, *store.value[id]);
  return true;
}

StateBlob::Bytes blobOf(const PortValues &ports)
{
  GlobalParameter store;
  for (uint32_t id = 0; id < Uri::controlPortCount; ++id)
    PortValue::store(id, ports[id], *store.value[id]);
  StateBlob::Bytes blob;
  StateBlob::write(store, blob);
  return blob;
}

std::string portLiteral(double value)
{
  const float f = float(value);
  char text[48];
  if (std::floor(f) == f && std::fabs(f) < 16777216.0f) {
    std::snprintf(text, sizeof(text), "%.0f", double(f));
    return text;
  }
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, double(f));
    if (std::strtof(text, nullptr) == f) break;
  }
  // Turtle reads "5" as an integer and "1e-05" as a double; both are numbers to a host.
  return text;
}

std::string base64(const uint8_t *data, size_t size)
{
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t a = data[i];
    const uint32_t b = i + 1 < size ? data[i + 1] : 0;
    const uint32_t c = i + 2 < size ? data[i + 2] : 0;
    const uint32_t triple = a << 16 | b << 8 | c;
    out.push_back(table[triple >> 18 & 63]);
    out.push_back(table[triple >> 12 & 63]);
    out.push_back(i + 1 < size ? table[triple >> 6 & 63] : '=');
    out.push_back(i + 2 < size ? table[triple & 63] : '=');
  }
  return out;
}

std::string portSymbol(uint32_t id) { return parameterIdentifier(id); }

namespace {

// A Latin letter with a mark as its plain letters, for U+00C0 to U+017F; "" for the two signs
// among them (multiplication, division).
std::string plainLatin(uint32_t c)
{
  static const char *const latin1[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};
  // U+0100 to U+017F: one letter each but for the ligatures IJ and OE (marked '*').
  static const char extendedA[] = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkk"
                                  "llllllllllnnnnnnnnnoooooo**rrrrrrsssssssstttttt"
                                  "uuuuuuuuuuuuwwyyyzzzzzzs";
  static_assert(sizeof(extendedA) == 129, "one letter per code point");
  if (c >= 0xc0 && c < 0x100) return latin1[c - 0xc0];
  if (c >= 0x100 && c < 0x180) {
    const char letter = extendedA[c - 0x100];
    if (letter != '*') return std::string(1, letter);
    return c < 0x140 ? "ij" : "oe";
  }
  return {};
}

// A preset's name as a file name and URI: ASCII letters and digits in lower case, Latin letters
// with marks as their plain letters, any other character as its code point ("u9418") and a byte
// that is not UTF-8 as "xff", each of those a word of its own; words are joined by '-'. Names
// that differ only in punctuation, case or marks can give the same slug: the bundle tool refuses
// two presets of one slug.
std::string slug(const std::string &text)
{
  std::string out;
  bool apart = false; // the next letters start a new word
  auto separate = [&] {
    if (!out.empty() && out.back() != '-') out.push_back('-');
  };
  auto letters = [&](const std::string &plain, bool ownWord) {
    if (ownWord || apart) separate();
    out += plain;
    apart = ownWord;
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (std::isalnum(c)) {
        letters(std::string(1, char(std::tolower(c))), false);
      } else {
        separate();
        apart = false;
      }
      ++i;
      continue;
    }
    char escape[16];
    const size_t length = Preset::utf8Length(text, i);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "x%02x", unsigned(c));
      letters(escape, true);
      ++i;
      continue;
    }
    uint32_t point = c & (0x7fu >> length);
    for (size_t k = 1; k < length; ++k)
      point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3fu);
    i += length;
    const std::string plain = plainLatin(point);
    if (!plain.empty()) {
      letters(plain, false);
    } else {
      std::snprintf(escape, sizeof escape, "u%04x", unsigned(point));
      letters(escape, true);
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// A Turtle string: quotes, backslashes and control characters escaped.
std::string quoted(const std::string &text)
{
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04X", unsigned(c));
          out += escape;
        } else {
          out.push_back(char(c));
        }
    }
  }
  return out + "\"";
}

std::string uri(const std::string &text) { return "<" + text + ">"; }

const char *prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                       "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                       "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

const char *generatedNote = "# Made by the build from the parameter table: do not edit.\n";

// The panel's unit as an LV2 unit: a standard one where there is one, else one of its own.
std::string unitOf(uint32_t id)
{
  const std::string unit = parameterRow(id).panel.unit;
  if (unit.empty()) return {};
  if (unit == "dB") return "units:db";
  if (unit == "s") return "units:s";
  if (unit == "Hz") return "units:hz";
  if (unit == "st.") return "units:semitone12TET";
  if (unit == "oct.") return "units:oct";
  return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label " + quoted(unit) + " ;\n\t\t\tunits:symbol "
    + quoted(unit) + " ;\n\t\t\tunits:render " + quoted("%f " + unit) + "\n\t\t]";
}

void controlPort(std::ostream &out, uint32_t id)
{
  const ParameterRow &row = parameterRow(id);
  const auto range = PortValue::range(id);
  const bool integer = row.scale.kind == ValueKind::integer;
  const bool toggle = integer && row.scale.integer->getMax() == 1;

  out << "\t\ta lv2:InputPort, lv2:ControlPort ;\n"
      << "\t\tlv2:index " << id << " ;\n"
      << "\t\tlv2:symbol " << quoted(portSymbol(id)) << " ;\n"
      << "\t\tlv2:name " << quoted(parameterPortName(id)) << " ;\n"
      << "\t\tlv2:default " << portLiteral(range.defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << portLiteral(range.minimum) << " ;\n"
      << "\t\tlv2:maximum " << portLiteral(range.maximum);
  if (toggle) {
    out << " ;\n\t\tlv2:portProperty lv2:toggled";
  } else if (integer && row.choices.count > 0) {
    out << " ;\n\t\tlv2:portProperty lv2:integer, lv2:enumeration";
    for (size_t k = 0; k < row.choices.count; ++k)
      out << " ;\n\t\tlv2:scalePoint [ rdfs:label " << quoted(row.choices.names[k])
          << " ; rdf:value " << portLiteral(double(k) + double(row.panel.offset)) << " ]";
  } else if (integer) {
    out << " ;\n\t\tlv2:portProperty lv2:integer";
  } else if (row.scale.kind == ValueKind::decibel && row.panel.display == PanelDisplay::value
             && range.minimum > 0) {
    // Times and frequencies on a decibel scale: a host's slider should be logarithmic too.
    out << " ;\n\t\tlv2:portProperty pprops:logarithmic";
  } else if (std::isinf(panelFromNormalized(id, 0.0))) {
    // The bottom of a gain that reaches silence: a host names it as the panel does.
    out << " ;\n\t\tlv2:scalePoint [ rdfs:label " << quoted(parameterText(id, 0.0))
        << " ; rdf:value " << portLiteral(range.minimum) << " ]";
  }
  if (!row.panel.section) out << " ;\n\t\tlv2:portProperty pprops:notOnGUI";
  const std::string unit = unitOf(id);
  if (!unit.empty()) out << " ;\n\t\tunits:unit " << unit;
}

} // namespace

std::string PresetEntry::uri() const { return Uri::presetUriPrefix + slug(group + " " + name); }
std::string PresetEntry::fileName() const { return slug(group + " " + name) + ".ttl"; }

std::string manifest(bool withUi, const std::vector<PresetEntry> &presets)
{
  std::ostringstream out;
  out << generatedNote << prefixes;
  out << uri(Uri::pluginUri) << "\n\ta lv2:Plugin, lv2:InstrumentPlugin ;\n"
      << "\tlv2:binary <" << Uri::binaryName << "> ;\n";
  if (withUi) out << "\tui:ui " << uri(Uri::uiUri) << " ;\n";
  out << "\trdfs:seeAlso <vantrel.ttl> .\n";
  if (withUi)
    out << "\n"
        << uri(Uri::uiUri) << "\n\ta ui:X11UI ;\n"
        << "\tui:binary <" << Uri::uiBinaryName << "> ;\n"
        << "\trdfs:seeAlso <vantrel_ui.ttl> .\n";
  for (const auto &p : presets)
    out << "\n"
        << uri(p.uri()) << "\n\ta pset:Preset ;\n"
        << "\tlv2:appliesTo " << uri(Uri::pluginUri) << " ;\n"
        << "\trdfs:label " << quoted(p.label()) << " ;\n"
        << "\trdfs:seeAlso <presets/" << p.fileName() << "> .\n";
  return out.str();
}

std::string pluginDescription(int minorVersion, int microVersion)
{
  std::ostringstream out;
  out << generatedNote << prefixes;
  const std::string plugin = Uri::pluginUri;
  out << uri(Uri::stateKeyUri) << "\n\ta rdf:Property ;\n"
      << "\trdfs:label \"state\" ;\n"
      << "\trdfs:comment \"Every parameter value to double precision: the state blob.\" ;\n"
      << "\trdfs:range " << uri(Uri::stateTypeUri) << " .\n\n";
  out << uri(Uri::portValuesUri) << "\n\ta rdfs:Class ;\n"
      << "\trdfs:label \"port values\" ;\n"
      << "\trdfs:comment \"What the plug-in tells its panel: ports and the values they hold now.\" "
         ".\n\n";
  out << uri(Uri::portIndicesKeyUri) << "\n\ta rdf:Property ;\n"
      << "\trdfs:label \"port indices\" ;\n"
      << "\trdfs:comment \"A vector of atom:Int: the ports the message tells.\" .\n\n";
  out << uri(Uri::portValuesKeyUri) << "\n\ta rdf:Property ;\n"
      << "\trdfs:label \"port values\" ;\n"
      << "\trdfs:comment \"A vector of atom:Float: their values, in the order of the indices.\" "
         ".\n\n";
  out << uri(Uri::stateTypeUri) << "\n\ta rdfs:Class ;\n"
      << "\trdfs:label \"state blob\" ;\n"
      << "\trdfs:comment \"449 values in ID order, little-endian: an integer as 4 bytes, a real "
         "value as its normalized 8-byte float.\" .\n\n";
  out << uri(plugin + "#out") << "\n\ta pg:StereoGroup, pg:OutputGroup ;\n"
      << "\tlv2:symbol \"out\" ;\n\trdfs:label \"Output\" .\n\n";
  out << uri(plugin) << "\n\ta lv2:Plugin, lv2:InstrumentPlugin, doap:Project ;\n"
      << "\tdoap:name " << quoted(pluginName) << " ;\n"
      << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted(vendorName) << " ;\n"
      << "\t\tfoaf:mbox <mailto:" << vendorEmail << ">\n\t] ;\n"
      << "\trdfs:comment \"A monophonic instrument of struck, metallic, cymbal-like tones.\" ;\n"
      << "\tlv2:minorVersion " << minorVersion << " ;\n"
      << "\tlv2:microVersion " << microVersion << " ;\n"
      << "\tlv2:requiredFeature urid:map ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tpg:mainOutput " << uri(plugin + "#out") << " ;\n"
      << "\tlv2:port [\n";
  for (uint32_t id = 0; id < Uri::controlPortCount; ++id) {
    controlPort(out, id);
    out << "\n\t] , [\n";
  }
  out << "\t\ta lv2:InputPort, atom:AtomPort ;\n"
      << "\t\tatom:bufferType atom:Sequence ;\n"
      << "\t\tatom:supports midi:MidiEvent ;\n"
      << "\t\tlv2:designation lv2:control ;\n"
      << "\t\tlv2:index " << Uri::midiInPort << " ;\n"
      << "\t\tlv2:symbol \"midi_in\" ;\n"
      << "\t\tlv2:name \"MIDI In\"\n"
      << "\t] , [\n"
      << "\t\ta lv2:OutputPort, lv2:AudioPort ;\n"
      << "\t\tlv2:index " << Uri::leftOutPort << " ;\n"
      << "\t\tlv2:symbol \"out_left\" ;\n"
      << "\t\tlv2:name \"Left\" ;\n"
      << "\t\tpg:group " << uri(plugin + "#out") << " ;\n"
      << "\t\tlv2:designation pg:left\n"
      << "\t] , [\n"
      << "\t\ta lv2:OutputPort, lv2:AudioPort ;\n"
      << "\t\tlv2:index " << Uri::rightOutPort << " ;\n"
      << "\t\tlv2:symbol \"out_right\" ;\n"
      << "\t\tlv2:name \"Right\" ;\n"
      << "\t\tpg:group " << uri(plugin + "#out") << " ;\n"
      << "\t\tlv2:designation pg:right\n"
      << "\t] , [\n"
      << "\t\ta lv2:OutputPort, atom:AtomPort ;\n"
      << "\t\tatom:bufferType atom:Sequence ;\n"
      << "\t\tatom:supports " << uri(Uri::portValuesUri) << " ;\n"
      << "\t\tlv2:designation lv2:control ;\n"
      << "\t\t<http://lv2plug.in/ns/ext/resize-port#minimumSize> " << Uri::notifyBufferBytes
      << " ;\n"
      << "\t\tlv2:index " << Uri::notifyPort << " ;\n"
      << "\t\tlv2:symbol \"notify\" ;\n"
      << "\t\tlv2:name \"Notify\"\n"
      << "\t] .\n";
  return out.str();
}

std::string uiDescription()
{
  std::ostringstream out;
  out << generatedNote << prefixes;
  out << uri(Uri::uiUri) << "\n\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:parent, ui:idleInterface, urid:map ;\n"
      << "\tlv2:optionalFeature ui:resize, ui:touch, ui:noUserResize, opts:options ;\n"
      << "\tlv2:extensionData ui:idleInterface ;\n"
      << "\tui:portNotification [\n\t\tui:plugin " << uri(Uri::pluginUri)
      << " ;\n\t\tlv2:symbol \"notify\" ;\n\t\tui:protocol atom:eventTransfer ;\n"
      << "\t\tui:notifyType " << uri(Uri::portValuesUri) << "\n\t] ;\n"
      << "\topts:supportedOption ui:scaleFactor .\n";
  return out.str();
}

std::string stateDescription(const std::string &subject, const std::string &label,
                             const std::string &comment, const StateBlob::Bytes &blob)
{
  PortValues ports{};
  portValuesOf(blob.data(), blob.size(), ports);
  std::ostringstream out;
  out << prefixes;
  out << uri(subject) << "\n\ta pset:Preset ;\n"
      << "\tlv2:appliesTo " << uri(Uri::pluginUri);
  if (!label.empty()) out << " ;\n\trdfs:label " << quoted(label);
  if (!comment.empty()) out << " ;\n\trdfs:comment " << quoted(comment);
  out << " ;\n\tlv2:port [\n";
  for (uint32_t id = 0; id < Uri::controlPortCount; ++id)
    out << "\t\tlv2:symbol " << quoted(portSymbol(id)) << " ;\n\t\tpset:value "
        << portLiteral(ports[id]) << (id + 1 < Uri::controlPortCount ? "\n\t] , [\n" : "\n\t] ;\n");
  // As lilv writes a property of a type of its own.
  out << "\tstate:state [\n\t\t" << uri(Uri::stateKeyUri) << " [\n"
      << "\t\t\ta " << uri(Uri::stateTypeUri) << " ;\n"
      << "\t\t\trdf:value " << quoted(base64(blob.data(), blob.size()))
      << "^^xsd:base64Binary\n\t\t]\n\t] .\n";
  return out.str();
}

std::string presetDescription(const PresetEntry &preset)
{
  return generatedNote
    + stateDescription(preset.uri(), preset.label(), preset.description, preset.blob);
}

} // namespace Lv2
} // namespace Vantrel
