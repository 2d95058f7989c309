// SPDX-License-Identifier: GPL-3.0-or-later
#include "parametertext.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Steinberg {
namespace Synth {

namespace {

// A host name in pieces, so that each public function can join the ones it wants. "FDN: Lowpass
// Cutoff [st.]" splits into "FDN", "Lowpass Cutoff" and " [st.]".
struct NameParts {
  std::string section; // empty where the name needs none
  std::string body;    // column, caption, index
  std::string unit;    // the caption's " [dB]", or empty
};

// Expects a valid id; the public functions check it before calling.
NameParts nameParts(uint32_t id)
{
  const ParameterRow &row = parameterRow(id);
  NameParts parts;
  parts.body = row.panel.label;
  // The unit comes off before column and index are added, so it can go back at the very end: "LP
  // Cut Offset 3 [st.]".
  if (const auto bracket = parts.body.find(" ["); bracket != std::string::npos) {
    parts.unit = parts.body.substr(bracket);
    parts.body.erase(bracket);
  }
  if (row.panel.column) parts.body = std::string(row.panel.column) + " " + parts.body;
  // The index counts from 0, as the IDs do.
  if (row.count > 1) parts.body += " " + std::to_string(id - row.id);
  // The network's switch is the title of its own section.
  if (row.panel.section && parts.body != row.panel.section) parts.section = row.panel.section;
  return parts;
}

std::string withSection(const NameParts &parts)
{
  return parts.section.empty() ? parts.body : parts.section + ": " + parts.body;
}

// The kind is tested first because `integer` is null for the other kinds. List rows are excluded,
// as they have names of their own.
bool isSwitch(const ParameterRow &row)
{
  return row.scale.kind == ValueKind::integer && row.choices.count == 0
    && row.scale.integer->getMax() == 1;
}

// Indexed by the raw value, 0 or 1.
constexpr const char *switchNames[] = {"Off", "On"};

// Fixed-point text with `digits` decimals, '.' whatever the locale.
std::string fixed(double x, int digits)
{
  // Room for any finite double: up to 309 digits before the point, plus sign, point and the few
  // decimals asked for.
  std::array<char, 400> text{};
  const auto result =
    std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, digits);
  if (result.ec != std::errc()) return {};
  return std::string(text.data(), result.ptr);
}

// Leaves bytes outside A-Z alone, so UTF-8 text passes through unchanged and the locale has no
// say.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The result points into the argument's characters, so those must outlive it.
std::string_view trimmed(std::string_view s)
{
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// The unit as written, or without its closing point ("st" for "st.").
bool isUnit(std::string_view text, std::string_view unit)
{
  // Without this, a parameter that has no unit would have nothing to compare the text with; any
  // trailing text is refused there.
  if (unit.empty()) return false;
  if (sameIgnoringCase(text, unit)) return true;
  // Only a final point may be dropped: "st./1000" has to be typed in full.
  return unit.back() == '.' && sameIgnoringCase(text, unit.substr(0, unit.size() - 1));
}

// Passes each call to the free functions below, so hosts get the same names and conversions as
// other callers. It has no state, so one object can serve everybody.
class TableHostForm final : public HostForm {
public:
  std::string title(uint32_t id) const override { return parameterTitle(id); }
  std::string shortTitle(uint32_t id) const override { return parameterShortTitle(id); }
  std::string units(uint32_t id) const override { return parameterUnit(id); }
  int32_t stepCount(uint32_t id) const override { return parameterStepCount(id); }
  std::string text(uint32_t id, double normalized) const override
  {
    return parameterText(id, normalized);
  }
  bool read(uint32_t id, const std::string &text, double &normalized) const override
  {
    return normalizedFromText(id, text, normalized);
  }
};

} // namespace

// An unknown id gives an empty string. The check matters because parameterRow would return the
// last row for it.
std::string parameterTitle(uint32_t id)
{
  if (id >= parameterCount) return {};
  const NameParts parts = nameParts(id);
  return withSection(parts) + parts.unit;
}

// The title without its bracketed unit, for example "Gain: Output".
std::string parameterPortName(uint32_t id)
{
  if (id >= parameterCount) return {};
  return withSection(nameParts(id));
}

// Not unique, as the section is left out: the gate and the oscillator both have an "Attack".
std::string parameterShortTitle(uint32_t id)
{
  if (id >= parameterCount) return {};
  return nameParts(id).body;
}

std::string parameterUnit(uint32_t id)
{
  if (id >= parameterCount) return {};
  return parameterRow(id).panel.unit;
}

// The number of steps, one less than the number of values: octave gives 16 for its 17 values. 0
// stands for a continuous parameter.
int32_t parameterStepCount(uint32_t id)
{
  if (id >= parameterCount) return 0;
  const ParameterRow &row = parameterRow(id);
  return row.scale.kind == ValueKind::integer ? int32_t(row.scale.integer->getMax()) : 0;
}

std::string parameterText(uint32_t id, double normalized)
{
  if (id >= parameterCount) return {};
  const ParameterRow &row = parameterRow(id);
  const double shown = panelFromNormalized(id, normalized);
  if (row.scale.kind == ValueKind::integer) {
    // Clamped first, so that an input outside 0..1 cannot become an index beyond the names.
    const auto raw = size_t(toRaw(row.scale, SomeDSP::clamp01(normalized)));
    if (row.choices.count > 0 && raw < row.choices.count) return row.choices.names[raw];
    if (isSwitch(row)) return switchNames[raw != 0];
    // Plain integers show the number with the panel offset applied; names above are looked up by
    // the raw value.
    return fixed(shown, 0);
  }
  if (std::isinf(shown)) return shown < 0 ? "-inf" : "inf";
  return fixed(shown, int(panelPrecision(id)));
}

// Writes `normalized` only on success, so after false the caller still has its old value.
bool normalizedFromText(uint32_t id, std::string_view typed, double &normalized)
{
  if (id >= parameterCount) return false;
  const ParameterRow &row = parameterRow(id);
  // A typographic minus (U+2212) reads as '-'.
  std::string text(trimmed(typed));
  // The sign takes three bytes in UTF-8 and is replaced by one, so the search can go on from the
  // same place.
  for (size_t at = text.find("\xE2\x88\x92"); at != std::string::npos;
       at = text.find("\xE2\x88\x92", at))
    text.replace(at, 3, "-");
  if (text.empty()) return false;

  if (row.scale.kind == ValueKind::integer) {
    const char *const *names = row.choices.count > 0 ? row.choices.names : switchNames;
    // A count of 0 for plain integers skips the name search. Where no name matches, the text is
    // still tried as a number, so a switch also accepts "1".
    const size_t count = row.choices.count > 0 ? row.choices.count : isSwitch(row) ? 2 : 0;
    for (size_t k = 0; k < count; ++k) {
      if (sameIgnoringCase(text, names[k])) {
        normalized = toNormalized(row.scale, double(k));
        return true;
      }
    }
  }

  const char *begin = text.data();
  const char *const end = begin + text.size();
  // std::from_chars takes no leading plus, so it is skipped here. A lone "+" and "+-3" are
  // refused.
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return false;
  }
  double shown = 0;
  const auto [next, error] = std::from_chars(begin, end, shown);
  // from_chars also parses "nan", which has no place on a scale. "inf" and "-inf" pass, so the
  // text parameterText writes for them can be read back.
  if (error != std::errc() || std::isnan(shown)) return false;
  // Whatever follows the number must be the row's unit: "-6 dB" leaves "dB", with the space
  // trimmed.
  const std::string_view rest = trimmed(std::string_view(next, size_t(end - next)));
  if (!rest.empty() && !isUnit(rest, row.panel.unit)) return false;
  double value = normalizedFromPanel(id, shown);
  // Where a scale jumps at an end (a gain's bottom to silence, the feedback's last step to 1),
  // a number between the jump and the next value reads as the nearer of the two.
  if (row.scale.kind != ValueKind::integer && (value == 0.0 || value == 1.0)) {
    // The closest normalized value inside the end: just above 0 or just below 1.
    const double inner =
      value == 0.0 ? std::numeric_limits<double>::min() : std::nextafter(1.0, 0.0);
    // If the end shows as -inf, every finite number is nearer to a finite inner value and moves
    // there, while a typed "-inf" equals the end and stays on it.
    const double atEnd = panelFromNormalized(id, value);
    if (shown != atEnd
        && std::fabs(panelFromNormalized(id, inner) - shown) < std::fabs(atEnd - shown))
      value = inner;
  }
  normalized = value;
  return true;
}

// Created on the first call and kept until the program ends, so callers may hold on to the
// reference.
const HostForm &parameterHostForm()
{
  static const TableHostForm form;
  return form;
}

} // namespace Synth
} // namespace Steinberg
