// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-snapshot: opens the editor of a built module, as a host would, and writes what it
// draws to a PNG file.
//   vantrel-snapshot OUTPUT.png [MODULE]
#include "runloop.hpp"

#include "common/gui/vstguieditor.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"

#include "pluginterfaces/gui/iplugview.h"

#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Steinberg;

int main(int argc, char **argv)
{
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [MODULE]\n", argv[0]);
    return 2;
  }
  std::string output = argv[1];
  std::string modulePath = argc > 2 ? argv[2] : VANTREL_MODULE_PATH;

  std::string error;
  auto module = Vantrel::Host::PluginModule::load(modulePath, error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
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
  ViewRect size;
  view->getSize(&size);
  const int width = size.getWidth();
  const int height = size.getHeight();
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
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
    if (target.frameCount == 0) {
      std::fprintf(stderr, "the editor drew nothing\n");
    } else {
      cairo_surface_t *surface = cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
      if (cairo_surface_write_to_png(surface, output.c_str()) == CAIRO_STATUS_SUCCESS) {
        std::printf("%s: %d x %d\n", output.c_str(), width, height);
        result = 0;
      } else {
        std::fprintf(stderr, "could not write %s\n", output.c_str());
      }
      cairo_surface_destroy(surface);
    }
    view->removed();
  }
  view->setFrame(nullptr);
  view->release();
  instance.reset();
  return result;
}
