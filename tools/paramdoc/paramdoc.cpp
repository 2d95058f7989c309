// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-paramdoc: every parameter of the table as a Markdown page (docs/parameters.md):
//   vantrel-paramdoc OUTPUT.md   (--help for more)
// One line per row of the table (an array's elements share one): identifiers, IDs, the name
// hosts show (the panel's section and caption), and range, unit and default as the panel shows
// them, through the table's own conversion.
#include "commandline/commandline.hpp"
#include "files/fileio.hpp"
#include "source/parameter.hpp"
#include "source/parametertext.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace Steinberg::Synth;

namespace {

// Six digits, or every digit of an integer.
std::string number(double v)
{
  // C leaves it open whether printf writes "inf" or "infinity", so the text is fixed here.
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // This also catches -0.0, which "%.0f" would print as "-0".
  if (v == 0) return "0";
  char text[32];
  // Whole numbers below 1e15 keep all their digits: 1234567 prints as such, where "%.6g" would
  // give 1.23457e+06. At most 15 digits and a sign fit the buffer easily.
  std::snprintf(text, sizeof(text), v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%.6g", v);
  return text;
}

std::string shownDefault(uint32_t id)
{
  const ParameterRow &row = parameterRow(id);
  const double v = panelFromNormalized(id, defaultNormalized(id));
  // The sign is tested before the cast, because converting a negative double to size_t is
  // undefined. A value that indexes no choice is printed as a number instead.
  if (row.choices.count > 0 && v >= 0 && size_t(v) < row.choices.count)
    return std::string("\"") + row.choices.names[size_t(v)] + "\"";
  return number(v);
}

constexpr const char *program = "vantrel-paramdoc";

int toolMain(int argc, char **argv)
{
  std::string output;
  CLI::App app{"Writes every parameter of the table as a Markdown page.", program};
  Vantrel::CommandLine::describe(app);
  app.add_option("output", output, "the page to write")->type_name("OUTPUT.md")->required();
  // A code of 0 or more ends the run as its exit status; a negative one lets it go on.
  if (const int code = Vantrel::CommandLine::parse(app, argc, argv); code >= 0) return code;

  // The page is gathered in memory and written in one go at the end.
  std::ostringstream out;
  out << "# Parameters\n\n"
         "Every parameter of Vantrel, written by the build from its parameter table (to\n"
         "`build/docs/parameters.md`; a test fails when this copy differs). ID is the host\n"
         "parameter's number and the parameter's place in the state. The name is the panel's\n"
         "section and caption, which a VST 3 host shows as the parameter's title (an LV2 host\n"
         "shows it without the bracketed unit, which it puts beside the value). Range, unit and\n"
         "default are as the panel shows them, which is also how hosts show and take a value's\n"
         "text, and how preset sources and `vantrel-render -s ID=VALUE` take them\n"
         "(`vantrel-render --list-parameters` prints them the same way). An array's elements\n"
         "(`…0` to `…63`) share a line; Bypass and Pitch Bend have no control on the panel.\n\n"
         "| ID | identifier | name | range | unit | default |\n"
         "|---|---|---|---|---|---|\n";
  for (const auto &row : ParameterTable::parameterRows) {
    const std::string identifier = row.identifier;
    // An array's elements have consecutive IDs: a row with ID 10 and count 64 ends at 73.
    const uint32_t last = row.id + row.count - 1;
    out << "| " << row.id;
    if (row.count > 1) out << "–" << last;
    // The backquotes opened here and closed below also serve the array form: "x" with count 64
    // becomes `x0`…`x63`.
    out << " | `" << identifier
        << (row.count > 1 ? "0`…`" + identifier + std::to_string(row.count - 1) : "") << "` | ";
    out << parameterTitle(row.id);
    if (row.count > 1) out << " … " << parameterTitle(last);
    out << " | ";
    if (row.choices.count > 0) {
      for (size_t i = 0; i < row.choices.count; ++i)
        out << (i ? ", " : "") << "\"" << row.choices.names[i] << "\"";
    } else {
      // The ends of the range are what normalized 0 and 1 convert to, so they agree with the
      // panel's scale.
      out << number(panelFromNormalized(row.id, 0.0)) << " … "
          << number(panelFromNormalized(row.id, 1.0));
    }
    out << " | " << row.panel.unit << " | ";
    std::string defaults = shownDefault(row.id);
    // One default stands for the row when its first and last elements show the same text;
    // otherwise both are given.
    if (row.count > 1 && shownDefault(last) != defaults) defaults += " … " + shownDefault(last);
    out << defaults << " |\n";
  }
  // str() returns a temporary, so the named copy keeps the bytes alive while data() is in use.
  const std::string page = out.str();
  std::string error;
  if (!Vantrel::Files::writeWholeFile(output, page.data(), page.size(), error)) {
    Vantrel::CommandLine::printError(program, error);
    return Vantrel::CommandLine::failed;
  }
  return Vantrel::CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
