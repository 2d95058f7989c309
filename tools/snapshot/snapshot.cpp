// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-snapshot: opens the editor of a built module, as a host would, and writes what it
// draws to a PNG file.
//   vantrel-snapshot [--scale F] [--credits] [--click X,Y]... OUTPUT.png [MODULE]
// --scale draws the panel at the host scale factor F (0.5 to 4; the picture is the panel's
// size times F); --click presses and releases the left button at panel pixel (X, Y) before
// the picture is taken, in the order given; --credits clicks the name label, which opens the
// credit overlay.
//   vantrel-snapshot [--scale F] --host-snapshot DIRECTORY [MODULE]
// writes the pictures where hosts look for them: DIRECTORY/<processor class ID>_snapshot.png at
// scale 1 and ..._snapshot_2.0x.png at scale 2; with --scale only the one at F
// (..._snapshot_<F>x.png, F with one decimal, or the plain name at 1).
// Every picture is written beside its name and renamed over it only when complete.
#include "runloop.hpp"

#include "commandline/commandline.hpp"
#include "files/fileio.hpp"

#include "common/gui/toolkit/platform/pngfile.hpp"

#include "common/gui/vstguieditor.hpp"
#include "host/classid.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "host/toolpaths.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace {

// The name label's middle, in the panel's bottom-left corner.
constexpr double creditsX = 100;
constexpr double creditsY = 700;

constexpr const char *program = "vantrel-snapshot";

void printError(const std::string &message) { Vantrel::CommandLine::printError(program, message); }

bool parsePoint(const std::string &text, std::pair<double, double> &point)
{
  const char *begin = text.c_str();
  char *end = nullptr;
  point.first = std::strtod(begin, &end);
  if (end == begin || *end != ',') return false;
  const char *second = end + 1;
  point.second = std::strtod(second, &end);
  return end != second && *end == 0;
}

// The picture a host names for the panel at `scale`.
std::string hostSnapshotName(const std::string &directory, const std::string &cid, double scale)
{
  char suffix[32];
  if (scale == 1) std::snprintf(suffix, sizeof(suffix), "_snapshot.png");
  else std::snprintf(suffix, sizeof(suffix), "_snapshot_%.1fx.png", scale);
  return directory + "/" + cid + suffix;
}

// Opens the editor at `scale`, clicks, and writes what it drew to `output`. 0 on success, else
// the exit code, with one line on standard error.
int snapshot(Vantrel::Host::PluginModule &module, double scale,
             const std::vector<std::pair<double, double>> &clicks, const std::string &output)
{
  std::string error;
  auto instance = Vantrel::Host::PluginInstance::create(module, error);
  if (!instance) {
    printError(error);
    return 1;
  }
  IPlugView *view = instance->controller()->createView(Vst::ViewType::kEditor);
  if (!view) {
    printError("the controller made no editor");
    return 1;
  }
  if (scale != 1) {
    IPlugViewContentScaleSupport *scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void **>(&scaling))
          != kResultOk
        || !scaling || scaling->setContentScaleFactor(float(scale)) != kResultOk) {
      printError("the editor does not scale");
      if (scaling) scaling->release();
      view->release();
      return 1;
    }
    scaling->release();
  }
  ViewRect size;
  view->getSize(&size);
  const int width = size.getWidth();
  const int height = size.getHeight();
  const int stride = 4 * width;
  std::vector<unsigned char> pixels(size_t(stride) * size_t(height));
  Vst::OffscreenTarget target;
  target.width = uint32(width);
  target.height = uint32(height);
  target.stride = uint32(stride);
  target.pixels = pixels.data();

  Vantrel::Host::RunLoop loop;
  view->setFrame(&loop);
  int result = 1;
  if (view->attached(&target, "VantrelOffscreen") != kResultOk) {
    printError("the editor did not open");
  } else {
    loop.pump(std::chrono::milliseconds(3000), [&] { return target.frameCount > 0; });
    bool clicked = true;
    for (const auto &point : clicks) {
      if (!target.pointer) {
        clicked = false;
        break;
      }
      const uint32 before = target.frameCount;
      const double x = point.first * scale, y = point.second * scale; // device pixels
      target.pointer(&target, Vst::OffscreenTarget::pointerDown, x, y, 1, 0);
      target.pointer(&target, Vst::OffscreenTarget::pointerUp, x, y, 0, 0);
      // A click that changes nothing draws nothing: wait a few idle steps at most.
      loop.pump(std::chrono::milliseconds(200), [&] { return target.frameCount > before; });
    }
    if (target.frameCount == 0) {
      printError("the editor drew nothing");
    } else if (!clicked) {
      printError("the editor takes no pointer input");
    } else if (Vantrel::Files::writeThrough(
                 output,
                 [&](const std::string &temporary) {
                   return VSTGUI::Platform::writePNG(temporary, pixels.data(), width, height,
                                                     size_t(stride));
                 },
                 error)) {
      std::printf("%s: %d x %d\n", output.c_str(), width, height);
      result = 0;
    } else {
      printError(error);
    }
    view->removed();
  }
  view->setFrame(nullptr);
  view->release();
  return result;
}

