// SPDX-License-Identifier: GPL-3.0-or-later
// State blobs into the controller's setComponentState. All or nothing: a refused blob changes
// no host parameter; an accepted one sets every parameter to the store's own reading of the
// blob, within 0..1.
#include "fuzzplugin.hpp"

#include "common/plugin/plugcontroller.hpp"

#include "base/source/fstreamer.h"

using namespace VantrelFuzz;
using Controller = Synth::PlugController<void, Synth::GlobalParameter>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static Controller *controller = [] {
    auto *c = new Controller();
    if (c->initialize(nullptr) != kResultOk) finding("initialize failed");
    return c;
  }();
  const int32 count = controller->getParameterCount();
  std::vector<double> before(static_cast<size_t>(count));
  for (int32 i = 0; i < count; ++i)
    before[size_t(i)] = controller->getParamNormalized(Vst::ParamID(i));

  const tresult result = controller->setComponentState(streamOf(data, size));

  Synth::GlobalParameter reference;
  auto copy = streamOf(data, size);
  IBStreamer streamer(copy, kLittleEndian);
  bool readable = true;
  for (auto &v : reference.value) readable = readable && v->setState(streamer) == kResultOk;
  if ((result == kResultOk) != readable) finding("controller and store disagree on the blob");

  for (int32 i = 0; i < count; ++i) {
    const double now = controller->getParamNormalized(Vst::ParamID(i));
    if (!(now >= 0.0 && now <= 1.0)) finding("parameter out of range", i);
    const double expected =
      readable ? reference.value[size_t(i)]->getNormalized() : before[size_t(i)];
    if (now != expected)
      finding(readable ? "parameter differs from the store" : "refused blob changed a parameter",
              i);
  }
  return 0;
}
