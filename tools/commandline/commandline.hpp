// SPDX-License-Identifier: GPL-3.0-or-later
// The tools' command lines, all alike (CLI11): --help and --version, one error line
// "<tool>: error: ..." and the exit codes 0 (done), 1 (failed) and 2 (a bad command line).
#pragma once

#include "decimal.hpp"
#include "versionnumber.hpp"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace Vantrel {
namespace CommandLine {

constexpr int done = 0;
constexpr int failed = 1;
constexpr int badCommandLine = 2;

// The error line, with anything after a line break folded into it.
inline void printError(const std::string &tool, std::string message)
{
  for (char &c : message)
    if (c == '\n' || c == '\r') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::fprintf(stderr, "%s: error: %s\n", tool.c_str(), message.c_str());
}

// A tool's command line, named as the tool, with --help and --version.
inline void describe(CLI::App &app)
{
  // Options are -x and --name on every system: a path such as /tmp/x is never taken for one.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", app.get_name() + " " + Steinberg::Synth::versionNumber,
                       "print the version and exit");
  app.set_help_flag("-h,--help", "print this text and exit");
}

// -p/--plugin: the module a tool plays, `kinds` saying what it may be; without it the tool
// finds one as every tool does.
inline CLI::Option *addPluginOption(CLI::App &app, std::string &path,
                                    const std::string &kinds = "Vantrel.vst3 bundle or its module")
{
  return app
    .add_option("-p,--plugin", path,
                kinds
                  + "; default $VANTREL_PLUGIN, else the one installed beside this tool, else "
                    "~/.vst3's, else the build tree's")
    ->type_name("PATH");
}

// Parses the command line. -1 when the tool goes on; otherwise the exit code, with the help or
// the version printed on standard output, or the error as one line on standard error.
inline int parse(CLI::App &app, int argc, char **argv)
{
  try {
    app.parse(argc, argv);
    return -1;
  } catch (const CLI::CallForHelp &) {
    std::fputs(app.help().c_str(), stdout);
    return done;
  } catch (const CLI::CallForVersion &e) {
    std::printf("%s\n", e.what());
    return done;
  } catch (const CLI::ParseError &e) {
    printError(app.get_name(), std::string(e.what()) + " (see --help)");
    return badCommandLine;
  }
}

// Runs a tool's body. An exception it lets out (memory exhausted, a library's own error) ends
// the tool as a failure with one error line instead of an abort.
template<typename Body> int guarded(const char *tool, Body &&body) noexcept
{
  try {
    return body();
  } catch (const std::bad_alloc &) {
    printError(tool, "out of memory");
  } catch (const std::exception &e) {
    printError(tool, e.what());
  } catch (...) {
    printError(tool, "unexpected failure");
  }
  return failed;
}

// An option given more than once (-s a=1 -s b=2) takes one value each time: what follows is
// the next argument, a file name for instance. Options of several values call
// allow_extra_args(false) for that.

// A decimal number from `low` to `high` (no hexadecimal, inf or nan).
inline CLI::Validator within(double low, double high, const std::string &what)
{
  return CLI::Validator(
    [=](std::string &text) -> std::string {
      double x = 0;
      if (!wholeNumber(text, x) || !(x >= low && x <= high)) {
        char bounds[96];
        std::snprintf(bounds, sizeof(bounds), " must be a number from %.10g to %.10g", low, high);
        return what + bounds;
      }
      return {};
    },
    "");
}

} // namespace CommandLine
} // namespace Vantrel