int toolMain(int argc, char **argv)
{
  using namespace Vantrel;
  double scale = 1;
  std::string snapshotDirectory;
  std::vector<std::string> clickTexts, positional;
  CLI::App app{"Opens the editor of a built module as a host would and writes what it draws to a "
               "PNG file.",
               program};
  CommandLine::describe(app);
  app
    .add_option("files", positional,
                "the picture to write, then the module (default $VANTREL_PLUGIN, else the one "
                "installed beside this tool, else ~/.vst3's, else the build tree's)")
    ->type_name("OUTPUT.png [MODULE]")
    ->expected(0, 2);
  auto *scaleOption =
    app.add_option("--scale", scale, "draw at the host scale factor F (0.5 to 4)")
      ->type_name("F")
      ->check(CommandLine::within(0.5, 4.0, "the scale"));
  auto *credits = app.add_flag("--credits", "click the name label first, which opens the credits");
  auto *click = app
                  .add_option("--click", clickTexts,
                              "press and release the left button at panel pixel (X, Y) first, in "
                              "the order given")
                  ->type_name("X,Y")
                  ->allow_extra_args(false);
  app
    .add_option("--host-snapshot", snapshotDirectory,
                "write DIRECTORY/<class ID>_snapshot.png and ..._snapshot_2.0x.png, where hosts "
                "look (with --scale only the picture at F); then the only file given is the module")
    ->type_name("DIRECTORY");
  if (const int code = CommandLine::parse(app, argc, argv); code >= 0) return code;

  // The clicks in the order given, --credits among them.
  std::vector<std::pair<double, double>> clicks;
  size_t nextClick = 0;
  for (const CLI::Option *option : app.parse_order()) {
    if (option == credits) clicks.emplace_back(creditsX, creditsY);
    if (option != click) continue;
    std::pair<double, double> point;
    if (!parsePoint(clickTexts[nextClick++], point)) {
      printError("--click takes X,Y, two numbers: " + clickTexts[nextClick - 1]);
      return CommandLine::badCommandLine;
    }
    clicks.push_back(point);
  }
  const bool named = !snapshotDirectory.empty();
  if (positional.size() < (named ? 0u : 1u) || positional.size() > (named ? 1u : 2u)) {
    printError(named ? "with --host-snapshot, give at most the module"
                     : "give the picture to write, and the module if not the built one");
    return CommandLine::badCommandLine;
  }
  const std::string modulePath =
    positional.size() > (named ? 0u : 1u) ? positional.back() : Host::defaultPluginPath();

  std::string error;
  auto module = Host::PluginModule::load(modulePath, error);
  if (!module) {
    printError(error);
    return CommandLine::failed;
  }
  if (!named) return snapshot(*module, scale, clicks, positional[0]);

  const std::string cid = Host::processorClassId(module->factory());
  if (cid.empty()) {
    printError("the module has no audio processor class");
    return CommandLine::failed;
  }
  // Hosts look for the panel at 1x and 2x.
  const std::vector<double> scales =
    scaleOption->count() ? std::vector<double>{scale} : std::vector<double>{1.0, 2.0};
  for (double f : scales)
    if (const int result =
          snapshot(*module, f, clicks, hostSnapshotName(snapshotDirectory, cid, f)))
      return result;
  return CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
