// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-paramdoc: every parameter of the table as a Markdown page (docs/parameters.md):
//   vantrel-paramdoc OUTPUT.md
// One line per row of the table (an array's elements share one): identifiers, IDs, range and
// default in the parameter's own unit, as preset sources and `vantrel-render -s` take them,
// with the panel's range beside for the integers it shows shifted, lists by their choices' names.
#include "source/parameter.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace Steinberg::Synth;

namespace {

std::string number(double v)
{
  if (v == 0) return "0";
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", v);
  return text;
}

// The value of `id` at `normalized` in its own unit (`panel`: an integer shifted as the panel
// shows it).
std::string shown(GlobalParameter &store, uint32_t id, double normalized, bool panel = false)
{
  const ParameterRow &row = parameterRow(id);
  auto &value = *store.value[id];
  value.setFromNormalized(normalized);
  if (row.scale.kind != ValueKind::integer) return number(value.getDouble());
  const uint32_t raw = value.getInt();
  if (row.choices.count > 0 && raw < row.choices.count)
    return std::string("\"") + row.choices.names[raw] + "\"";
  return std::to_string(int64_t(raw) + (panel ? displayOffset(id) : 0));
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-paramdoc OUTPUT.md\n");
    return 2;
  }
  GlobalParameter store;
  std::ostringstream out;
  out << "# Parameters\n\n"
         "Every parameter of Vantrel, written by the build from its parameter table (to\n"
         "`build/docs/parameters.md`; a test fails when this copy differs). ID is the host\n"
         "parameter's number and the parameter's place in the state. Range and default are in the\n"
         "parameter's own unit, as preset sources and `vantrel-render -s ID=VALUE` take them:\n"
         "seconds for times, hertz, semitones for cutoffs and pitch, a linear amplitude for the gains,\n"
         "a plain number for the rest, lists by their choices' names. The panel shows some integers\n"
         "shifted (the octave as -12 … 4): their panel range is given beside. An array's elements\n"
         "(`…0` to `…63`) share a line.\n\n"
         "| ID | identifier | range | default |\n"
         "|---|---|---|---|\n";
  for (const auto &row : ParameterTable::parameterRows) {
    const std::string identifier = row.identifier;
    const uint32_t last = row.id + row.count - 1;
    out << "| " << row.id;
    if (row.count > 1) out << "–" << last;
    out << " | `" << identifier << (row.count > 1 ? "0`…`" + identifier + std::to_string(row.count - 1) : "")
        << "` | ";
    if (row.choices.count > 0) {
      for (size_t i = 0; i < row.choices.count; ++i)
        out << (i ? ", " : "") << "\"" << row.choices.names[i] << "\"";
    } else {
      out << shown(store, row.id, 0.0) << " … " << shown(store, row.id, 1.0);
      if (displayOffset(row.id) != 0)
        out << " (panel " << shown(store, row.id, 0.0, true) << " … " << shown(store, row.id, 1.0, true)
            << ")";
    }
    out << " | ";
    std::string defaults = shown(store, row.id, store.getDefaultNormalized(int32_t(row.id)));
    if (row.count > 1) {
      const std::string lastDefault = shown(store, last, store.getDefaultNormalized(int32_t(last)));
      if (lastDefault != defaults) defaults += " … " + lastDefault;
    }
    out << defaults << " |\n";
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  if (!file.good()) {
    std::fprintf(stderr, "vantrel-paramdoc: error: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
