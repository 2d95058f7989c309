// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-paramdoc: every parameter of the table as a Markdown page (docs/parameters.md):
//   vantrel-paramdoc OUTPUT.md
// One line per row of the table (an array's elements share one): identifiers, IDs, the panel's
// section and caption, and range, unit and default as the panel shows them, through the
// table's own conversion.
#include "source/parameter.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace Steinberg::Synth;

namespace {

// Six digits, or every digit of an integer.
std::string number(double v)
{
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return "0";
  char text[32];
  std::snprintf(text, sizeof(text), v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%.6g", v);
  return text;
}

std::string shownDefault(uint32_t id)
{
  const ParameterRow &row = parameterRow(id);
  const double v = panelFromNormalized(id, defaultNormalized(id));
  if (row.choices.count > 0 && v >= 0 && size_t(v) < row.choices.count)
    return std::string("\"") + row.choices.names[size_t(v)] + "\"";
  return number(v);
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-paramdoc OUTPUT.md\n");
    return 2;
  }
  std::ostringstream out;
  out << "# Parameters\n\n"
         "Every parameter of Vantrel, written by the build from its parameter table (to\n"
         "`build/docs/parameters.md`; a test fails when this copy differs). ID is the host\n"
         "parameter's number and the parameter's place in the state. Label, range, unit and\n"
         "default are as the panel shows them, which is also how preset sources and\n"
         "`vantrel-render -s ID=VALUE` take them (`vantrel-render --list-parameters` prints the\n"
         "same). An array's elements (`…0` to `…63`) share a line; a parameter without a label\n"
         "has no control on the panel.\n\n"
         "| ID | identifier | panel label | range | unit | default |\n"
         "|---|---|---|---|---|---|\n";
  for (const auto &row : ParameterTable::parameterRows) {
    const std::string identifier = row.identifier;
    const uint32_t last = row.id + row.count - 1;
    out << "| " << row.id;
    if (row.count > 1) out << "–" << last;
    out << " | `" << identifier << (row.count > 1 ? "0`…`" + identifier + std::to_string(row.count - 1) : "")
        << "` | ";
    if (row.panel.section) out << row.panel.section << ": " << row.panel.label;
    out << " | ";
    if (row.choices.count > 0) {
      for (size_t i = 0; i < row.choices.count; ++i)
        out << (i ? ", " : "") << "\"" << row.choices.names[i] << "\"";
    } else {
      out << number(panelFromNormalized(row.id, 0.0)) << " … " << number(panelFromNormalized(row.id, 1.0));
    }
    out << " | " << row.panel.unit << " | ";
    std::string defaults = shownDefault(row.id);
    if (row.count > 1 && shownDefault(last) != defaults) defaults += " … " + shownDefault(last);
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
