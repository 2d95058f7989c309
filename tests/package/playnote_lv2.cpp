// SPDX-License-Identifier: GPL-3.0-or-later
// Loads an installed LV2 bundle through lilv, as an LV2 host would, and plays one note:
//   vantrel-playnote-lv2 BUNDLE
// Prints the bundle it loaded and the note's peak; fails when the note is silent or not
// finite, or the two channels differ.
#include "lv2host/lv2host.hpp"

#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-playnote-lv2 BUNDLE\n");
    return 2;
  }
  using namespace Vantrel::Lv2Host;
  std::string error;
  auto world = World::load(argv[1], error);
  if (!world) {
    std::fprintf(stderr, "vantrel-playnote-lv2: %s\n", error.c_str());
    return 1;
  }
  constexpr int rate = 48000;
  constexpr uint32_t block = 512;
  auto instance = Instance::create(*world, world->plugin("urn:mirelo:vantrel"), rate, block, error);
  if (!instance) {
    std::fprintf(stderr, "vantrel-playnote-lv2: %s\n", error.c_str());
    return 1;
  }
  double peak = 0;
  bool finite = true;
  bool same = true;
  const uint8_t on[] = {0x90, 60, 127}, off[] = {0x80, 60, 0};
  for (int b = 0; b < rate / int(block); ++b) { // one second: a note held for a quarter of it
    if (b == 0) instance->midi(0, on, 3);
    if (b == rate / int(block) / 4) instance->midi(0, off, 3);
    instance->run(block);
    for (uint32_t i = 0; i < block; ++i) {
      const float l = instance->left()[i];
      finite = finite && std::isfinite(l);
      same = same && l == instance->right()[i];
      peak = std::fmax(peak, std::fabs(double(l)));
    }
  }
  std::printf("%s: note 60 peak %.1f dBFS\n", world->bundlePath().c_str(),
              peak > 0 ? 20 * std::log10(peak) : -999.0);
  if (!finite || !same || !(peak > 1e-4)) {
    std::fprintf(stderr, "vantrel-playnote-lv2: the note is %s\n",
                 !finite ? "not finite" : !same ? "not the same on both channels" : "silent");
    return 1;
  }
  return 0;
}
