// SPDX-License-Identifier: GPL-3.0-or-later
// Loads an installed bundle through the host library, as a host would, and plays one note:
//   vantrel-playnote BUNDLE
// Prints the library it loaded and the note's peak; fails when the note is silent or not
// finite, or the two channels differ.
#include "host/pluginmodule.hpp"
#include "host/plugininstance.hpp"

#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-playnote BUNDLE\n");
    return 2;
  }
  using namespace Vantrel::Host;
  std::string error;
  auto module = PluginModule::load(argv[1], error);
  if (!module) {
    std::fprintf(stderr, "vantrel-playnote: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    auto instance = PluginInstance::create(*module, error);
    if (!instance) {
      std::fprintf(stderr, "vantrel-playnote: %s\n", error.c_str());
      return 1;
    }
    constexpr int rate = 48000;
    constexpr int block = 512;
    if (instance->start(rate, block) != Steinberg::kResultOk) {
      std::fprintf(stderr, "vantrel-playnote: the plug-in did not start\n");
      return 1;
    }
    double peak = 0;
    bool finite = true;
    bool same = true;
    for (int b = 0; b < rate / block; ++b) { // one second: a note held for a quarter of it
      if (b == 0) instance->noteOn(0, 60, 1.0f);
      if (b == rate / block / 4) instance->noteOff(0, 60);
      if (instance->process(block) != Steinberg::kResultOk) {
        std::fprintf(stderr, "vantrel-playnote: a block failed\n");
        return 1;
      }
      for (int i = 0; i < block; ++i) {
        const float l = instance->left()[i];
        finite = finite && std::isfinite(l);
        same = same && l == instance->right()[i];
        peak = std::fmax(peak, std::fabs(double(l)));
      }
    }
    instance->stop();
    std::printf("%s: note 60 peak %.1f dBFS\n", module->libraryPath().c_str(),
                peak > 0 ? 20 * std::log10(peak) : -999.0);
    if (!finite || !same || !(peak > 1e-4)) {
      std::fprintf(stderr, "vantrel-playnote: the note is %s\n",
                   !finite   ? "not finite"
                     : !same ? "not the same on both channels"
                             : "silent");
      status = 1;
    }
  }
  return status;
}
