// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-snapshot: opens the editor of a built module, as a host would, and writes what it
// draws to a PNG file.
//   vantrel-snapshot [--scale F] [--credits] [--click X,Y]... OUTPUT.png [MODULE]
// --scale draws the panel at the host scale factor F (0.5 to 4; the picture is the panel's
// size times F); --click presses and releases the left button at panel pixel (X, Y) before
// the picture is taken, in the order given; --credits clicks the name label, which opens the
// credit overlay.
//   vantrel-snapshot [--scale F] --host-snapshot DIRECTORY [MODULE]
// writes the picture where hosts look for it: DIRECTORY/<processor class ID>_snapshot.png at
// scale 1, ..._snapshot_<F>x.png (F with one decimal) otherwise.
#include "runloop.hpp"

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

int usage(const char *self)
{
  std::fprintf(stderr,
               "usage: %s [--scale F] [--credits] [--click X,Y]... OUTPUT.png [MODULE]\n"
               "       %s [--scale F] --host-snapshot DIRECTORY [MODULE]\n",
               self, self);
  return 2;
}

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

} // namespace

int main(int argc, char **argv)
{
  std::vector<std::pair<double, double>> clicks;
  std::vector<std::string> positional;
  double scale = 1;
  std::string snapshotDirectory;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--host-snapshot") {
      if (i + 1 >= argc) return usage(argv[0]);
      snapshotDirectory = argv[++i];
    } else if (arg == "--scale") {
      if (i + 1 >= argc) return usage(argv[0]);
      const char *text = argv[++i];
      char *end = nullptr;
      scale = std::strtod(text, &end);
      if (end == text || *end != 0 || !(scale >= 0.5 && scale <= 4)) return usage(argv[0]);
    } else if (arg == "--credits") {
      clicks.emplace_back(creditsX, creditsY);
    } else if (arg == "--click") {
      std::pair<double, double> point;
      if (i + 1 >= argc || !parsePoint(argv[++i], point)) return usage(argv[0]);
      clicks.push_back(point);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage(argv[0]);
    } else {
      positional.push_back(arg);
    }
  }
  const bool named = !snapshotDirectory.empty();
  if (positional.size() < (named ? 0u : 1u) || positional.size() > (named ? 1u : 2u))
    return usage(argv[0]);
  std::string output = named ? std::string() : positional[0];
  std::string modulePath = positional.size() > (named ? 0u : 1u) ? positional.back()
                                                                 : Vantrel::Host::defaultPluginPath();

  std::string error;
  auto module = Vantrel::Host::PluginModule::load(modulePath, error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (named) {
    const std::string cid = Vantrel::Host::processorClassId(module->factory());
    if (cid.empty()) {
      std::fprintf(stderr, "the module has no audio processor class\n");
      return 1;
    }
    char suffix[32];
    if (scale == 1)
      std::snprintf(suffix, sizeof(suffix), "_snapshot.png");
    else
      std::snprintf(suffix, sizeof(suffix), "_snapshot_%.1fx.png", scale);
    output = snapshotDirectory + "/" + cid + suffix;
  }
  auto instance = Vantrel::Host::PluginInstance::create(*module, error);
  if (!instance) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  IPlugView *view = instance->controller()->createView(Vst::ViewType::kEditor);
  if (!view) {
    std::fprintf(stderr, "the controller made no editor\n");
    return 1;
  }
  if (scale != 1) {
    IPlugViewContentScaleSupport *scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid,
                             reinterpret_cast<void **>(&scaling))
          != kResultOk
        || !scaling || scaling->setContentScaleFactor(float(scale)) != kResultOk) {
      std::fprintf(stderr, "the editor does not scale\n");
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
    std::fprintf(stderr, "the editor did not open\n");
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
      std::fprintf(stderr, "the editor drew nothing\n");
    } else if (!clicked) {
      std::fprintf(stderr, "the editor takes no pointer input\n");
    } else {
      if (VSTGUI::Platform::writePNG(output, pixels.data(), width, height, size_t(stride))) {
        std::printf("%s: %d x %d\n", output.c_str(), width, height);
        result = 0;
      } else {
        std::fprintf(stderr, "could not write %s\n", output.c_str());
      }
    }
    view->removed();
  }
  view->setFrame(nullptr);
  view->release();
  instance.reset();
  return result;
}
