// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI toolkit starts with the module and ends with it, after everything that draws.
#include "../../common/gui/toolkit/init.hpp"
#include "../../common/plugin/moduleentry.hpp"
#include "../../common/plugin/moduleinit.hpp"

namespace Steinberg {
namespace Synth {
namespace {

Plugin::ModuleInitializer toolkitInit(0, [] {
  VSTGUI::init(Plugin::moduleHandle(), Plugin::resourcesFolder());
});
Plugin::ModuleTerminator toolkitExit(1000, [] { VSTGUI::exit(); });

} // namespace
} // namespace Synth
} // namespace Steinberg
